// Window, OpenGL 3.2 forward-compatible context, fullscreen and screen mode.
#include "vl_x11.h"

#include <GL/glxext.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/scrnsaver.h>
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <type_traits>

#include "vl_icon.h"

Display *vl_display;
Window vl_window;
GLXContext vl_context;
XEvent vl_event;
KeySym vl_ks;
char vl_isrunning = 1;
int vl_screen_mode;
XRRScreenConfiguration *vl_screen_conf;
int vl_orig_size;
Rotation vl_rotation;
short vl_orig_rate;
const char *vl_scene_error;
int vl_width, vl_height;
int vl_window_width, vl_window_height;
int vl_mode_switched;
int vl_near_x = -1, vl_near_y = -1;
Atom vl_wm_delete_window;
int vl_hidden;

// What a lost connection needs to put the screen back through a new one.
static std::string display_name;

// The desktop's own mode. Several demos may run at once, and the second one
// to switch finds the first one's mode in force; so the first to switch
// writes the desktop's mode on the root window, later ones take it from
// there, and whoever puts the mode back removes it. The record is
// width, height, rate, rotation, the writer's window, its pid and a token that
// the writer also keeps on its window: X reuses the ids of windows whose
// client was killed, so a record counts only while a window carrying the same
// token is there. Anyone may write the root's properties, so the mode is also
// checked against what the screen offers.
struct DesktopMode {
    int width, height;
    short rate;
    Rotation rotation;
};
static DesktopMode desktop_mode;
static const char kDesktopModeAtom[] = "_VESPERLUME_DESKTOP_MODE";
static const int kRecordLongs = 8;
// This process's token, on its window while it relies on the record.
static long record_token[2];
// Fullscreen at a switched mode, until the window first shows: the mode is
// switched only then.
static bool switch_pending;
static double created_at;
static const double kMapDeadline = 2.0;
// Not shown within kMapDeadline of the map: nobody sees the window.
static bool map_overdue;
static VlMonitor switch_monitor;
// The mode this process set and the server's time of that change: the mode
// is put back only while nobody has changed it since.
static int switched_width, switched_height;
static Time switched_at;
// Fullscreen at a switched mode: the mode this demo runs at whenever it shows.
static bool mode_wanted;
// Since when the window has been hidden (monotonic seconds). The mode goes
// back only once it has stayed hidden a while: a window manager that stacks a
// new window, or refits windows to a changed screen, covers others for a
// moment, and two demos would each give back and retake the mode in turn.
static double hidden_since;
static const double kModeBackAfterHidden = 1.0;
// XRandR's first event number: a screen change is a chance to take the mode
// back that another demo held.
static int randr_event_base = -1;
// Shown-state inputs: mapped, iconic (WM_STATE), fully obscured.
static bool was_mapped, is_mapped, is_iconic, is_obscured;
// The screen saver is held off while the demo shows: suspended through the
// MIT-SCREEN-SAVER extension, else its timer reset now and then.
static bool saver_extension, saver_held;
// libXss is loaded when present, not linked: without it (or without the
// extension in the server) the saver is only reset, never suspended.
static decltype(&XScreenSaverSuspend) saver_suspend;

