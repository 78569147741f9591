/*
 * Looks up rows in the timeline table, with one endless row after it, and moves a Transport's
 * clock. Jumps go through seekTo, which clamps the time and drops a loop left behind; advance
 * wraps inside the loop instead.
 */
#include "transport.h"

#include <algorithm>
#include <cmath>

double rowStart(int row)
{
    return row < kTimelineRows ? kTimeline[row].start : kEndeStart;
}

double rowEnd(int row)
{
    return row < kTimelineRows ? kTimeline[row].end : INFINITY;
}

int rowAt(double t)
{
    // Searched backwards, so the latest row already started wins.
    for (int row = kStudioRows - 1; row > 0; row--)
        if (t >= rowStart(row))
            return row;
    return 0;
}

const char *rowScene(int row)
{
    return row < kTimelineRows ? kTimeline[row].scene : "ende";
}

void togglePause(Transport &tr)
{
    tr.paused = !tr.paused;
}

void seekTo(Transport &tr, double t)
{
    tr.time = std::max(kRowEntry, t);
    if (tr.loop >= 0 && (tr.time < rowStart(tr.loop) || tr.time >= rowEnd(tr.loop)))
        tr.loop = -1;
}

void stepBy(Transport &tr, double seconds)
{
    seekTo(tr, tr.time + seconds);
}

void previousRow(Transport &tr)
{
    seekTo(tr, rowStart(std::max(0, rowAt(tr.time) - 1)) + kRowEntry);
}

void nextRow(Transport &tr)
{
    seekTo(tr, rowStart(std::min(kStudioRows - 1, rowAt(tr.time) + 1)) + kRowEntry);
}

void home(Transport &tr)
{
    seekTo(tr, kRowEntry);
}

void loopOn(Transport &tr)
{
    tr.loop = rowAt(tr.time);
}

void loopOff(Transport &tr)
{
    tr.loop = -1;
}

void slower(Transport &tr)
{
    // Powers of two stay exact, so doubling returns to exactly 1, which the studio's music test
    // compares against.
    tr.speed = std::max(0.25, tr.speed / 2);
}

void faster(Transport &tr)
{
    tr.speed = std::min(4.0, tr.speed * 2);
}

void advance(Transport &tr, double dt)
{
    if (tr.paused)
        return;
    tr.time += dt * tr.speed;
    // The closing row's infinite end never passes this test, so fmod gets a finite length. In a
    // row from 10 to 20, 20.5 wraps to 10.501.
    if (tr.loop >= 0 && tr.time >= rowEnd(tr.loop)) {
        const double start = rowStart(tr.loop), length = rowEnd(tr.loop) - start;
        // Wrapped, with the entry offset so the wrap never lands on the boundary.
        tr.time = start + kRowEntry + std::fmod(tr.time - start - kRowEntry, length - kRowEntry);
    }
}
