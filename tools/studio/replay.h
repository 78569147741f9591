// Scenes that carry state from frame to frame, brought to the state a full
// run would have after a seek, by drawing the frames that lead there.
#pragma once

// The pace of a replay, frames per second; frame n of a row is drawn at
// start + n / kReplayFps, as the capture tool times its frames.
constexpr double kReplayFps = 60;

// Call once after loading: keeps the random stream's first state for replays.
void keepReplayStart();
// Draws (into a 1x1 scissor, never shown) the frames a full run draws before
// t in t's row, for the rows whose scenes keep state; nothing for the others.
// Returns the number of frames drawn.
int replayTo(double t);
