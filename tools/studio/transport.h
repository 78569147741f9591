// The studio's clock under the user's control: a plain record and one
// function per key, free of X11 and GL so the key sequences can be tested.
#pragma once

#include "quillox_timeline.h"

struct Transport {
    double time = 0;  // seconds on the demo's timeline
    bool paused = false;
    double speed = 1;  // 0.25 .. 4
    int loop = -1;     // the row played over and over, or -1
};

// Rows as the timeline has them, plus the closing scene as the last one,
// which never ends.
constexpr int kStudioRows = kTimelineRows + 1;
// The bar along the bottom shows the timeline and this much of the close.
constexpr double kStudioEnd = kEndeStart + 10;
// A row's own instant: its start is a boundary, where no scene draws, so
// row jumps land this far inside.
constexpr double kRowEntry = 0.001;

double rowStart(int row);
double rowEnd(int row);  // infinity for the closing scene
// The row that draws at t (or the one that starts there when t is on a
// boundary); 0 before the start.
int rowAt(double t);
const char *rowScene(int row);

void togglePause(Transport &tr);
// Left/Right and with Shift: by seconds.
void stepBy(Transport &tr, double seconds);
void previousRow(Transport &tr);  // PageUp: the start of the row before
void nextRow(Transport &tr);      // PageDown: the start of the next row
void home(Transport &tr);
void loopOn(Transport &tr);   // '[': loop the row now playing
void loopOff(Transport &tr);  // ']'
void slower(Transport &tr);   // '-': half the speed, down to 0.25x
void faster(Transport &tr);   // '+': double, up to 4x
// A click on the timeline bar. Never before the first row's entry; a seek
// that leaves the looped row ends the loop.
void seekTo(Transport &tr, double t);
// One frame's wall time: nothing while paused, scaled by the speed, wrapped
// inside the looped row.
void advance(Transport &tr, double dt);
