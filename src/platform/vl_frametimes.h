// Frame times as a user sees them: one line per presented frame, "DEMO_TIME
// MS", the demo time the frame was drawn for (seconds) and the milliseconds
// since the swap before it (for the first frame, since the clock started).
// Measured on the monotonic clock around the buffer swap, so it holds the
// whole frame: events, drawing, sound and the wait for the swap. The first
// line is flushed as soon as it is written, so a watcher of the file sees
// when the first frame was shown; the rest go out in large blocks.
#pragma once
#include <cstdio>

struct VlFrameLog {
    FILE *file = nullptr;
    double last = 0;  // monotonic seconds of the previous swap
    bool failed = false;
    bool first = true;  // no line written yet
    int error = 0;      // errno of the first failed write

    // Opens PATH for writing (truncating it); false when it cannot, with errno set.
    bool open(const char *path);
    // The clock has started: the first frame is measured from here.
    void begin();
    // After the swap of the frame drawn for demo time t.
    void swapped(double t);
    // Flushes and closes; false when any line could not be written, with errno
    // set to the first failure's.
    bool close();
};

// Seconds on the monotonic clock.
double vlMonotonicSeconds();
