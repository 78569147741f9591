#include "replay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "celldivide.h"
#include "quillox.h"
#include "quillox_phage.h"
#include "quillox_timeline.h"

namespace {

// The random stream as loading leaves it: the jumping camera and the cell
// divisions draw from it, in that order, in a run from 0.
unsigned short first_random[3];

constexpr int rowOf(Scene s)
{
    return static_cast<int>(s);
}

// Calls step(local time) for every frame of the grid inside `row`'s window
// and before `until`, in order; the local time is computed as PlayQuillox
// computes it, so each step is the one that frame makes. Returns the count.
template <class Step>
long eachFrameIn(const FrameGrid &grid, int row, double until, Step step)
{
    const TimelineRow &r = kTimeline[row];
    const double end = std::min(until, r.end);
    long k = (long)std::floor((r.start - grid.origin) * grid.fps);
    while (grid.time(k) > r.start)
        k--;
    while (grid.time(k) <= r.start)
        k++;
    long n = 0;
    for (; grid.time(k) < end; k++, n++)
        step(grid.time(k) - r.start);
    return n;
}

}  // namespace

FrameGrid FrameGrid::from(double from, double fps)
{
    const double k = std::round(from * fps);
    FrameGrid g;
    g.fps = fps;
    g.origin = k / fps == from ? 0 : from;
    return g;
}

bool FrameGrid::frameAt(double t, long &k) const
{
    k = std::lround((t - origin) * fps);
    return time(k) == t;
}

void keepReplayStart()
{
    // seed48 hands back the state it replaces; the stream is put back at once.
    unsigned short probe[3] = {0, 0, 0};
    const unsigned short *now = seed48(probe);
    memcpy(first_random, now, sizeof first_random);
    seed48(first_random);
}

int timelineRowAt(double t)
{
    if (t >= kEndeStart)
        return kTimelineRows;
    int row = 0;
    while (row + 1 < kTimelineRows && t >= kTimeline[row + 1].start)
        row++;
    return row;
}

long replayTo(double t, const FrameGrid &grid)
{
    const int row = timelineRowAt(t);
    const int close_up = rowOf(Scene::kitchen_ratview), crowd = rowOf(Scene::lots_of_phage);
    if (row == rowOf(Scene::celldivide)) {
        restartCells();
        // The crowd's camera draws from the stream before the colony does.
        seed48(first_random);
        JumpCamera cam = kJumpCameraStart;
        eachFrameIn(grid, crowd, INFINITY, [&](double local) { jumpCameraStep(&cam, local, drand48); });
        // The colony's own frames leave texture unit 0 active, and the
        // step binds its texture to the active unit.
        glActiveTexture(GL_TEXTURE0);
        return eachFrameIn(grid, row, t, [](double local) { updateCells(local); });
    }
    if (row == crowd) {
        resetLotsOfPhage();
        seed48(first_random);
        return eachFrameIn(grid, row, t, advanceLotsOfPhage);
    }
    if (row < close_up) {
        // Before its close-up the rat has never moved its head.
        resetRatPose();
    } else if (row > close_up && row <= rowOf(Scene::go_to_microscope)) {
        // The rat keeps the pose of the close-up's last frame.
        double last = NAN;
        const long n = eachFrameIn(grid, close_up, INFINITY, [&](double local) { last = local; });
        if (n == 0) {
            resetRatPose();
            return 0;
        }
        poseRat(last);
        return 1;
    }
    return 0;
}
