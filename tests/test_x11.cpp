// The window and its context on the harness display: the context asked for,
// windowed mode leaving the screen alone, and fullscreen having its property,
// hidden cursor and mode switch in place before the window is mapped. A
// stand-in window manager in this process holds the map request so the state
// at that moment can be read. Also: when the window counts as hidden, and the
// screen saver held off only while it shows.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/scrnsaver.h>
#include <dlfcn.h>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "vl_x11.h"

// libXss's own `name`, which this program's definition stands in front of.
template <typename F>
F nextFunction(const char *name)
{
    static void *lib = dlopen("libXss.so.1", RTLD_NOW | RTLD_LOCAL);
    return reinterpret_cast<F>(lib ? dlsym(lib, name) : nullptr);
}

// Link seams: count the XRandR traffic of the module, then pass it on.
extern "C" {
Status __real_XRRSetScreenConfigAndRate(Display *, XRRScreenConfiguration *, Drawable, int, Rotation, short, Time);
XRRScreenConfiguration *__real_XRRGetScreenInfo(Display *, Window);

int randr_gets;
struct SetCall {
    int size;
    Rotation rotation;
    short rate;
};
std::vector<SetCall> randr_sets;
// The next calls, this many, go to the server with a rate no size lists, so
// that the server itself answers BadValue.
int randr_refusals;

Status __wrap_XRRSetScreenConfigAndRate(Display *d, XRRScreenConfiguration *c, Drawable w, int size, Rotation r,
                                        short rate, Time t)
{
    randr_sets.push_back({size, r, rate});
    if (randr_refusals > 0) {
        randr_refusals--;
        rate = 7;
    }
    return __real_XRRSetScreenConfigAndRate(d, c, w, size, r, rate, t);
}
XRRScreenConfiguration *__wrap_XRRGetScreenInfo(Display *d, Window w)
{
    randr_gets++;
    return __real_XRRGetScreenInfo(d, w);
}

// The screen saver: the extension can be made to look missing; suspensions
// and timer resets are recorded. The window module finds the extension's
// calls at run time, the process's own first: these, which pass on to libXss's.
int __real_XResetScreenSaver(Display *);
bool saver_missing;
std::vector<bool> saver_suspends;
int saver_resets;
Bool XScreenSaverQueryExtension(Display *d, int *event, int *error)
{
    if (saver_missing)
        return False;
    static auto real = nextFunction<decltype(&XScreenSaverQueryExtension)>("XScreenSaverQueryExtension");
    return real(d, event, error);
}
void XScreenSaverSuspend(Display *d, Bool suspend)
{
    saver_suspends.push_back(suspend);
    static auto real = nextFunction<decltype(&XScreenSaverSuspend)>("XScreenSaverSuspend");
    real(d, suspend);
}
int __wrap_XResetScreenSaver(Display *d)
{
    saver_resets++;
    return __real_XResetScreenSaver(d);
}
}

namespace {

struct ScreenSize {
    int w, h;
    bool operator==(const ScreenSize &o) const { return w == o.w && h == o.h; }
};

ScreenSize currentSize(Display *d)
{
    XRRScreenConfiguration *conf = __real_XRRGetScreenInfo(d, DefaultRootWindow(d));
    Rotation rot;
    int index = XRRConfigCurrentConfiguration(conf, &rot);
    int n = 0;
    XRRScreenSize *sizes = XRRConfigSizes(conf, &n);
    ScreenSize s{sizes[index].width, sizes[index].height};
    XRRFreeScreenConfigInfo(conf);
    return s;
}

// What the stand-in window manager saw when the map request arrived.
struct AtMap {
    std::vector<Atom> state;
    ScreenSize screen;
    bool cursor_invisible = false;
    int cursor_w = 0, cursor_h = 0;
};

class StandInWM {
public:
    StandInWM()
    {
        d_ = XOpenDisplay(nullptr);
        if (!d_)
            return;
        XSelectInput(d_, DefaultRootWindow(d_), SubstructureRedirectMask);
        XSync(d_, False);
    }
    ~StandInWM()
    {
        if (d_)
            XCloseDisplay(d_);
    }
    Display *display() const { return d_; }

