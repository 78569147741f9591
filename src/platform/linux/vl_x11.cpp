// Window, OpenGL 3.2 forward-compatible context, fullscreen and screen mode.
#include "vl_x11.h"

#include <GL/glxext.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

// What a lost connection needs to put the screen back through a new one.
static std::string display_name;
static int orig_width, orig_height;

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

// Sets the size of width x height on a connection of its own. Used when the
// demo's connection is gone, so it relies on nothing of that connection.
static bool restoreThroughNewConnection()
{
    Display *d = XOpenDisplay(display_name.c_str());
    if (!d)
        return false;
    bool done = false;
    Window root = DefaultRootWindow(d);
    if (XRRScreenConfiguration *conf = XRRGetScreenInfo(d, root)) {
        int n = 0;
        XRRScreenSize *sizes = XRRConfigSizes(conf, &n);
        for (int i = 0; i < n && !done; i++)
            if (sizes[i].width == orig_width && sizes[i].height == orig_height)
                done = XRRSetScreenConfigAndRate(d, conf, root, i, vl_rotation, vl_orig_rate, CurrentTime) == Success;
        XRRFreeScreenConfigInfo(conf);
    }
    XSync(d, False);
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
static void nameWindow()
{
    XStoreName(vl_display, vl_window, "Vesperlume");
    static const char name[] = "Vesperlume";
    XChangeProperty(vl_display, vl_window, XInternAtom(vl_display, "_NET_WM_NAME", False),
                    XInternAtom(vl_display, "UTF8_STRING", False), 8, PropModeReplace, (const unsigned char *)name,
                    sizeof name - 1);
    XClassHint hint;
    char res_name[] = "vesperlume", res_class[] = "Vesperlume";
    hint.res_name = res_name;
    hint.res_class = res_class;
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

int CreateScene(int width, int height, int mode)
{
    vl_scene_error = nullptr;
    vl_mode_switched = 0;
    vl_display = XOpenDisplay(nullptr);
    if (!vl_display)
        return fail("cannot open the X display");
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
    attr.event_mask = KeyPressMask | ExposureMask | StructureNotifyMask;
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

    // Everything the window manager and the screen need is in place before
    // the map, so the window never shows up windowed first.
    if (mode == 1) {
        Atom fullscreen = XInternAtom(vl_display, "_NET_WM_STATE_FULLSCREEN", False);
        Atom state = XInternAtom(vl_display, "_NET_WM_STATE", False);
        XChangeProperty(vl_display, vl_window, state, XA_ATOM, 32, PropModeReplace, (unsigned char *)&fullscreen, 1);
        HideCursor();
        if (switchable) {
            SetScreenSize(width, height, visual);
            vl_mode_switched = 1;
            if (!screenIs(width, height)) {
                // Refused or without effect: put back what was asked, cover the monitor instead.
                XRRSetScreenConfigAndRate(vl_display, vl_screen_conf, root, vl_orig_size, vl_rotation, vl_orig_rate,
                                          CurrentTime);
                vl_mode_switched = 0;
                vl_window_width = monitor.width;
                vl_window_height = monitor.height;
                XMoveResizeWindow(vl_display, vl_window, monitor.x, monitor.y, monitor.width, monitor.height);
            }
        }
    }
    vl_screen_mode = mode;
    XMapWindow(vl_display, vl_window);
    glXMakeCurrent(vl_display, vl_window, vl_context);

    XFree(configs);
    XFree(visual);
    return 0;
}

void SetScreenSize(int width, int height, XVisualInfo *visual)
{
    vl_screen_conf = XRRGetScreenInfo(vl_display, vl_window);
    vl_orig_size = XRRConfigCurrentConfiguration(vl_screen_conf, &vl_rotation);
    vl_orig_rate = XRRConfigCurrentRate(vl_screen_conf);
    int n = 0;
    XRRScreenSize *now = XRRConfigSizes(vl_screen_conf, &n);
    if (vl_orig_size >= 0 && vl_orig_size < n) {
        orig_width = now[vl_orig_size].width;
        orig_height = now[vl_orig_size].height;
    }
    int nsizes = 0;
    XRRScreenSize *sizes = XRRSizes(vl_display, visual->screen, &nsizes);
    for (int i = 0; i < nsizes; i++) {
        if (sizes[i].width != width || sizes[i].height != height)
            continue;
        int nrates = 0;
        short *rates = XRRRates(vl_display, visual->screen, i, &nrates);
        // A size with no rate listed is set with rate 0, which the server
        // reads as "any rate", instead of reading past an empty list.
        short rate = nrates > 0 ? rates[0] : 0;
        XRRSetScreenConfigAndRate(vl_display, vl_screen_conf, RootWindow(vl_display, DefaultScreen(vl_display)), i,
                                  vl_rotation, rate, CurrentTime);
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

void RestoreScene()
{
    if (vl_screen_conf) {
        if (vl_mode_switched)
            XRRSetScreenConfigAndRate(vl_display, vl_screen_conf, RootWindow(vl_display, DefaultScreen(vl_display)),
                                      vl_orig_size, vl_rotation, vl_orig_rate, CurrentTime);
        XRRFreeScreenConfigInfo(vl_screen_conf);
        vl_screen_conf = nullptr;
    }
    vl_mode_switched = 0;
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
