#include "replay.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "celldivide.h"
#include "quillox_phage.h"
#include "quillox.h"
#include "transport.h"

// The studio's clock, which the music reads through getTimeInterval.
extern double studio_clock;

namespace {

// The random stream as loading leaves it: the jumping camera and the cell
// divisions draw from it, in that order, in a full run.
unsigned short first_random[3];

constexpr int rowOf(Scene s)
{
    return static_cast<int>(s);
}

void frameAt(double t)
{
    studio_clock = t;
    PlayQuillox(t);
}

// Every frame from the row's start up to (not including) t.
int replayRow(int row, double t)
{
    int n = 1;
    for (; rowStart(row) + n / kReplayFps < t - 1e-9; n++)
        frameAt(rowStart(row) + n / kReplayFps);
    return n - 1;
}

// The stream as a full run at the replay's pace leaves it when the colony
// starts: the jumping camera's draws over its whole row.
void randomBeforeColony()
{
    seed48(first_random);
    JumpCamera cam = kJumpCameraStart;
    const int row = rowOf(Scene::lots_of_phage);
    for (int n = 1; rowStart(row) + n / kReplayFps < rowEnd(row); n++)
        jumpCameraStep(&cam, (rowStart(row) + n / kReplayFps) - rowStart(row), drand48);
}

}  // namespace

void keepReplayStart()
{
    // seed48 hands back the state it replaces; the stream is put back at once.
    unsigned short probe[3] = {0, 0, 0};
    const unsigned short *now = seed48(probe);
    memcpy(first_random, now, sizeof first_random);
    seed48(first_random);
}

int replayTo(double t)
{
    const int row = rowAt(t);
    int frames = 0;
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    if (row == rowOf(Scene::celldivide)) {
        restartCells();
        randomBeforeColony();
        frames = replayRow(row, t);
    } else if (row == rowOf(Scene::lots_of_phage)) {
        resetLotsOfPhage();
        seed48(first_random);
        frames = replayRow(row, t);
    } else if (row < rowOf(Scene::kitchen_ratview)) {
        // Before its close-up the rat has never moved its head.
        resetRatPose();
    } else if (row > rowOf(Scene::kitchen_ratview) && row <= rowOf(Scene::go_to_microscope)) {
        // The rat keeps the head pose of the last frame of its close-up: the
        // last one a run at the replay's pace from the close-up's start draws.
        const int close_up = rowOf(Scene::kitchen_ratview);
        const int last = (int)std::ceil((rowEnd(close_up) - rowStart(close_up)) * kReplayFps) - 1;
        frameAt(rowStart(close_up) + last / kReplayFps);
        frames = 1;
    }
    glDisable(GL_SCISSOR_TEST);
    return frames;
}