    // Waits for the first map request, records the state, then maps the
    // window and reads the cursor shown with the pointer inside.
    AtMap takeMap()
    {
        AtMap at;
        XEvent ev;
        do {
            XNextEvent(d_, &ev);
        } while (ev.type != MapRequest);
        Window w = ev.xmaprequest.window;
        Atom type;
        int format;
        unsigned long n, left;
        unsigned char *data = nullptr;
        Atom state = XInternAtom(d_, "_NET_WM_STATE", False);
        if (XGetWindowProperty(d_, w, state, 0, 16, False, AnyPropertyType, &type, &format, &n, &left, &data) ==
                Success &&
            data) {
            if (type == XA_ATOM && format == 32)
                for (unsigned long i = 0; i < n; i++)
                    at.state.push_back(((long *)data)[i]);
            XFree(data);
        }
        at.screen = currentSize(d_);

        XMapWindow(d_, w);
        XWarpPointer(d_, None, w, 0, 0, 0, 0, 5, 5);
        XSync(d_, False);
        XFixesCursorImage *img = XFixesGetCursorImage(d_);
        if (img) {
            at.cursor_w = img->width;
            at.cursor_h = img->height;
            at.cursor_invisible = true;
            for (int i = 0; i < img->width * img->height; i++)
                if ((img->pixels[i] >> 24) & 0xff)
                    at.cursor_invisible = false;
            XFree(img);
        }
        return at;
    }

