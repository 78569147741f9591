// The desktop program: options or launcher, the host, window, loading, music,
// the frame loop, teardown.
#include "vl_desktop.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "assetfile.h"
#include "quillox.h"
#include "vl_args.h"
#include "vl_dialog.h"
#include "vl_frametimes.h"
#include "vl_host.h"
#include "vl_music.h"
#include "vl_paths.h"
#include "vl_start.h"
#include "vl_x11.h"

namespace {

// "%s" is the hosts' names, "wayland|x11" (twice).
const char usage_text[] =
    "usage: vesperlume [--size WxH|desktop] [--fullscreen|--windowed] [--samples N]\n"
    "                  [--frame-times FILE] [--platform %s]\n"
    "       vesperlume --help | --version\n"
    "\n"
    "Plays the demo. With no options a launcher asks for the size and whether\n"
    "to run fullscreen; --size, --fullscreen, --windowed or --samples skips it.\n"
    "An option's value follows it as the next word or after '=' (--size=800x600).\n"
    "  --size WxH      the size the demo renders at (default 1024x768);\n"
    "                  \"desktop\" takes the monitor's own size\n"
    "  --fullscreen    cover the monitor (the default)\n"
    "  --windowed      a window of the chosen size\n"
    "  --samples N     anti-aliasing with N samples per pixel (2..8), 0 for\n"
    "                  none (default: 4, none on a software GL renderer)\n"
    "  --frame-times FILE   write each frame's demo time and its time since the last swap to FILE\n"
    "  --platform %s  the display system to play on (default: Wayland\n"
    "                  when WAYLAND_DISPLAY is set, else X11)\n"
    "  --help          this text\n"
    "  --version       the version\n"
    "\n"
    "Fullscreen switches the screen mode where the screen offers the size as a\n"
    "real mode; elsewhere (Wayland, several monitors, a size the screen lacks)\n"
    "the picture is scaled to the monitor with black bars. Escape, the window's\n"
    "close button, SIGINT, SIGTERM or SIGHUP end the demo and put the screen\n"
    "mode back. Minimised or covered, it draws nothing, gives the screen its\n"
    "mode back and lets the screen saver run; the music plays on. The files are\n"
    "read from data/ and shaders/ in the working directory, beside the\n"
    "executable or in the installed share/vesperlume.\n";

struct Choice {
    bool launcher = true;
    int width = 1024, height = 768, fullscreen = 1;
    int samples = -1;                  // chosen by the renderer
    const char *frameTimes = nullptr;  // --frame-times FILE
    const VlHost *platform = nullptr;  // --platform, null to choose
};

struct Hosts {
    const VlHost *const *list;
    int count;
};

std::string hostNames(const Hosts &hosts)
{
    std::string names;
    for (int i = 0; i < hosts.count; i++)
        names += (i ? "|" : "") + std::string(hosts.list[i]->name);
    return names;
}

std::string usageFor(const Hosts &hosts)
{
    const std::string names = hostNames(hosts);
    std::string text(sizeof usage_text + 2 * names.size(), '\0');
    text.resize(snprintf(text.data(), text.size(), usage_text, names.c_str(), names.c_str()));
    return text;
}

// -1 to go on; otherwise the exit status (after --help, --version or a bad argument).
int parseArguments(int argc, char **argv, const char *version, const Hosts &hosts, Choice &c)
{
    const std::string usage = usageFor(hosts);
    enum { SIZE = VL_OPT_FIRST, FULLSCREEN, WINDOWED, SAMPLES, FRAME_TIMES, PLATFORM };
    static const option table[] = {{"size", required_argument, nullptr, SIZE},
                                   {"fullscreen", no_argument, nullptr, FULLSCREEN},
                                   {"windowed", no_argument, nullptr, WINDOWED},
                                   {"samples", required_argument, nullptr, SAMPLES},
                                   {"frame-times", required_argument, nullptr, FRAME_TIMES},
                                   {"platform", required_argument, nullptr, PLATFORM},
                                   VL_STANDARD_OPTIONS};
    auto bad = [](const char *what, const char *arg) { return badArgument("vesperlume", what, arg); };
    int status = 0;
    for (int o; (o = nextOption(argc, argv, table, "vesperlume", version, usage.c_str(), &status)) != -1;) {
        const char *v = optarg;
        switch (o) {
        case 0:
            return status;
        case FULLSCREEN:
        case WINDOWED:
            c.fullscreen = o == FULLSCREEN;
            c.launcher = false;
            break;
        case SIZE:
            if (!strcmp(v, "desktop")) {
                c.width = c.height = 0;
            } else if (!parseSizeArg(v, &c.width, &c.height)) {
                return bad("bad size: ", v);
            }
            c.launcher = false;
            break;
        case SAMPLES: {
            char end = 0;
            if (sscanf(v, "%d%c", &c.samples, &end) != 1 || c.samples < 0 || c.samples > 8 || c.samples == 1)
                return bad("bad sample count: ", v);
            c.launcher = false;
            break;
        }
        case FRAME_TIMES:
            if (!*v)
                return bad("no file name after ", "--frame-times");
            c.frameTimes = v;
            break;
        case PLATFORM:
            for (int i = 0; i < hosts.count && !c.platform; i++)
                if (!strcmp(v, hosts.list[i]->name))
                    c.platform = hosts.list[i];
            if (!c.platform)
                return bad("bad platform: ", v);
            break;
        }
    }
    return -1;
}

// The handler only records the signal; the loop ends at its next pass and
// the normal teardown puts the screen back.
volatile sig_atomic_t quit_signal;
void onQuitSignal(int signo)
{
    quit_signal = signo;
}

// A signal the parent set to be ignored stays ignored (nohup, a background
// job of a shell without job control).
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

bool isSet(const char *variable)
{
    const char *v = getenv(variable);
    return v && *v;
}

// The first host whose server the environment names; none named, the last
// (whose own error then says there is no display).
const VlHost *chooseHost(const Hosts &hosts)
{
    for (int i = 0; i < hosts.count; i++)
        if (isSet(hosts.list[i]->display))
            return hosts.list[i];
    return hosts.list[hosts.count - 1];
}

}  // namespace