static bool findSaverExtension(Display *d)
{
    static void *lib = dlopen("libXss.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return false;
    // The process's own definition first (a test's stand-ins), else the library's.
    auto find = [](auto &function, const char *name) {
        void *p = dlsym(RTLD_DEFAULT, name);
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(p ? p : dlsym(lib, name));
        return function != nullptr;
    };
    decltype(&XScreenSaverQueryExtension) query;
    decltype(&XScreenSaverQueryVersion) version;
    if (!find(query, "XScreenSaverQueryExtension") || !find(version, "XScreenSaverQueryVersion") ||
        !find(saver_suspend, "XScreenSaverSuspend"))
        return false;
    int major = 0, minor = 0, event, error;
    return query(d, &event, &error) && version(d, &major, &minor) && major * 100 + minor >= 101;
}
static double saver_reset_at;
static double monotonicNow();
static bool windowViewable();
static void switchOnMap();

// A server that cannot give the asked context answers with an X error, whose
// default handler would end the process; catch it so CreateScene can fail.
static bool context_failed;
static int context_error_handler(Display *, XErrorEvent *)
{
    context_failed = true;
    return 0;
}

static int fail(const char *what)
{
    vl_scene_error = what;
    return -1;
}

static XRRScreenSize currentScreenSize(Display *d, Window root)
{
    XRRScreenSize s{};
    XRRScreenConfiguration *conf = XRRGetScreenInfo(d, root);
    if (!conf)
        return s;
    Rotation r;
    int index = XRRConfigCurrentConfiguration(conf, &r);
    int n = 0;
    XRRScreenSize *sizes = XRRConfigSizes(conf, &n);
    if (index >= 0 && index < n)
        s = sizes[index];
    XRRFreeScreenConfigInfo(conf);
    return s;
}

// A BadWindow from asking after a window that is gone is an answer, not a fault.
static bool window_missing;
static int missing_window_handler(Display *, XErrorEvent *e)
{
    if (e->error_code == BadWindow)
        window_missing = true;
    return 0;
}

// An X error from a RandR request ends the process through Xlib's default
// handler; caught here, the caller decides (a forged or stale mode the server
// refuses, a server that changed its mind).
static int randr_error;
static int randr_error_handler(Display *, XErrorEvent *e)
{
    if (!randr_error)
        randr_error = e->error_code;
    return 0;
}
template <typename F>
static int catchingXErrors(Display *d, F call)
{
    XSync(d, False);
    randr_error = 0;
    int (*old_handler)(Display *, XErrorEvent *) = XSetErrorHandler(randr_error_handler);
    call();
    XSync(d, False);
    XSetErrorHandler(old_handler);
    return randr_error;
}
static void reportRandRError(Display *d, int code, const char *what)
{
    char text[120] = "";
    XGetErrorText(d, code, text, sizeof text);
    fprintf(stderr, "%s: the X server refused %s (%s)\n", program_invocation_short_name, what, text);
}

// True when the screen lists width x height with that rate (0, "any rate",
// only for a size that lists none) and that rotation.
static bool screenOffers(XRRScreenConfiguration *conf, const DesktopMode &m)
{
    int n = 0;
    XRRScreenSize *sizes = XRRConfigSizes(conf, &n);
    Rotation current;
    Rotation offered = XRRConfigRotations(conf, &current);
    Rotation angle = m.rotation & (RR_Rotate_0 | RR_Rotate_90 | RR_Rotate_180 | RR_Rotate_270);
    // Exactly one angle, and nothing the screen does not offer.
    if (angle == 0 || (angle & (angle - 1)) != 0 || (m.rotation & ~offered) != 0)
        return false;
    for (int i = 0; i < n; i++) {
        if (sizes[i].width != m.width || sizes[i].height != m.height)
            continue;
        int nrates = 0;
        short *rates = XRRConfigRates(conf, i, &nrates);
        if (nrates == 0)
            return m.rate == 0;
        for (int k = 0; k < nrates; k++)
            if (rates[k] == m.rate)
                return true;
    }
    return false;
}

static Atom recordAtom(Display *d)
{
    return XInternAtom(d, kDesktopModeAtom, False);
}

// The token a window carries, or false when it is gone or carries none.
static bool windowToken(Display *d, Window w, long token[2])
{
    Atom type;
    int format;
    unsigned long n = 0, left;
    unsigned char *data = nullptr;
    XSync(d, False);
    window_missing = false;
    int (*old_handler)(Display *, XErrorEvent *) = XSetErrorHandler(missing_window_handler);
    int got = XGetWindowProperty(d, w, recordAtom(d), 0, 2, False, XA_CARDINAL, &type, &format, &n, &left, &data);
    XSync(d, False);
    XSetErrorHandler(old_handler);
    bool ok = !window_missing && got == Success && data && format == 32 && n == 2;
    if (ok)
        memcpy(token, data, 2 * sizeof(long));
    if (data)
        XFree(data);
    return ok;
}

// The record on the root window when its writer still runs and the screen
// offers its mode. Anything else (an older record, a killed writer whose
// window id went to someone else, a forged mode) is removed.
static bool readDesktopMode(Display *d, XRRScreenConfiguration *conf, DesktopMode *m)
{
    Atom type;
    int format;
    unsigned long n = 0, left;
    unsigned char *data = nullptr;
    Window root = DefaultRootWindow(d);
    if (XGetWindowProperty(d, root, recordAtom(d), 0, kRecordLongs + 1, False, AnyPropertyType, &type, &format, &n,
                           &left, &data) != Success)
        return false;
    if (!data)
        return false;
    bool ok = type == XA_CARDINAL && format == 32 && n == kRecordLongs && left == 0;
    long v[kRecordLongs] = {};
    if (ok)
        memcpy(v, data, sizeof v);
    XFree(data);
    long token[2];
    DesktopMode found{(int)v[0], (int)v[1], (short)v[2], (Rotation)v[3]};
    ok = ok && v[2] == found.rate && v[3] == found.rotation && v[0] > 0 && v[1] > 0 &&
         windowToken(d, (Window)v[4], token) && token[0] == v[6] && token[1] == v[7] && screenOffers(conf, found);
    if (!ok) {
        fprintf(stderr, "%s: ignored a stale or invalid desktop-mode record on the root window\n",
                program_invocation_short_name);
        XDeleteProperty(d, root, recordAtom(d));
        return false;
    }
    *m = found;
    return true;
}

static void newToken()
{
    long t[2] = {0, 0};
    FILE *f = fopen("/dev/urandom", "rb");
    if (!f || fread(t, sizeof t, 1, f) != 1) {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        t[0] = (long)now.tv_nsec ^ ((long)getpid() << 20);
        t[1] = (long)now.tv_sec;
    }
    if (f)
        fclose(f);
    // Format 32 properties carry 32 bits in each long.
    record_token[0] = t[0] & 0xffffffffL;
    record_token[1] = t[1] & 0xffffffffL;
}

static void writeDesktopMode(Display *d, const DesktopMode &m, Window owner)
{
    if (record_token[0] == 0 && record_token[1] == 0)
        newToken();
    XChangeProperty(d, owner, recordAtom(d), XA_CARDINAL, 32, PropModeReplace, (const unsigned char *)record_token, 2);
    // Format 32 properties travel as C longs.
    long v[kRecordLongs] = {m.width,     m.height,       m.rate,          m.rotation,
                            (long)owner, (long)getpid(), record_token[0], record_token[1]};
    XChangeProperty(d, DefaultRootWindow(d), recordAtom(d), XA_CARDINAL, 32, PropModeReplace, (const unsigned char *)v,
                    kRecordLongs);
}

// Puts the desktop's mode back when the screen still runs at the mode this
// process set (nobody has set one since), and removes the record; any other
// mode belongs to someone else and is left alone. Works on any connection.
static bool restoreDesktopMode(Display *d)
{
    Window root = DefaultRootWindow(d);
    bool restored = false;
    XGrabServer(d);
    if (XRRScreenConfiguration *conf = XRRGetScreenInfo(d, root)) {
        Rotation r;
        int current = XRRConfigCurrentConfiguration(conf, &r);
        Time config_time, set_time = XRRConfigTimes(conf, &config_time);
        int n = 0;
        XRRScreenSize *sizes = XRRConfigSizes(conf, &n);
        bool mine = current >= 0 && current < n && sizes[current].width == switched_width &&
                    sizes[current].height == switched_height && set_time == switched_at;
        for (int i = 0; mine && i < n && !restored; i++) {
            if (sizes[i].width != desktop_mode.width || sizes[i].height != desktop_mode.height)
                continue;
            Status status = Success;
            int error = catchingXErrors(d, [&] {
                status =
                    XRRSetScreenConfigAndRate(d, conf, root, i, desktop_mode.rotation, desktop_mode.rate, CurrentTime);
            });
            if (error) {
                // The size at a rate and rotation the server takes beats a
                // screen left switched.
                reportRandRError(d, error, "the desktop's screen mode; trying its size at the first rate listed");
                int nrates = 0;
                short *rates = XRRConfigRates(conf, i, &nrates);
                short rate = nrates > 0 ? rates[0] : 0;
                error = catchingXErrors(
                    d, [&] { status = XRRSetScreenConfigAndRate(d, conf, root, i, r, rate, CurrentTime); });
                if (error)
                    reportRandRError(d, error, "the desktop's screen size");
            }
            restored = !error && status == Success;
        }
        if (restored)
            XDeleteProperty(d, root, recordAtom(d));
        XRRFreeScreenConfigInfo(conf);
    }
    XUngrabServer(d);
    XSync(d, False);
    return restored;
}

// Puts the desktop's mode back on a connection of its own. Used when the
// demo's connection is gone, so it relies on nothing of that connection.
static bool restoreThroughNewConnection()
{
    Display *d = XOpenDisplay(display_name.c_str());
    if (!d)
        return false;
    bool done = restoreDesktopMode(d);
    XCloseDisplay(d);
    return done;
}

// The connection is gone (xkill, a window manager killing the client, the
// server ending): nothing of it can be used any more. Put the screen back if
// the server is still there, say so in one line and end.
static int lost_connection(Display *)
{
    const char *how = "";
    if (vl_mode_switched)
        how = restoreThroughNewConnection() ? "; screen mode restored" : "; the screen mode could not be restored";
    fprintf(stderr, "%s: lost the connection to the X server%s\n", program_invocation_short_name, how);
    fflush(stdout);
    _exit(1);
}

bool IsXWayland(Display *d)
{
    int op, ev, err;
    if (XQueryExtension(d, "XWAYLAND", &op, &ev, &err))
        return true;
    // Servers before the extension existed name their outputs XWAYLAND0, ...
    int major = 0, minor = 0;
    if (!XRRQueryVersion(d, &major, &minor) || major * 100 + minor < 102)
        return false;
    bool named = false;
    XRRScreenResources *res = XRRGetScreenResourcesCurrent(d, DefaultRootWindow(d));
    for (int i = 0; res && i < res->noutput && !named; i++) {
        XRROutputInfo *info = XRRGetOutputInfo(d, res, res->outputs[i]);
        named = info && std::strncmp(info->name, "XWAYLAND", 8) == 0;
        if (info)
            XRRFreeOutputInfo(info);
    }
    if (res)
        XRRFreeScreenResources(res);
    return named;
}

VlMonitor FindMonitor(Display *d, int near_x, int near_y, int *count)
{
    Window root = DefaultRootWindow(d);
    VlMonitor whole{0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))};
    int major = 0, minor = 0;
    *count = 1;
    if (!XRRQueryVersion(d, &major, &minor) || major * 100 + minor < 102)
        return whole;
    XRRScreenResources *res = XRRGetScreenResourcesCurrent(d, root);
    if (!res)
        return whole;
    RRCrtc primary_crtc = 0;
    if (RROutput primary = XRRGetOutputPrimary(d, root)) {
        if (XRROutputInfo *info = XRRGetOutputInfo(d, res, primary)) {
            primary_crtc = info->crtc;
            XRRFreeOutputInfo(info);
        }
    }
    VlMonitor first{}, prim{}, near{};
    bool have_first = false, have_prim = false, have_near = false;
    int lit = 0;
    for (int i = 0; i < res->ncrtc; i++) {
        XRRCrtcInfo *c = XRRGetCrtcInfo(d, res, res->crtcs[i]);
        if (!c)
            continue;
        if (c->mode != None && c->width > 0 && c->height > 0) {
            lit++;
            VlMonitor m{c->x, c->y, (int)c->width, (int)c->height};
            if (!have_first)
                first = m, have_first = true;
            if (res->crtcs[i] == primary_crtc)
                prim = m, have_prim = true;
            if (!have_near && near_x >= m.x && near_x < m.x + m.width && near_y >= m.y && near_y < m.y + m.height)
                near = m, have_near = true;
        }
        XRRFreeCrtcInfo(c);
    }
    XRRFreeScreenResources(res);
    if (lit == 0)
        return whole;
    *count = lit;
    return have_near ? near : have_prim ? prim : first;
}

