// Runs the closing scene for a stretch of wall time and watches the resident
// memory, which must stay flat: nothing may pile up frame after frame.
//   vl-soak SECONDS [TOLERANCE_MB]
// Run from a stage directory. The demo starts as main starts it and runs the
// frame loop with hooks of its own; the clock is replaced so it reads 316 s
// plus the wall time since loading, and the music decoder is moved to the
// end of the track, which is where both stand once the timeline is over. Prints one sample every few seconds and exits
// 1 when the last sample is more than TOLERANCE_MB (default 4) above the one taken after the warm-up.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "quillox.h"
#include "vl_frameloop.h"
#include "vl_host.h"
#include "vl_music.h"
#include "vl_start.h"

namespace {
double clock_now;

double residentMB()
{
    long pages_total = 0, pages_resident = 0;
    FILE *f = fopen("/proc/self/statm", "r");
    if (!f || fscanf(f, "%ld %ld", &pages_total, &pages_resident) != 2) {
        if (f)
            fclose(f);
        return -1;
    }
    fclose(f);
    return double(pages_resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

using wall = std::chrono::steady_clock;

// The run as the frame loop's hooks see it: before each frame the wall time
// is read, a memory sample taken when one is due, and the clock set.
struct Soak {
    double seconds = 0, warmup = 0, sample_every = 1;
    wall::time_point start;
    double warm_mb = -1, last_mb = -1, next_sample = 0;
    long frames = 0;
    bool done = false;
};
Soak soak;

bool soakEvents()
{
    Soak &s = soak;
    const double elapsed = std::chrono::duration<double>(wall::now() - s.start).count();
    if (elapsed >= s.next_sample || elapsed >= s.seconds) {
        s.last_mb = residentMB();
        const bool first_warm = s.warm_mb < 0 && elapsed >= s.warmup;
        if (first_warm)
            s.warm_mb = s.last_mb;
        printf("%8.1f %10.1f %10ld %12.2f%s\n", elapsed, clock_now, s.frames, s.last_mb,
               first_warm ? "  (after warm-up)" : "");
        fflush(stdout);
        s.next_sample += s.sample_every;
    }
    s.done = elapsed >= s.seconds;
    if (!s.done)
        clock_now = 316 + elapsed;
    return false;
}

bool soakRunning()
{
    return !soak.done;
}

void soakSwap(double t)
{
    vl_host->frame.swap(t);
    soak.frames++;
}
}  // namespace

double getTimeInterval()
{
    return clock_now;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: vl-soak SECONDS [TOLERANCE_MB]\n");
        return 2;
    }
    const double seconds = atof(argv[1]);
    const double tolerance = argc > 2 ? atof(argv[2]) : 4.0;
    // Long enough for the first frames' one-time allocations (shader variants,
    // driver caches) to be over, short enough to leave most of the run watched.
    const double warmup = seconds >= 40 ? 10 : seconds / 4;
    const double sample_every = seconds >= 120 ? 10 : 1;

    const int width = 640, height = 480;
    VlStart demo;
    demo.program = "vl-soak";
    demo.width = width;
    demo.height = height;
    demo.music = true;
    if (vlStart(demo) != VL_STARTED)
        return 3;
    if (vl_audio_buffer)
        ov_pcm_seek(&vl_music, ov_pcm_total(&vl_music, -1));

    soak.seconds = seconds;
    soak.warmup = warmup;
    soak.sample_every = sample_every;
    soak.start = wall::now();
    printf("%8s %10s %10s %12s\n", "wall_s", "demo_s", "frames", "resident_MB");
    VlFrameHooks hooks;
    hooks.pumpEvents = soakEvents;
    hooks.running = soakRunning;
    hooks.frameDue = soakRunning;
    hooks.swap = soakSwap;
    vlRunFrames(hooks, width, height, nullptr, nullptr);
    vlStop();

    const double growth = soak.last_mb - soak.warm_mb;
    printf("frames %ld, resident after warm-up %.2f MB, at the end %.2f MB, growth %.2f MB (allowed %.2f)\n",
           soak.frames, soak.warm_mb, soak.last_mb, growth, tolerance);
    if (soak.warm_mb < 0 || soak.frames == 0) {
        fprintf(stderr, "vl-soak: no frame drawn or no memory sample taken\n");
        return 1;
    }
    return growth > tolerance ? 1 : 0;
}