int vlDesktopMain(int argc, char **argv, const char *version, const VlHost *const *host_list, int count)
{
    const Hosts hosts{host_list, count};
    Choice choice;
    int early = parseArguments(argc, argv, version, hosts, choice);
    if (early >= 0)
        return early;
    if (ChangeToDataDir("vesperlume") != 0)
        return 1;

    vl_host = choice.platform ? choice.platform : chooseHost(hosts);

    int width = choice.width, height = choice.height, fullscreen = choice.fullscreen;
    if (choice.launcher && vl_host != &vl_host_x11 && !isSet("DISPLAY")) {
        // The launcher is an X11 program: with no X server it plays its default.
        warning("vesperlume", 0, "no X display for the launcher: playing %dx%d %s", width, height,
                fullscreen ? "fullscreen" : "windowed");
    } else if (choice.launcher) {
        if (vlDialog(&width, &height, &fullscreen) == 1)
            return 0;
        // Fullscreen goes to the monitor the launcher was on.
        vl_near_x = vl_launcher_x;
        vl_near_y = vl_launcher_y;
    }

    // Opened before the window, so a name that cannot be written costs no start-up.
    VlFrameLog frame_log;
    if (choice.frameTimes && !frame_log.open(choice.frameTimes)) {
        warning("vesperlume", 0, "cannot write the frame times to %s: %s", choice.frameTimes, strerror(errno));
        return 1;
    }

    quit_signal = 0;
    catchQuitSignals();

    VlStart start;
    start.width = width;
    start.height = height;
    start.fullscreen = fullscreen;
    start.present = true;
    start.samples = choice.samples;
    start.music = true;
    if (vlStart(start) != VL_STARTED)
        return 1;
    // "desktop" has become the monitor's size.
    width = vl_width;
    height = vl_height;
    frame_log.begin();

    vlRunFrames(vl_host->frame, width, height, &quit_signal, choice.frameTimes ? &frame_log : nullptr);

    vlStop();
    // A log cut short is a failed run, however it ended.
    if (!frame_log.close()) {
        warning("vesperlume", 0, "the frame times in %s are incomplete: %s", choice.frameTimes, strerror(errno));
        return 1;
    }
    return quit_signal ? 128 + quit_signal : 0;
}