// Name, class, close protocol and icon, so the window manager and task bars
// can tell the window apart and close it politely.
static std::string window_title = "Vesperlume", window_res_name = "vesperlume", window_res_class = "Vesperlume";

void X11NameScene(const char *title, const char *res_name, const char *res_class)
{
    window_title = title;
    window_res_name = res_name;
    window_res_class = res_class;
}

static void nameWindow()
{
    XStoreName(vl_display, vl_window, window_title.c_str());
    XChangeProperty(vl_display, vl_window, XInternAtom(vl_display, "_NET_WM_NAME", False),
                    XInternAtom(vl_display, "UTF8_STRING", False), 8, PropModeReplace,
                    (const unsigned char *)window_title.data(), (int)window_title.size());
    XClassHint hint;
    hint.res_name = window_res_name.data();
    hint.res_class = window_res_class.data();
    XSetClassHint(vl_display, vl_window, &hint);

    vl_wm_delete_window = XInternAtom(vl_display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(vl_display, vl_window, &vl_wm_delete_window, 1);

    long pid = getpid();
    XChangeProperty(vl_display, vl_window, XInternAtom(vl_display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, (const unsigned char *)&pid, 1);
    // Format 32 properties travel as C longs: width, height, then ARGB rows.
    long icon[2 + vl_icon_size * vl_icon_size];
    icon[0] = icon[1] = vl_icon_size;
    for (int i = 0; i < vl_icon_size * vl_icon_size; i++)
        icon[2 + i] = (long)vl_icon_argb[i];
    XChangeProperty(vl_display, vl_window, XInternAtom(vl_display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                    PropModeReplace, (const unsigned char *)icon, 2 + vl_icon_size * vl_icon_size);
}

// True when the screen now runs at width x height.
static bool screenIs(int width, int height)
{
    XRRScreenSize s = currentScreenSize(vl_display, DefaultRootWindow(vl_display));
    return s.width == width && s.height == height;
}

static bool listsSize(int width, int height, int screen)
{
    int n = 0;
    XRRScreenSize *sizes = XRRSizes(vl_display, screen, &n);
    for (int i = 0; i < n; i++)
        if (sizes[i].width == width && sizes[i].height == height)
            return true;
    return false;
}

static void holdScreenSaver(bool hold)
{
    if (hold == saver_held)
        return;
    saver_held = hold;
    // Suspensions are counted per client, so every hold has its release.
    if (saver_extension)
        saver_suspend(vl_display, hold);
    // A suspension only keeps the saver from starting: one that started
    // while the demo was loading (a slow start on a short timeout) is
    // switched off, so the demo is what shows.
    if (hold)
        XForceScreenSaver(vl_display, ScreenSaverReset);
    saver_reset_at = 0;
}

int X11CreateScene(int width, int height, int mode)
{
    vl_scene_error = nullptr;
    vl_mode_switched = 0;
    vl_hidden = 0;
    was_mapped = is_mapped = is_iconic = is_obscured = false;
    mode_wanted = false;
    switch_pending = map_overdue = false;
    record_token[0] = record_token[1] = 0;
    saver_held = false;
    vl_display = XOpenDisplay(nullptr);
    if (!vl_display) {
        // Named, so a wrong or stale DISPLAY shows at once.
        static char why[300];
        const char *name = XDisplayName(nullptr);
        if (name && name[0])
            snprintf(why, sizeof why, "cannot open the X display \"%.200s\"", name);
        else
            snprintf(why, sizeof why, "cannot open the X display (DISPLAY is not set)");
        return fail(why);
    }
    display_name = DisplayString(vl_display);
    XSetIOErrorHandler(lost_connection);

    static const int fb_attribs[] = {GLX_DOUBLEBUFFER, True, GLX_DEPTH_SIZE, 12, GLX_RED_SIZE, 4, GLX_BLUE_SIZE, 4,
                                     GLX_GREEN_SIZE,   4,    GLX_ALPHA_SIZE, 4,  None};
    int count = 0;
    GLXFBConfig *configs = glXChooseFBConfig(vl_display, DefaultScreen(vl_display), fb_attribs, &count);
    if (!configs || count < 1)
        return fail("no matching GLX frame-buffer configuration");
    GLXFBConfig config = configs[0];

    XVisualInfo *visual = glXGetVisualFromFBConfig(vl_display, config);
    if (!visual)
        return fail("the GLX frame-buffer configuration has no X visual");

    int monitors = 1;
    VlMonitor monitor = FindMonitor(vl_display, vl_near_x, vl_near_y, &monitors);
    if (width <= 0 || height <= 0) {
        width = monitor.width;
        height = monitor.height;
    }
    vl_width = width;
    vl_height = height;

    // A real switch is kept for the screens that offer one; anything else
    // gets a window over the monitor and a scaled picture.
    bool at_monitor_size = width == monitor.width && height == monitor.height;
    bool switchable = mode == 1 && !at_monitor_size && monitors == 1 && !IsXWayland(vl_display) &&
                      listsSize(width, height, visual->screen);
    bool cover_monitor = mode == 1 && !switchable;

    Window root = RootWindow(vl_display, visual->screen);
    XSetWindowAttributes attr{};
    attr.colormap = XCreateColormap(vl_display, root, visual->visual, AllocNone);
    attr.border_pixel = 0;
    // Visibility and properties (WM_STATE) tell whether anyone can see the demo.
    attr.event_mask = KeyPressMask | ExposureMask | StructureNotifyMask | VisibilityChangeMask | PropertyChangeMask;
    int x = cover_monitor ? monitor.x : 0, y = cover_monitor ? monitor.y : 0;
    vl_window_width = cover_monitor ? monitor.width : width;
    vl_window_height = cover_monitor ? monitor.height : height;
    vl_window = XCreateWindow(vl_display, root, x, y, vl_window_width, vl_window_height, 0, visual->depth, InputOutput,
                              visual->visual, CWBorderPixel | CWEventMask | CWColormap, &attr);
    if (!vl_window)
        return fail("cannot create the window");
    nameWindow();

    static const int ctx_attribs[] = {
        GLX_CONTEXT_MAJOR_VERSION_ARB,          3,   GLX_CONTEXT_MINOR_VERSION_ARB, 2, GLX_CONTEXT_FLAGS_ARB,
        GLX_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB, None};
    // libGL exports only core GLX; the context-creation extension is looked up.
    auto create_context =
        (PFNGLXCREATECONTEXTATTRIBSARBPROC)glXGetProcAddressARB((const GLubyte *)"glXCreateContextAttribsARB");
    if (!create_context)
        return fail("no OpenGL 3.2 forward-compatible context (GLX_ARB_create_context missing)");
    XSync(vl_display, False);
    context_failed = false;
    int (*old_handler)(Display *, XErrorEvent *) = XSetErrorHandler(context_error_handler);
    vl_context = create_context(vl_display, config, nullptr, True, ctx_attribs);
    XSync(vl_display, False);
    XSetErrorHandler(old_handler);
    if (!vl_context || context_failed)
        return fail("no OpenGL 3.2 forward-compatible context");

    // Everything the window manager needs is in place before the map, so the
    // window never shows up windowed first.
    if (mode == 1) {
        Atom fullscreen = XInternAtom(vl_display, "_NET_WM_STATE_FULLSCREEN", False);
        Atom state = XInternAtom(vl_display, "_NET_WM_STATE", False);
        XChangeProperty(vl_display, vl_window, state, XA_ATOM, 32, PropModeReplace, (unsigned char *)&fullscreen, 1);
        // A compositor would copy every frame once more; ask it to step aside.
        long bypass = 1;
        XChangeProperty(vl_display, vl_window, XInternAtom(vl_display, "_NET_WM_BYPASS_COMPOSITOR", False), XA_CARDINAL,
                        32, PropModeReplace, (unsigned char *)&bypass, 1);
        HideCursor();
        // The switch waits until the window shows (switchOnMap): a window
        // manager that never maps it must not leave the screen switched.
        switch_pending = switchable;
        switch_monitor = monitor;
    }
    vl_screen_mode = mode;
    XMapWindow(vl_display, vl_window);
    created_at = monotonicNow();
    // Loading runs at the mode it will play at, as soon as the window manager
    // shows the window; one that does not within the deadline gets the frame
    // loop's wait instead. The events stay queued for the loop.
    while (switch_pending && monotonicNow() - created_at < kMapDeadline) {
        if (windowViewable())
            switchOnMap();
        else
            poll(nullptr, 0, 10);
    }
    glXMakeCurrent(vl_display, vl_window, vl_context);

    saver_extension = findSaverExtension(vl_display);
    holdScreenSaver(true);

    XFree(configs);
    XFree(visual);
    return 0;
}

// Switches to width x height, keeping the desktop's mode (from the record on
// the root window, else the mode in force) for the way back. A switch that
// does not take is undone at once.
static void switchScreen(int width, int height, int screen)
{
    Window root = RootWindow(vl_display, DefaultScreen(vl_display));
    if (vl_screen_conf)
        XRRFreeScreenConfigInfo(vl_screen_conf);
    vl_screen_conf = XRRGetScreenInfo(vl_display, vl_window);
    if (!vl_screen_conf)
        return;
    int found = XRRConfigCurrentConfiguration(vl_screen_conf, &vl_rotation);
    short found_rate = XRRConfigCurrentRate(vl_screen_conf);
    int n = 0;
    XRRScreenSize *now = XRRConfigSizes(vl_screen_conf, &n);
    if (found < 0 || found >= n)
        return;
    // Held from reading the record to the switch, so that two demos
    // starting together agree on what the desktop's mode is.
    XGrabServer(vl_display);
    bool recorded = readDesktopMode(vl_display, vl_screen_conf, &desktop_mode);
    if (!recorded)
        desktop_mode = DesktopMode{now[found].width, now[found].height, found_rate, vl_rotation};
    writeDesktopMode(vl_display, desktop_mode, vl_window);
    vl_orig_size = found;
    vl_orig_rate = desktop_mode.rate;
    for (int i = 0; i < n; i++)
        if (now[i].width == desktop_mode.width && now[i].height == desktop_mode.height)
            vl_orig_size = i;

    int nsizes = 0;
    XRRScreenSize *sizes = XRRSizes(vl_display, screen, &nsizes);
    for (int i = 0; i < nsizes; i++) {
        if (sizes[i].width != width || sizes[i].height != height)
            continue;
        int nrates = 0;
        short *rates = XRRRates(vl_display, screen, i, &nrates);
        // A size with no rate listed is set with rate 0, which the server
        // reads as "any rate", instead of reading past an empty list.
        short rate = nrates > 0 ? rates[0] : 0;
        int error = catchingXErrors(vl_display, [&] {
            XRRSetScreenConfigAndRate(vl_display, vl_screen_conf, root, i, vl_rotation, rate, CurrentTime);
        });
        if (error)
            reportRandRError(vl_display, error, "the switch of the screen mode");
        break;
    }
    XUngrabServer(vl_display);

    switched_width = width;
    switched_height = height;
    switched_at = 0;
    if (XRRScreenConfiguration *conf = XRRGetScreenInfo(vl_display, root)) {
        Time config_time;
        switched_at = XRRConfigTimes(conf, &config_time);
        XRRFreeScreenConfigInfo(conf);
    }
    if (!screenIs(width, height)) {
        // Refused or without effect: put back the mode found, and the record
        // unless it was there before.
        int error = catchingXErrors(vl_display, [&] {
            XRRSetScreenConfigAndRate(vl_display, vl_screen_conf, root, found, vl_rotation, found_rate, CurrentTime);
        });
        if (error)
            reportRandRError(vl_display, error, "the screen mode found before the switch");
        if (!recorded)
            XDeleteProperty(vl_display, root, recordAtom(vl_display));
    }
    XSync(vl_display, False);
}

void SetScreenSize(int width, int height, XVisualInfo *visual)
{
    switchScreen(width, height, visual->screen);
}

static bool windowViewable()
{
    XWindowAttributes wa;
    return XGetWindowAttributes(vl_display, vl_window, &wa) && wa.map_state == IsViewable;
}

// The window to switch the mode for shows for the first time: switch now,
// or, when that is refused, cover the monitor at the mode in force.
static void switchOnMap()
{
    switch_pending = false;
    switchScreen(vl_width, vl_height, DefaultScreen(vl_display));
    vl_mode_switched = screenIs(vl_width, vl_height);
    mode_wanted = vl_mode_switched;
    int randr_error_base;
    if (XRRQueryExtension(vl_display, &randr_event_base, &randr_error_base))
        XRRSelectInput(vl_display, DefaultRootWindow(vl_display), RRScreenChangeNotifyMask);
    else
        randr_event_base = -1;
    if (!vl_mode_switched) {
        vl_window_width = switch_monitor.width;
        vl_window_height = switch_monitor.height;
        XMoveResizeWindow(vl_display, vl_window, switch_monitor.x, switch_monitor.y, switch_monitor.width,
                          switch_monitor.height);
    }
}

void HideCursor()
{
    static char empty_data[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    static XColor black;
    Pixmap bitmap = XCreateBitmapFromData(vl_display, vl_window, empty_data, 8, 8);
    Cursor cursor = XCreatePixmapCursor(vl_display, bitmap, bitmap, &black, &black, 0, 0);
    XDefineCursor(vl_display, vl_window, cursor);
}

static bool readIconic()
{
    Atom wm_state = XInternAtom(vl_display, "WM_STATE", False);
    Atom type;
    int format;
    unsigned long n = 0, left;
    unsigned char *data = nullptr;
    bool iconic = false;
    if (XGetWindowProperty(vl_display, vl_window, wm_state, 0, 1, False, wm_state, &type, &format, &n, &left, &data) ==
            Success &&
        data) {
        iconic = format == 32 && n == 1 && ((long *)data)[0] == IconicState;
        XFree(data);
    }
    return iconic;
}

static double monotonicNow()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

// Shown again, or the screen changed while shown: switch again when the
// screen is not at this demo's mode, but only from the desktop's own mode.
// Another demo that has switched since keeps the screen; taking it would have
// each of two demos, uncovered for a moment by the other's switch, switch
// back in turn. The next change of visibility or of the screen tries again,
// so the mode comes back once the other demo has put the desktop's.
static void takeModeBack()
{
    if (!mode_wanted || vl_hidden || screenIs(vl_width, vl_height) ||
        !screenIs(desktop_mode.width, desktop_mode.height))
        return;
    switchScreen(vl_width, vl_height, DefaultScreen(vl_display));
    vl_mode_switched = screenIs(vl_width, vl_height);
}

// Nobody can see the demo: give the desktop its mode back and let the screen
// saver run. Shown again: take them again.
static void setHidden(bool hidden)
{
    vl_hidden = hidden;
    holdScreenSaver(!hidden);
    if (hidden)
        hidden_since = monotonicNow();
    else
        takeModeBack();
}

bool TrackVisibility(const XEvent &ev)
{
    if (randr_event_base >= 0 && ev.type == randr_event_base + RRScreenChangeNotify) {
        XEvent copy = ev;
        XRRUpdateConfiguration(&copy);
        if (!vl_hidden)
            takeModeBack();
        return false;
    }
    if (ev.xany.window != vl_window)
        return false;
    switch (ev.type) {
    case MapNotify:
        is_mapped = was_mapped = true;
        break;
    case UnmapNotify:
        is_mapped = false;
        break;
    case VisibilityNotify:
        is_obscured = ev.xvisibility.state == VisibilityFullyObscured;
        break;
    case PropertyNotify:
        if (ev.xproperty.atom != XInternAtom(vl_display, "WM_STATE", False))
            return false;
        is_iconic = readIconic();
        break;
    default:
        return false;
    }
    // Until the first map the window is on its way, not hidden.
    // Mapped inside a frame the window manager has not mapped is not shown yet.
    if ((switch_pending || map_overdue) && is_mapped && windowViewable()) {
        map_overdue = false;
        if (switch_pending)
            switchOnMap();
    }
    bool hidden = map_overdue || (was_mapped && (!is_mapped || is_iconic || is_obscured));
    if (hidden == (vl_hidden != 0)) {
        if (!hidden)
            takeModeBack();
        return false;
    }
    setHidden(hidden);
    return true;
}

void WaitForEvents(int timeout_ms)
{
    if (XPending(vl_display) > 0)
        return;
    pollfd p{ConnectionNumber(vl_display), POLLIN, 0};
    poll(&p, 1, timeout_ms);
}

void KeepScreenAwake()
{
    double t = monotonicNow();
    if ((switch_pending || !was_mapped) && !map_overdue && t - created_at >= kMapDeadline) {
        // Shown as far as the server knows, but the event not read yet: wait for it.
        if (!windowViewable()) {
            // A window manager that does not show it: nothing is seen, so
            // nothing is drawn; the screen keeps the desktop's mode until it shows.
            map_overdue = true;
            fprintf(stderr, "%s: the window was not shown within %.0f s; waiting for it without drawing\n",
                    program_invocation_short_name, kMapDeadline);
            setHidden(true);
        }
    }
    if (vl_hidden && vl_mode_switched && t - hidden_since >= kModeBackAfterHidden) {
        restoreDesktopMode(vl_display);
        vl_mode_switched = 0;
    }
    if (!saver_held || saver_extension)
        return;
    if (saver_reset_at == 0 || t - saver_reset_at >= 1.0) {
        XResetScreenSaver(vl_display);
        saver_reset_at = t;
    }
}

bool TrackWindowSize(const XEvent &ev)
{
    if (ev.type != ConfigureNotify || ev.xconfigure.window != vl_window)
        return false;
    if (ev.xconfigure.width == vl_window_width && ev.xconfigure.height == vl_window_height)
        return false;
    vl_window_width = ev.xconfigure.width;
    vl_window_height = ev.xconfigure.height;
    return true;
}

bool IsCloseRequest(const XEvent &ev)
{
    return ev.type == ClientMessage && ev.xclient.window == vl_window && ev.xclient.format == 32 &&
           (Atom)ev.xclient.data.l[0] == vl_wm_delete_window && vl_wm_delete_window != None;
}

void X11RestoreScene()
{
    if (vl_mode_switched)
        restoreDesktopMode(vl_display);
    if (vl_screen_conf) {
        XRRFreeScreenConfigInfo(vl_screen_conf);
        vl_screen_conf = nullptr;
    }
    vl_mode_switched = 0;
    mode_wanted = false;
    switch_pending = map_overdue = false;
    randr_event_base = -1;
    holdScreenSaver(false);
    vl_hidden = 0;
    glXMakeCurrent(vl_display, None, nullptr);
    glXDestroyContext(vl_display, vl_context);
    XDestroyWindow(vl_display, vl_window);
    // From here a closed connection is ours, not a lost one.
    XSetIOErrorHandler(nullptr);
    XCloseDisplay(vl_display);
    vl_display = nullptr;
    vl_window = 0;
    vl_context = nullptr;
    vl_screen_mode = 0;
}
