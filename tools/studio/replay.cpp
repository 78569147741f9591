#include "replay.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "celldivide.h"
#include "quillox.h"
#include "transport.h"

// The studio's clock, read by the demo through getTimeInterval.
extern double studio_clock;

namespace {

std::vector<Cell> first_colony;
unsigned int first_born;

constexpr int rowOf(Scene s)
{
    return static_cast<int>(s);
}

void frameAt(double t)
{
    studio_clock = t;
    PlayQuillox();
}

// Every frame from the row's start up to (not including) t.
int replayRow(int row, double t)
{
    int n = 0;
    for (double at = rowStart(row) + kReplayStep; at < t - 1e-9; at = rowStart(row) + (++n + 1) * kReplayStep)
        frameAt(at);
    return n;
}

}  // namespace

void keepReplayStart()
{
    if (cells.cells)
        first_colony.assign(cells.cells, cells.cells + CELLS_MAX);
    first_born = cells.bornedcells;
}

int replayTo(double t)
{
    const int row = rowAt(t);
    int frames = 0;
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    if (row == rowOf(Scene::celldivide) && cells.cells && !first_colony.empty()) {
        // One frame to set the colony's own clock to the row's start, whose
        // step is then undone by putting the first colony back.
        frameAt(rowStart(row) + 1e-6);
        memcpy(cells.cells, first_colony.data(), CELLS_MAX * sizeof(Cell));
        cells.bornedcells = first_born;
        frames = 1 + replayRow(row, t);
    } else if (row == rowOf(Scene::lots_of_phage)) {
        // A frame in an odd second frees the jumping eye, as it is free when
        // the row first opens; the row's first frame then draws a new place.
        frameAt(rowStart(row) + 1.5);
        frames = 1 + replayRow(row, t);
    } else if (row > rowOf(Scene::kitchen_ratview) && row <= rowOf(Scene::go_to_microscope)) {
        // The rat keeps the head pose of the last frame of its close-up.
        frameAt(sceneStart(Scene::kitchen_lampblink) - kReplayStep);
        frames = 1;
    }
    glDisable(GL_SCISSOR_TEST);
    return frames;
}
