// Xvfb lists only its start size to XRandR. This helper adds a few more modes
// to output "screen" so that a screen-mode switch and its restore can be seen.
// The modes belong to this client, so it stays connected until it is killed
// (or until its standard input closes).
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

static const int kModes[][2] = {{640, 480}, {800, 600}, {1024, 768}};

int main()
{
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "addmodes: cannot open display\n");
        return 1;
    }
    Window root = DefaultRootWindow(dpy);
    XRRScreenResources *res = XRRGetScreenResources(dpy, root);
    RROutput out = 0;
    for (int i = 0; res && i < res->noutput && !out; i++) {
        XRROutputInfo *info = XRRGetOutputInfo(dpy, res, res->outputs[i]);
        if (info && std::strcmp(info->name, "screen") == 0)
            out = res->outputs[i];
        if (info)
            XRRFreeOutputInfo(info);
    }
    if (!out) {
        std::fprintf(stderr, "addmodes: no output named \"screen\"\n");
        return 1;
    }
    for (const auto &m : kModes) {
        char name[32];
        std::snprintf(name, sizeof name, "%dx%d", m[0], m[1]);
        XRRModeInfo info;
        std::memset(&info, 0, sizeof info);
        info.width = m[0];
        info.height = m[1];
        info.name = name;
        info.nameLength = std::strlen(name);
        // 60 Hz: the rate list of every size then has one usable entry.
        info.hTotal = m[0];
        info.vTotal = m[1];
        info.dotClock = (unsigned long)m[0] * m[1] * 60;
        RRMode mode = XRRCreateMode(dpy, root, &info);
        XRRAddOutputMode(dpy, out, mode);
    }
    XRRFreeScreenResources(res);
    XSync(dpy, False);
    std::printf("ready\n");
    std::fflush(stdout);
    char c;
    while (read(0, &c, 1) > 0) {
    }
    pause();
    return 0;
}
