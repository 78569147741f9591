// The demo's own start-up and teardown, in main's order, with the launcher
// replaced by arguments and the clock by a list of times:
//   vl-startup WIDTH HEIGHT FULLSCREEN [T1,T2,...]
// Run from a stage directory (data/ and shaders/ beside it). Exits 1, as the
// demo does, when an asset is refused; otherwise draws one frame at each time
// (default: the middle of every timeline row and one of the closing scene),
// feeding the sound device between frames, then tears down and exits 0.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "quillox.h"
#include "quillox_timeline.h"
#include "vl_music.h"
#include "vl_start.h"
#include "vl_x11.h"

namespace {
double clock_now;

}  // namespace

// Replaces the wall clock for the music: it follows the time each frame shows.
double getTimeInterval()
{
    return clock_now;
}

int main(int argc, char **argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: vl-startup WIDTH HEIGHT FULLSCREEN [T1,T2,...]\n");
        return 2;
    }
    int width = atoi(argv[1]), height = atoi(argv[2]), fullscreen = atoi(argv[3]);
    std::vector<double> times;
    if (argc > 4) {
        for (char *s = strtok(argv[4], ","); s; s = strtok(nullptr, ","))
            times.push_back(atof(s));
    } else {
        for (const TimelineRow &r : kTimeline)
            times.push_back((r.start + r.end) / 2);
        times.push_back(320);
    }

    VlStart start;
    start.program = "vl-startup";
    start.width = width;
    start.height = height;
    start.fullscreen = fullscreen;
    start.music = true;
    switch (vlStart(start)) {
    case VL_NO_WINDOW:
        return 3;
    case VL_ASSET_REFUSED:
        return 1;
    }
    for (double t : times) {
        clock_now = t;
        PlayQuillox(clock_now);
        SyncPlay();
        glXSwapBuffers(vl_display, vl_window);
    }
    glFinish();
    vlStop();
    return 0;
}