    // CreateScene while this stand-in, on a thread of its own, takes the map
    // request: a fullscreen start waits for its window to show.
    AtMap createScene(int width, int height, int mode, int *result)
    {
        AtMap at;
        std::thread manager([&] { at = takeMap(); });
        *result = CreateScene(width, height, mode);
        manager.join();
        return at;
    }

private:
    Display *d_ = nullptr;
};

// Reads the window module's events as the frame loop does until the demo's
// window is mapped; false after 5 s.
bool pumpUntilMapped()
{
    for (int i = 0; i < 500; i++) {
        while (XPending(vl_display) > 0) {
            XEvent ev;
            XNextEvent(vl_display, &ev);
            TrackVisibility(ev);
            if (ev.type == MapNotify && ev.xmap.window == vl_window)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class Window11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under scripts/harness.sh";
        randr_gets = 0;
        randr_sets.clear();
        saver_missing = false;
        saver_suspends.clear();
        saver_resets = 0;
    }
};

}  // namespace

TEST_F(Window11, ContextIsCurrentAndForwardCompatible32)
{
    ASSERT_EQ(CreateScene(320, 240, 0), 0) << (vl_scene_error ? vl_scene_error : "");
    EXPECT_EQ(vl_scene_error, nullptr);
    EXPECT_EQ(glXGetCurrentContext(), vl_context);
    EXPECT_EQ(glXGetCurrentDrawable(), vl_window);
    GLint major = 0, minor = 0, flags = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
    EXPECT_GE(major * 10 + minor, 32);
    EXPECT_TRUE(flags & GL_CONTEXT_FLAG_FORWARD_COMPATIBLE_BIT);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    XWindowAttributes wa;
    XGetWindowAttributes(vl_display, vl_window, &wa);
    EXPECT_EQ(wa.width, 320);
    EXPECT_EQ(wa.height, 240);
    EXPECT_EQ(wa.your_event_mask,
              KeyPressMask | ExposureMask | StructureNotifyMask | VisibilityChangeMask | PropertyChangeMask);
    RestoreScene();
}

TEST_F(Window11, WindowedSetsNoPropertyKeepsCursorAndNeverTouchesXRandR)
{
    StandInWM wm;
    ASSERT_NE(wm.display(), nullptr);
    ScreenSize before = currentSize(wm.display());
    int created = -1;
    AtMap at = wm.createScene(640, 480, 0, &created);
    ASSERT_EQ(created, 0);
    EXPECT_TRUE(at.state.empty());
    EXPECT_FALSE(at.cursor_invisible) << "the default cursor should stay visible";
    EXPECT_EQ(vl_screen_mode, 0);
    RestoreScene();
    EXPECT_EQ(randr_gets, 0);
    EXPECT_TRUE(randr_sets.empty());
    EXPECT_EQ(currentSize(wm.display()), before);
}

TEST_F(Window11, FullscreenIsInPlaceBeforeTheMapSwitchesOnceMappedAndTheModeComesBack)
{
    // A listed size is a real switch; any other covers the monitor unswitched.
    struct Case {
        int w, h;
        bool listed;
    };
    for (Case c : {Case{800, 600, true}, Case{640, 480, true}, Case{700, 500, false}, Case{1280, 1024, false}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        randr_gets = 0;
        randr_sets.clear();
        StandInWM wm;
        ASSERT_NE(wm.display(), nullptr);
        ScreenSize before = currentSize(wm.display());
        ASSERT_EQ(before, (ScreenSize{1280, 1024}));
        int created = -1;
        AtMap at = wm.createScene(c.w, c.h, 1, &created);
        ASSERT_EQ(created, 0);

        Atom fs = XInternAtom(wm.display(), "_NET_WM_STATE_FULLSCREEN", False);
        EXPECT_EQ(at.state, std::vector<Atom>{fs});
        // Not switched before the window shows (a window manager that never
        // maps it leaves the screen alone), switched before CreateScene returns.
        EXPECT_EQ(at.screen, before);
        EXPECT_EQ(currentSize(wm.display()), c.listed ? (ScreenSize{c.w, c.h}) : before);
        EXPECT_TRUE(at.cursor_invisible);
        EXPECT_EQ(at.cursor_w, 8);
        EXPECT_EQ(at.cursor_h, 8);
        EXPECT_EQ(vl_mode_switched, c.listed ? 1 : 0);
        // The picture keeps the size asked for; the window is the screen's.
        EXPECT_EQ(vl_width, c.w);
        EXPECT_EQ(vl_height, c.h);
        EXPECT_EQ(vl_window_width, c.listed ? c.w : 1280);
        EXPECT_EQ(vl_window_height, c.listed ? c.h : 1024);
        ASSERT_EQ(randr_sets.size(), c.listed ? 1u : 0u);
        if (c.listed) {
            // The first rate listed for that size, with the rotation in force.
            int nsizes = 0;
            XRRScreenSize *sizes = XRRSizes(wm.display(), 0, &nsizes);
            ASSERT_LT(randr_sets[0].size, nsizes);
            EXPECT_EQ(sizes[randr_sets[0].size].width, c.w);
            int nrates = 0;
            short *rates = XRRRates(wm.display(), 0, randr_sets[0].size, &nrates);
            ASSERT_GT(nrates, 0);
            EXPECT_EQ(randr_sets[0].rate, rates[0]);
            EXPECT_EQ(randr_sets[0].rotation, vl_rotation);
        }

        int orig_size = vl_orig_size;
        RestoreScene();
        // Put back when switched; an unswitched screen is left alone.
        ASSERT_EQ(randr_sets.size(), c.listed ? 2u : 0u);
        if (c.listed) {
            EXPECT_EQ(randr_sets.back().size, orig_size);
        }
        EXPECT_EQ(currentSize(wm.display()), before);
    }
}

// The server refusing a switch or the way back is reported in one line each,
// never fatal, and the screen ends at the desktop's mode.
TEST_F(Window11, RefusedRandRCallsAreReportedAndTheDesktopsModeComesBack)
{
    struct Case {
        const char *what;
        bool refuse_switch;
        int refuse_restore;
        const char *said;
    };
    for (Case c : {Case{"switch refused", true, 0, "refused the switch of the screen mode"},
                   Case{"way back refused once", false, 1, "refused the desktop's screen mode; trying"},
                   Case{"way back refused twice", false, 2, "refused the desktop's screen size"}}) {
        SCOPED_TRACE(c.what);
        randr_refusals = c.refuse_switch ? 1 : 0;
        testing::internal::CaptureStderr();
        ASSERT_EQ(CreateScene(800, 600, 1), 0);
        ASSERT_TRUE(pumpUntilMapped());
        EXPECT_EQ(vl_mode_switched, c.refuse_switch ? 0 : 1);
        EXPECT_EQ(currentSize(vl_display), c.refuse_switch ? (ScreenSize{1280, 1024}) : (ScreenSize{800, 600}));
        // Refused: the window covers the monitor at the mode in force.
        EXPECT_EQ(vl_window_width, c.refuse_switch ? 1280 : 800);
        randr_refusals = c.refuse_restore;
        RestoreScene();
        randr_refusals = 0;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
        EXPECT_EQ(err.find("X Error"), std::string::npos) << err;
        Display *d = XOpenDisplay(nullptr);
        ASSERT_NE(d, nullptr);
        if (c.refuse_restore < 2) {
            EXPECT_EQ(currentSize(d), (ScreenSize{1280, 1024}));
        } else {
            // Both tries refused: left as it is, said so, and put back here
            // for the next case.
            EXPECT_EQ(currentSize(d), (ScreenSize{800, 600}));
            XRRScreenConfiguration *conf = XRRGetScreenInfo(d, DefaultRootWindow(d));
            Rotation r;
            XRRConfigCurrentConfiguration(conf, &r);
            int n = 0;
            XRRScreenSize *sizes = XRRConfigSizes(conf, &n);
            for (int i = 0; i < n; i++)
                if (sizes[i].width == 1280)
                    __real_XRRSetScreenConfigAndRate(d, conf, DefaultRootWindow(d), i, r, 0, CurrentTime);
            XRRFreeScreenConfigInfo(conf);
            XDeleteProperty(d, DefaultRootWindow(d), XInternAtom(d, "_VESPERLUME_DESKTOP_MODE", False));
            XSync(d, False);
        }
        XCloseDisplay(d);
    }
}

TEST_F(Window11, WindowIsNamedClosableAndCarriesTheIcon)
{
    ASSERT_EQ(CreateScene(320, 240, 0), 0);
    char *name = nullptr;
    ASSERT_TRUE(XFetchName(vl_display, vl_window, &name));
    EXPECT_STREQ(name, "Vesperlume");
    XFree(name);
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(vl_display, vl_window, &hint));
    EXPECT_STREQ(hint.res_name, "vesperlume");
    EXPECT_STREQ(hint.res_class, "Vesperlume");
    XFree(hint.res_name);
    XFree(hint.res_class);

    auto property = [](const char *prop, Atom type) {
        Atom got;
        int format;
        unsigned long n = 0, left;
        unsigned char *data = nullptr;
        std::vector<long> v;
        XGetWindowProperty(vl_display, vl_window, XInternAtom(vl_display, prop, False), 0, 1 << 16, False, type, &got,
                           &format, &n, &left, &data);
        if (data && format == 32)
            v.assign((long *)data, (long *)data + n);
        else if (data && format == 8)
            v.assign(data, data + n);
        if (data)
            XFree(data);
        return v;
    };
    std::vector<long> utf8 = property("_NET_WM_NAME", XInternAtom(vl_display, "UTF8_STRING", False));
    EXPECT_EQ(std::string(utf8.begin(), utf8.end()), "Vesperlume");
    std::vector<long> protocols = property("WM_PROTOCOLS", XA_ATOM);
    EXPECT_EQ(protocols, std::vector<long>{(long)XInternAtom(vl_display, "WM_DELETE_WINDOW", False)});

    // Width, height, then the rows: an opaque middle, a see-through corner.
    std::vector<long> icon = property("_NET_WM_ICON", XA_CARDINAL);
    ASSERT_GE(icon.size(), 2u);
    ASSERT_EQ(icon.size(), 2u + icon[0] * icon[1]);
    EXPECT_GE(icon[0], 16);
    EXPECT_EQ(icon[0], icon[1]);
    long w = icon[0];
    EXPECT_EQ((icon[2 + (w / 2) * w + w / 2] >> 24) & 0xff, 0xff);
    EXPECT_EQ((icon[2] >> 24) & 0xff, 0);
    RestoreScene();
}

// A real window manager on the second display takes the property at its word.
TEST_F(Window11, OpenboxShowsTheFullscreenWindowUndecoratedAtTheOrigin)
{
    const char *wmdisplay = getenv("VL_WM_DISPLAY");
    ASSERT_NE(wmdisplay, nullptr) << "run under scripts/harness.sh";
    setenv("DISPLAY", wmdisplay, 1);

    struct Case {
        int mode;
        bool at_origin;
    };
    for (Case c : {Case{1, true}, Case{0, false}}) {
        SCOPED_TRACE(c.mode ? "fullscreen" : "windowed");
        ASSERT_EQ(CreateScene(640, 480, c.mode), 0);
        // Wait (bounded) for the manager to map the window, then for it to settle.
        int x = -1, y = -1;
        ASSERT_TRUE(pumpUntilMapped());
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Window child;
        XTranslateCoordinates(vl_display, vl_window, DefaultRootWindow(vl_display), 0, 0, &x, &y, &child);
        EXPECT_EQ(x == 0 && y == 0, c.at_origin) << "window at " << x << "," << y;
        if (c.mode == 1) {
            EXPECT_EQ(currentSize(vl_display), (ScreenSize{640, 480}));
        }
        RestoreScene();
    }
}

TEST_F(Window11, NoDisplayFailsWithAReason)
{
    const std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    setenv("DISPLAY", ":4243", 1);
    EXPECT_EQ(CreateScene(320, 240, 0), -1);
    ASSERT_NE(vl_scene_error, nullptr);
    EXPECT_STREQ(vl_scene_error, "cannot open the X display \":4243\"");
    unsetenv("DISPLAY");
    EXPECT_EQ(CreateScene(320, 240, 0), -1);
    EXPECT_STREQ(vl_scene_error, "cannot open the X display (DISPLAY is not set)");
    setenv("DISPLAY", display.c_str(), 1);
}

// What the window's own events make of it: hidden once it has been mapped and
// then unmapped, made iconic or fully covered; shown again when none holds.
// The screen saver is held off exactly while it shows.
TEST_F(Window11, HiddenFollowsMapIconicAndCoverAndReleasesTheScreenSaver)
{
    ASSERT_EQ(CreateScene(320, 240, 0), 0);
    ASSERT_EQ(saver_suspends, std::vector<bool>{true}) << "the saver is held off from the start";
    Atom wm_state = XInternAtom(vl_display, "WM_STATE", False);
    auto event = [&](int type, int detail = 0) {
        XEvent ev{};
        ev.type = type;
        ev.xany.window = vl_window;
        if (type == VisibilityNotify)
            ev.xvisibility.state = detail;
        if (type == PropertyNotify)
            ev.xproperty.atom = wm_state;
        return ev;
    };
    auto setWMState = [&](long state) {
        long v[2] = {state, None};
        XChangeProperty(vl_display, vl_window, wm_state, wm_state, 32, PropModeReplace, (unsigned char *)v, 2);
        XSync(vl_display, False);
    };
    struct Step {
        const char *what;
        XEvent ev;
        long wm_state;  // written before the event; -1 leaves it
        int hidden;
    };
    const Step steps[] = {
        {"unmapped before the first map: on its way", event(UnmapNotify), -1, 0},
        {"mapped", event(MapNotify), -1, 0},
        {"fully covered", event(VisibilityNotify, VisibilityFullyObscured), -1, 1},
        {"partly uncovered", event(VisibilityNotify, VisibilityPartiallyObscured), -1, 0},
        {"iconic", event(PropertyNotify), IconicState, 1},
        {"unmapped while iconic", event(UnmapNotify), -1, 1},
        {"normal again but still unmapped", event(PropertyNotify), NormalState, 1},
        {"mapped again", event(MapNotify), -1, 0},
    };
    std::vector<bool> suspends{true};
    for (const Step &st : steps) {
        SCOPED_TRACE(st.what);
        if (st.wm_state >= 0)
            setWMState(st.wm_state);
        int before = vl_hidden;
        EXPECT_EQ(TrackVisibility(st.ev), st.hidden != before);
        EXPECT_EQ(vl_hidden, st.hidden);
        if (st.hidden != before)
            suspends.push_back(!st.hidden);
        EXPECT_EQ(saver_suspends, suspends);
    }
    // Another window's event changes nothing.
    XEvent other = event(UnmapNotify);
    other.xany.window = DefaultRootWindow(vl_display);
    EXPECT_FALSE(TrackVisibility(other));
    EXPECT_EQ(vl_hidden, 0);
    KeepScreenAwake();
    EXPECT_EQ(saver_resets, 0) << "the extension holds the saver; no resets needed";
    RestoreScene();
    suspends.push_back(false);
    EXPECT_EQ(saver_suspends, suspends);
}

// A server without the extension: the saver's timer is reset instead, at
// most once a second and only while the demo shows.
TEST_F(Window11, WithoutTheSaverExtensionTheTimerIsResetWhileShown)
{
    saver_missing = true;
    ASSERT_EQ(CreateScene(320, 240, 0), 0);
    EXPECT_TRUE(saver_suspends.empty());
    KeepScreenAwake();
    KeepScreenAwake();
    EXPECT_EQ(saver_resets, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1050));
    KeepScreenAwake();
    EXPECT_EQ(saver_resets, 2);

    XEvent ev{};
    ev.type = MapNotify;
    ev.xany.window = vl_window;
    TrackVisibility(ev);
    ev.type = UnmapNotify;
    ASSERT_TRUE(TrackVisibility(ev));
    std::this_thread::sleep_for(std::chrono::milliseconds(1050));
    KeepScreenAwake();
    EXPECT_EQ(saver_resets, 2) << "hidden: the saver may run";
    RestoreScene();
    EXPECT_TRUE(saver_suspends.empty());
}
