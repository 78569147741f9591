#include "vl_frametimes.h"

#include <cerrno>
#include <ctime>

double vlMonotonicSeconds()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

bool VlFrameLog::open(const char *path)
{
    file = fopen(path, "w");
    if (!file)
        return false;
    // A whole run is some 20,000 lines: written in large blocks, not a write per frame.
    setvbuf(file, nullptr, _IOFBF, 1 << 16);
    failed = false;
    first = true;
    error = 0;
    begin();
    return true;
}

void VlFrameLog::begin()
{
    last = vlMonotonicSeconds();
}

void VlFrameLog::swapped(double t)
{
    if (!file)
        return;
    const double now = vlMonotonicSeconds();
    if (fprintf(file, "%.6f %.3f\n", t, (now - last) * 1000.0) < 0 && !failed) {
        failed = true;
        error = errno;
    }
    // The first line goes out at once: whoever watches the file sees when
    // the first frame was shown (the start-up's end).
    if (first) {
        fflush(file);
        first = false;
    }
    last = now;
}

bool VlFrameLog::close()
{
    if (!file)
        return true;
    if (fclose(file) != 0 && !failed) {
        failed = true;
        error = errno;
    }
    file = nullptr;
    errno = error;
    return !failed;
}
