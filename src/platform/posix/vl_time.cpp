// Demo clock: wall-clock seconds since startTime, in double precision.
#include "vl_time.h"

#include <sys/time.h>

double vl_start_time;

void startTime()
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    vl_start_time = tv.tv_usec / 1000000.0 + tv.tv_sec;
}

// Weak so that a tool rendering frames at chosen instants can link its own clock.
__attribute__((weak)) double getTimeInterval()
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return (tv.tv_sec + tv.tv_usec / 1000000.0) - vl_start_time;
}
