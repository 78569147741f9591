// Looks at a real X display the way a user's eye and window manager would.
//   probe box [WINDOW]   size of the root (or WINDOW) and the bounding box of
//                        its non-black pixels: "W H X Y BW BH", top-left origin
//   probe close WINDOW   asks the window manager to close WINDOW (_NET_CLOSE_WINDOW)
//   probe watch          prints "create ID X Y W H" (the geometry asked for),
//                        "map ID" / "unmap ID" for top-level windows, in the
//                        server's order, until killed
//   probe monitor [X Y]  the demo's own choice of monitor (near X,Y, else the
//                        primary): "COUNT X Y W H", COUNT the lit monitors
//   probe name ID        prints WM_NAME, WM_CLASS and whether _NET_WM_ICON and
//                        WM_DELETE_WINDOW are set, one per line
//   probe modes          prints "mode WxH" for every change of the screen's
//                        size, in the server's order, until killed
//   probe saver          the screen saver as the server tells it
//                        (MIT-SCREEN-SAVER): "on", "off" or "disabled", then
//                        the milliseconds since the last input
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/scrnsaver.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vl_x11.h"

static Window parseWindow(const char *s)
{
    return (Window)strtoul(s, nullptr, 0);
}

static int box(Display *d, Window w)
{
    XWindowAttributes wa;
    if (!XGetWindowAttributes(d, w, &wa))
        return 1;
    XImage *img = XGetImage(d, w, 0, 0, wa.width, wa.height, AllPlanes, ZPixmap);
    if (!img) {
        fprintf(stderr, "probe: cannot read the pixels\n");
        return 1;
    }
    int x0 = wa.width, y0 = wa.height, x1 = -1, y1 = -1;
    for (int y = 0; y < wa.height; y++)
        for (int x = 0; x < wa.width; x++) {
            unsigned long p = XGetPixel(img, x, y);
            // Bars are cleared to exact black; allow a little for dark scene edges.
            bool lit = ((p >> 16) & 0xff) > 6 || ((p >> 8) & 0xff) > 6 || (p & 0xff) > 6;
            if (lit) {
                if (x < x0)
                    x0 = x;
                if (x > x1)
                    x1 = x;
                if (y < y0)
                    y0 = y;
                if (y > y1)
                    y1 = y;
            }
        }
    XDestroyImage(img);
    if (x1 < 0)
        printf("%d %d 0 0 0 0\n", wa.width, wa.height);
    else
        printf("%d %d %d %d %d %d\n", wa.width, wa.height, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    return 0;
}

static int closeWindow(Display *d, Window w)
{
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(d, "_NET_CLOSE_WINDOW", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = CurrentTime;
    ev.xclient.data.l[1] = 2;  // a pager or taskbar: a direct user action
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    XSync(d, False);
    return 0;
}

// Once the server has the selection, nothing that follows is missed: the
// scripts wait for this line before they act.
static void sayWatching(Display *d)
{
    XSync(d, False);
    printf("watching\n");
    fflush(stdout);
}

static int watch(Display *d)
{
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    sayWatching(d);
    for (;;) {
        XEvent ev;
        XNextEvent(d, &ev);
        if (ev.type == CreateNotify)
            printf("create 0x%lx %d %d %d %d\n", ev.xcreatewindow.window, ev.xcreatewindow.x, ev.xcreatewindow.y,
                   ev.xcreatewindow.width, ev.xcreatewindow.height);
        else if (ev.type == MapNotify)
            printf("map 0x%lx\n", ev.xmap.window);
        else if (ev.type == UnmapNotify)
            printf("unmap 0x%lx\n", ev.xunmap.window);
        fflush(stdout);
    }
}

static int modes(Display *d)
{
    int event_base, error_base;
    if (!XRRQueryExtension(d, &event_base, &error_base))
        return 1;
    XRRSelectInput(d, DefaultRootWindow(d), RRScreenChangeNotifyMask);
    sayWatching(d);
    for (;;) {
        XEvent ev;
        XNextEvent(d, &ev);
        if (ev.type != event_base + RRScreenChangeNotify)
            continue;
        const XRRScreenChangeNotifyEvent &sc = (const XRRScreenChangeNotifyEvent &)ev;
        printf("mode %dx%d\n", sc.width, sc.height);
        fflush(stdout);
    }
}

static int name(Display *d, Window w)
{
    char *n = nullptr;
    XFetchName(d, w, &n);
    printf("WM_NAME=%s\n", n ? n : "");
    if (n)
        XFree(n);
    XClassHint hint{};
    if (XGetClassHint(d, w, &hint)) {
        printf("WM_CLASS=%s,%s\n", hint.res_name, hint.res_class);
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    Atom type;
    int format;
    unsigned long count = 0, left;
    unsigned char *data = nullptr;
    XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_ICON", False), 0, 2, False, XA_CARDINAL, &type, &format, &count,
                       &left, &data);
    if (data && count == 2)
        printf("_NET_WM_ICON=%ldx%ld\n", ((long *)data)[0], ((long *)data)[1]);
    if (data)
        XFree(data);
    data = nullptr;
    XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 64, False, XInternAtom(d, "UTF8_STRING", False),
                       &type, &format, &count, &left, &data);
    if (data)
        printf("_NET_WM_NAME=%.*s\n", (int)count, (char *)data);
    if (data)
        XFree(data);
    Atom *protocols = nullptr;
    int n_protocols = 0;
    Atom del = XInternAtom(d, "WM_DELETE_WINDOW", False);
    if (XGetWMProtocols(d, w, &protocols, &n_protocols)) {
        for (int i = 0; i < n_protocols; i++)
            if (protocols[i] == del)
                printf("WM_DELETE_WINDOW\n");
        XFree(protocols);
    }
    return 0;
}

static int saver(Display *d)
{
    int event, error;
    if (!XScreenSaverQueryExtension(d, &event, &error)) {
        fprintf(stderr, "probe: no MIT-SCREEN-SAVER extension\n");
        return 1;
    }
    XScreenSaverInfo *info = XScreenSaverAllocInfo();
    if (!info || !XScreenSaverQueryInfo(d, DefaultRootWindow(d), info))
        return 1;
    const char *state = info->state == ScreenSaverOn ? "on" : info->state == ScreenSaverOff ? "off" : "disabled";
    printf("%s %lu\n", state, info->idle);
    XFree(info);
    return 0;
}

static int monitor(Display *d, int near_x, int near_y)
{
    int count = 0;
    VlMonitor m = FindMonitor(d, near_x, near_y, &count);
    printf("%d %d %d %d %d\n", count, m.x, m.y, m.width, m.height);
    return 0;
}

// A window manager that never shows anything: it takes the map requests of
// the root's children and drops them, or (framed) maps each one inside a
// frame of its own that it never maps.
static int neverMap(Display *d, bool framed)
{
    XSelectInput(d, DefaultRootWindow(d), SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(d, False);
    printf("never mapping\n");
    fflush(stdout);
    for (;;) {
        XEvent ev;
        XNextEvent(d, &ev);
        if (ev.type == ConfigureRequest) {
            XWindowChanges c{ev.xconfigurerequest.x,
                             ev.xconfigurerequest.y,
                             ev.xconfigurerequest.width,
                             ev.xconfigurerequest.height,
                             0,
                             0,
                             0};
            XConfigureWindow(d, ev.xconfigurerequest.window, ev.xconfigurerequest.value_mask & 0xf, &c);
        }
        if (ev.type == MapRequest) {
            Window w = ev.xmaprequest.window;
            if (framed) {
                Window frame = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1280, 1024, 0, 0, 0);
                XReparentWindow(d, w, frame, 0, 0);
                XMapWindow(d, w);
            }
            printf("map request 0x%lx %s\n", w, framed ? "framed" : "dropped");
        }
        fflush(stdout);
    }
}

// An unmapped window carrying the token A B the way a running demo carries
// its own, so that a record naming it passes as written by a live demo.
static int holder(Display *d, long a, long b)
{
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
    long token[2] = {a, b};
    XChangeProperty(d, w, XInternAtom(d, "_VESPERLUME_DESKTOP_MODE", False), XA_CARDINAL, 32, PropModeReplace,
                    (const unsigned char *)token, 2);
    XSync(d, False);
    printf("0x%lx\n", w);
    fflush(stdout);
    for (;;) {
        XEvent ev;
        XNextEvent(d, &ev);
    }
}

int main(int argc, char **argv)
{
    Display *d = XOpenDisplay(nullptr);
    if (!d || argc < 2) {
        fprintf(stderr,
                "usage: probe box [WINDOW] | close WINDOW | watch | modes | name WINDOW | monitor [X Y] | saver | "
                "nevermap | holder A B"
                "  (needs DISPLAY)\n");
        return 2;
    }
    int status = 2;
    if (!strcmp(argv[1], "box"))
        status = box(d, argc > 2 ? parseWindow(argv[2]) : DefaultRootWindow(d));
    else if (!strcmp(argv[1], "close") && argc > 2)
        status = closeWindow(d, parseWindow(argv[2]));
    else if (!strcmp(argv[1], "watch"))
        status = watch(d);
    else if (!strcmp(argv[1], "modes"))
        status = modes(d);
    else if (!strcmp(argv[1], "name") && argc > 2)
        status = name(d, parseWindow(argv[2]));
    else if (!strcmp(argv[1], "nevermap"))
        status = neverMap(d, argc > 2 && !strcmp(argv[2], "framed"));
    else if (!strcmp(argv[1], "holder") && argc > 3)
        status = holder(d, atol(argv[2]), atol(argv[3]));
    else if (!strcmp(argv[1], "saver"))
        status = saver(d);
    else if (!strcmp(argv[1], "monitor"))
        status = monitor(d, argc > 3 ? atoi(argv[2]) : -1, argc > 3 ? atoi(argv[3]) : -1);
    XCloseDisplay(d);
    return status;
}
