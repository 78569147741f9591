// Demo clock: seconds since the end of loading, from the wall clock.
#pragma once
#include "vl_platform.h"

// Wall-clock seconds since the Unix epoch at startTime.
extern double vl_start_time;
// getTimeInterval is weak in vl_time.cpp: a program whose pictures follow a
// clock of its own (the studio, a test) links that clock for the music.
