// Three scenes carry state from frame to frame: the rat's head keeps the pose
// of the last close-up frame through the kitchen shots after it, the phage
// crowd's camera jumps on random draws, and the cell colony steps its cells
// (and draws from the same random stream) by the time between frames. So a
// frame of one of them depends on every frame drawn before it.
//
// A replay brings that state to where a run drawing every frame of a grid
// from 0 has it just before the frame at t: frame k of a run at N frames per
// second is drawn at k / N. It draws nothing: it makes the scenes' own state
// changes (the rat's pose, the camera's steps, the colony's steps) for the
// grid's frames in t's row, restarting the row's state and the random stream
// first. The capture tool replays before any frame that does not follow the
// one it drew last; the studio after a seek, at 60 frames per second.
#pragma once

// The instants a run draws: frame k at k / fps, or at origin + k / fps for a
// run whose first frame lies between two frames of the 0-based grid.
struct FrameGrid {
    double fps = 60;
    double origin = 0;

    // The grid of a run whose first frame is at `from`: the 0-based one
    // whenever `from` is one of its frames, so that a run from there draws
    // the very instants a run from 0 draws.
    static FrameGrid from(double from, double fps);
    double time(long k) const { return origin == 0 ? k / fps : origin + k / fps; }
    // Whether t is one of the grid's instants, and which frame (k) it is.
    bool frameAt(double t, long &k) const;
};

// The random stream as loading leaves it, kept for replays; call once after
// loading, before the first frame.
void keepReplayStart();

// The row of the timeline that draws at t (kTimelineRows for the closing
// scene); an instant on a boundary counts to the row that starts there.
int timelineRowAt(double t);

// Brings the stateful scenes to the state a run on `grid` from 0 has just
// before drawing t (t itself need not be on the grid). Returns how many of
// the grid's frames were stepped through; 0 for rows without state.
long replayTo(double t, const FrameGrid &grid);
