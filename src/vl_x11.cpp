// Window, OpenGL 3.2 forward-compatible context, fullscreen and screen mode.
#include "vl_x11.h"

#include <GL/glxext.h>
#include <X11/Xatom.h>

// Opens an X window with an OpenGL context, optionally fullscreen with a changed screen mode, and
// later undoes it. CreateScene goes from display to frame-buffer configuration, window and
// context, and each step needs the one before. In mode 1 it also calls HideCursor and
// SetScreenSize, which saves the current screen settings in these globals. RestoreScene reads them
// back, so it belongs after a successful CreateScene.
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

// A server that cannot give the asked context answers with an X error, whose
// default handler would end the process; catch it so CreateScene can fail.
static bool context_failed;
// Returning lets Xlib carry on after the error; the flag is what tells CreateScene about it.
static int context_error_handler(Display *, XErrorEvent *)
{
    context_failed = true;
    return 0;
}

// Returns -1 so that a failing step can record its reason and leave CreateScene in one statement.
// The text is kept by pointer, not copied, so it must outlive the call, as string literals do.
static int fail(const char *what)
{
    vl_scene_error = what;
    return -1;
}

int CreateScene(int width, int height, int mode)
{
    vl_scene_error = nullptr;
    vl_display = XOpenDisplay(nullptr);
    if (!vl_display)
        return fail("cannot open the X display");

    // The sizes are minimums, not exact values: a configuration with a 24-bit depth buffer also
    // satisfies the 12 asked for here. GLX sorts the matches by preference, which is why the first
    // one is taken.
    static const int fb_attribs[] = {
        GLX_DOUBLEBUFFER, True,
        GLX_DEPTH_SIZE, 12,
        GLX_RED_SIZE, 4,
        GLX_BLUE_SIZE, 4,
        GLX_GREEN_SIZE, 4,
        GLX_ALPHA_SIZE, 4,
        None};
    int count = 0;
    GLXFBConfig *configs = glXChooseFBConfig(vl_display, DefaultScreen(vl_display), fb_attribs, &count);
    if (!configs || count < 1)
        return fail("no matching GLX frame-buffer configuration");
    GLXFBConfig config = configs[0];

    XVisualInfo *visual = glXGetVisualFromFBConfig(vl_display, config);
    if (!visual)
        return fail("the GLX frame-buffer configuration has no X visual");

    Window root = RootWindow(vl_display, visual->screen);
    XSetWindowAttributes attr{};
    // The chosen visual may differ from the root window's. X then rejects a window that inherits
    // its parent's colormap or border, so both are set explicitly.
    attr.colormap = XCreateColormap(vl_display, root, visual->visual, AllocNone);
    attr.border_pixel = 0;
    attr.event_mask = KeyPressMask | ExposureMask | StructureNotifyMask;
    vl_window = XCreateWindow(vl_display, root, 0, 0, width, height, 0, visual->depth, InputOutput,
                              visual->visual, CWBorderPixel | CWEventMask | CWColormap, &attr);
    if (!vl_window)
        return fail("cannot create the window");

    static const int ctx_attribs[] = {
        GLX_CONTEXT_MAJOR_VERSION_ARB, 3,
        GLX_CONTEXT_MINOR_VERSION_ARB, 2,
        GLX_CONTEXT_FLAGS_ARB, GLX_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB,
        None};
    // libGL exports only core GLX; the context-creation extension is looked up.
    auto create_context = (PFNGLXCREATECONTEXTATTRIBSARBPROC)glXGetProcAddressARB(
        (const GLubyte *)"glXCreateContextAttribsARB");
    if (!create_context)
        return fail("no OpenGL 3.2 forward-compatible context (GLX_ARB_create_context missing)");
    // X errors arrive asynchronously. This first sync delivers errors from earlier requests to the
    // old handler; the second, after the creation call, makes the server answer while the
    // temporary handler is still installed. Without them an error could reach the wrong handler.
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
        // A window manager reads this property when the window is mapped. Once mapped, changing
        // the state would take a client message instead.
        Atom fullscreen = XInternAtom(vl_display, "_NET_WM_STATE_FULLSCREEN", False);
        Atom state = XInternAtom(vl_display, "_NET_WM_STATE", False);
        XChangeProperty(vl_display, vl_window, state, XA_ATOM, 32, PropModeReplace,
                        (unsigned char *)&fullscreen, 1);
        HideCursor();
        SetScreenSize(width, height, visual);
    }
    // Set only after SetScreenSize has run, because RestoreScene takes the value 1 to mean that
    // vl_screen_conf and the saved settings are there.
    vl_screen_mode = mode;
    XMapWindow(vl_display, vl_window);
    glXMakeCurrent(vl_display, vl_window, vl_context);

    // The array and the visual description were needed up to this point; the window and the
    // context do not depend on them any more.
    XFree(configs);
    XFree(visual);
    return 0;
}

void SetScreenSize(int width, int height, XVisualInfo *visual)
{
    vl_screen_conf = XRRGetScreenInfo(vl_display, vl_window);
    // Size index, rotation and rate must be read before the loop changes the mode, or RestoreScene
    // would return to the new mode instead of the user's.
    vl_orig_size = XRRConfigCurrentConfiguration(vl_screen_conf, &vl_rotation);
    vl_orig_rate = XRRConfigCurrentRate(vl_screen_conf);
    int nsizes = 0;
    XRRScreenSize *sizes = XRRSizes(vl_display, visual->screen, &nsizes);
    for (int i = 0; i < nsizes; i++) {
        // Only an exact match changes the mode. If 1024x768 is asked for and not listed, no
        // request is sent and the screen stays as it is.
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
    // The same bitmap serves as the cursor's shape and its mask. A mask without set bits draws no
    // pixel, so the pointer disappears over this window only and the colours do not matter.
    Pixmap bitmap = XCreateBitmapFromData(vl_display, vl_window, empty_data, 8, 8);
    Cursor cursor = XCreatePixmapCursor(vl_display, bitmap, bitmap, &black, &black, 0, 0);
    XDefineCursor(vl_display, vl_window, cursor);
}

void RestoreScene()
{
    if (vl_screen_mode == 1) {
        // Needs the display connection and the saved configuration, so it comes before either is
        // released.
        XRRSetScreenConfigAndRate(vl_display, vl_screen_conf, RootWindow(vl_display, DefaultScreen(vl_display)),
                                  vl_orig_size, vl_rotation, vl_orig_rate, CurrentTime);
        XRRFreeScreenConfigInfo(vl_screen_conf);
        vl_screen_conf = nullptr;
    }
    // GLX puts off destroying a context while it is current, so it is released first. The display
    // closes last because the calls before it go through that connection.
    glXMakeCurrent(vl_display, None, nullptr);
    glXDestroyContext(vl_display, vl_context);
    XDestroyWindow(vl_display, vl_window);
    XCloseDisplay(vl_display);
    vl_display = nullptr;
    vl_window = 0;
    vl_context = nullptr;
    vl_screen_mode = 0;
}
