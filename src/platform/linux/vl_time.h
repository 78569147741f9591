// Demo clock: seconds since the end of loading, from the wall clock.
#pragma once

extern double vl_start_time;

void startTime();
// Weak in vl_time.cpp: the capture tool links its own controlled clock.
double getTimeInterval();
