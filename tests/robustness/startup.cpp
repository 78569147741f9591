// The demo's own start-up and teardown, in main's order, with the launcher
// replaced by arguments and the clock by a list of times:
//   vl-startup WIDTH HEIGHT FULLSCREEN [T1,T2,...]
// Run from a stage directory (data/ and shaders/ beside it). Exits 1, as the
// demo does, when an asset is refused; otherwise draws one frame at each time
// (default: the middle of every timeline row and one of the closing scene)
// through the frame loop, feeding the sound device between frames, then
// tears down and exits 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "quillox.h"
#include "quillox_timeline.h"
#include "vl_frameloop.h"
#include "vl_host.h"
#include "vl_music.h"
#include "vl_start.h"

namespace {
double clock_now;
std::vector<double> times;
size_t next_time;
bool more;

// One frame per time of the list, in order.
bool nextTime()
{
    more = next_time < times.size();
    if (more)
        clock_now = times[next_time++];
    return false;
}

bool moreTimes()
{
    return more;
}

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
    VlFrameHooks hooks;
    hooks.pumpEvents = nextTime;
    hooks.running = moreTimes;
    hooks.frameDue = moreTimes;
    hooks.swap = vl_host->frame.swap;
    more = true;
    vlRunFrames(hooks, width, height, nullptr, nullptr);
    glFinish();
    vlStop();
    return 0;
}
