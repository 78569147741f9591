// Entry point of the demo on Wayland: options, window, loading, music, the
// frame loop, teardown.
#include <png.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "assetfile.h"
#include "quillox.h"
#include "vl_args.h"
#include "vl_music.h"
#include "vl_paths.h"
#include "vl_platform.h"
#include "vl_present.h"
#include "vl_start.h"
#include "vl_wayland.h"

#ifndef VL_VERSION
#define VL_VERSION "unknown"
#endif

namespace {

const char usage[] =
    "usage: vesperlume-wayland [--size WxH|desktop] [--fullscreen|--windowed] [--samples N]\n"
    "       vesperlume-wayland --help | --version\n"
    "\n"
    "Plays the demo in a window of the Wayland compositor WAYLAND_DISPLAY names.\n"
    "  --size WxH      the size the demo renders at (default 1024x768);\n"
    "                  \"desktop\" takes the output's own size\n"
    "  --fullscreen    cover the output (the default)\n"
    "  --windowed      a window of the chosen size\n"
    "  --samples N     anti-aliasing with N samples per pixel (2..8), 0 for\n"
    "                  none (default: 4, none on a software GL renderer)\n"
    "  --help          this text\n"
    "  --version       the version\n"
    "\n"
    "Fullscreen, the picture is scaled to the output with its aspect kept and\n"
    "black bars; the screen mode never changes. Escape, the window's close\n"
    "button, SIGINT, SIGTERM or SIGHUP end the demo. Hidden or minimised, it\n"
    "draws nothing and the music plays on.\n";

struct Choice {
    int width = 1024, height = 768, fullscreen = 1;
    int samples = -1;  // chosen by the renderer
};

// -1 to go on; otherwise the exit status (after --help, --version or a bad argument).
int parseArguments(int argc, char **argv, Choice &c)
{
    auto bad = [](const char *what, const char *arg) {
        warning("vesperlume-wayland", 0, "%s%s (see --help)", what, arg);
        return 2;
    };
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        if (standardArg(a, "vesperlume-wayland", VL_VERSION, usage)) {
            return 0;
        } else if (!strcmp(a, "--fullscreen") || !strcmp(a, "--windowed")) {
            c.fullscreen = !strcmp(a, "--fullscreen");
        } else if (!strcmp(a, "--size")) {
            if (i + 1 >= argc)
                return bad("missing value after ", a);
            const char *v = argv[++i];
            if (!strcmp(v, "desktop")) {
                c.width = c.height = 0;
            } else if (!parseSizeArg(v, &c.width, &c.height)) {
                return bad("bad size: ", v);
            }
        } else if (!strcmp(a, "--samples")) {
            if (i + 1 >= argc)
                return bad("missing value after ", a);
            const char *v = argv[++i];
            char end = 0;
            if (sscanf(v, "%d%c", &c.samples, &end) != 1 || c.samples < 0 || c.samples > 8 || c.samples == 1)
                return bad("bad sample count: ", v);
        } else {
            return bad("unknown argument: ", a);
        }
    }
    return -1;
}

// The handler only records the signal; the loop ends at its next pass and
// the normal teardown closes the window.
volatile sig_atomic_t quit_signal;
void onQuitSignal(int signo)
{
    quit_signal = signo;
}

// A signal the parent set to be ignored stays ignored.
void catchQuitSignals()
{
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = onQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old;
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        sigaction(s, &sa, nullptr);
    }
}

// For the tests: VL_WL_SNAPSHOT=FILE writes the first frame drawn at or after
// VL_WL_SNAPSHOT_AT seconds (default 8) as the window has it, to FILE (a PNG,
// written beside and renamed), with a line on stderr saying the window's size.
struct Snapshot {
    const char *file = getenv("VL_WL_SNAPSHOT");
    double at = getenv("VL_WL_SNAPSHOT_AT") ? atof(getenv("VL_WL_SNAPSHOT_AT")) : 8.0;
    bool done = false;

    void take(double t)
    {
        if (!file || done || t < at)
            return;
        done = true;
        const int w = vl_window_width, h = vl_window_height;
        std::vector<unsigned char> pixels((size_t)w * h * 3);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        std::string part = std::string(file) + ".part";
        FILE *f = fopen(part.c_str(), "wb");
        png_structp png = f ? png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr) : nullptr;
        png_infop info = png ? png_create_info_struct(png) : nullptr;
        if (!info || setjmp(png_jmpbuf(png))) {
            png_destroy_write_struct(&png, &info);
            if (f)
                fclose(f);
            remove(part.c_str());
            fprintf(stderr, "vesperlume-wayland: cannot write %s\n", file);
            return;
        }
        png_init_io(png, f);
        png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = h - 1; y >= 0; y--)  // GL's rows run bottom up
            png_write_row(png, pixels.data() + (size_t)y * w * 3);
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        fclose(f);
        rename(part.c_str(), file);
        fprintf(stderr,
                "vesperlume-wayland: snapshot window %dx%d picture %dx%d at %.2f s, scale %g, fullscreen %d, "
                "inhibitor %s\n",
                w, h, vl_width, vl_height, t, wl_scale, wl_fullscreen, wl_inhibitor);
    }
};

}  // namespace

int main(int argc, char **argv)
{
    Choice choice;
    int early = parseArguments(argc, argv, choice);
    if (early >= 0)
        return early;
    if (ChangeToDataDir("vesperlume") != 0)
        return 1;

    quit_signal = 0;
    catchQuitSignals();

    VlStart start;
    start.width = choice.width;
    start.height = choice.height;
    start.fullscreen = choice.fullscreen;
    start.present = true;
    start.samples = choice.samples;
    start.music = true;
    if (vlStart(start) != VL_STARTED)
        return 1;
    // "desktop" has become the output's size.
    const int width = vl_width, height = vl_height;
    Snapshot snapshot;

    while (wl_isrunning && !quit_signal) {
        if (WlPumpEvents() & WL_RESIZED) {
            vl_window_width = wl_window_width;
            vl_window_height = wl_window_height;
            screenframebuffer = PresentTarget(width, height, vl_window_width, vl_window_height);
        }
        if (!wl_isrunning)
            break;
        if (!WlFrameDue()) {
            // The compositor has not asked for a frame yet (or, hidden, asks
            // for none): draw nothing, but the clock runs on and the music is
            // kept fed, 50 times a second (the device holds 0.5 s).
            SyncPlay();
            WlWaitForEvents(20);
            continue;
        }
        const double t = getTimeInterval();
        PlayQuillox(t);
        PresentFrame();
        snapshot.take(t);
        SyncPlay();
        WlSwap();
    }

    vlStop();
    return quit_signal ? 128 + quit_signal : 0;
}
