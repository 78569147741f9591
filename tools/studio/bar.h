// The timeline bar along the bottom of the studio's window: row boundaries,
// the looped row, the time played and the current instant, in flat colours.
#pragma once

#include "transport.h"

constexpr int kBarHeight = 18;

// 0 when the bar's program is made, -1 (with the log on stderr) otherwise.
int initBar();
void drawBar(const Transport &tr, int width, int height);
void freeBar();
// The time under a window x coordinate.
double barTime(int x, int width);
