// The life of the program as vlDesktopMain runs it for main on X11: start-up
// order, the event drain, the frame after Escape, teardown order and the
// early ends; and the frame loop's step and loop over recorder hooks. The real window module runs on the harness
// display; the launcher, the demo and the music are recorders linked in their place.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <clocale>
#include <cstdlib>
#include <functional>
#include <map>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "quillox.h"
#include "vl_desktop.h"
#include "vl_dialog.h"
#include "vl_frameloop.h"
#include "vl_music.h"
#include "vl_time.h"
#include "vl_x11.h"

namespace {

std::vector<std::string> calls;
int dialog_result;
int dialog_fullscreen;
int frames;
bool locale_was_c;
bool context_current_at_load;
bool display_open_at_free_music, display_open_at_free_quillox;
// Clock readings: at InitMusic, and the one each frame was handed.
double clock_at_music;
std::vector<double> frame_times;
double load_seconds;  // how long the recorded InitQuillox takes
// Events to send to the window during the frame of the given number.
std::map<int, std::vector<std::function<void()>>> inject;

void sendKey(unsigned type, KeySym sym, unsigned state)
{
    XEvent ev{};
    ev.xkey.type = type;
    ev.xkey.display = vl_display;
    ev.xkey.window = vl_window;
    ev.xkey.root = DefaultRootWindow(vl_display);
    ev.xkey.keycode = XKeysymToKeycode(vl_display, sym);
    ev.xkey.state = state;
    ev.xkey.same_screen = True;
    XSendEvent(vl_display, vl_window, False, KeyPressMask, &ev);
}

void sendExpose()
{
    XEvent ev{};
    ev.xexpose.type = Expose;
    ev.xexpose.display = vl_display;
    ev.xexpose.window = vl_window;
    ev.xexpose.width = 10;
    ev.xexpose.height = 10;
    XSendEvent(vl_display, vl_window, False, ExposureMask, &ev);
}

void sendButton()
{
    XEvent ev{};
    ev.xbutton.type = ButtonPress;
    ev.xbutton.display = vl_display;
    ev.xbutton.window = vl_window;
    ev.xbutton.button = 1;
    XSendEvent(vl_display, vl_window, False, KeyPressMask, &ev);
}

auto escape(unsigned state)
{
    return [state] { sendKey(KeyPress, XK_Escape, state); };
}

// What a window manager sends for its close button.
void sendClose()
{
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = vl_window;
    ev.xclient.message_type = XInternAtom(vl_display, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = XInternAtom(vl_display, "WM_DELETE_WINDOW", False);
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(vl_display, vl_window, False, NoEventMask, &ev);
}

void reset()
{
    calls.clear();
    inject.clear();
    frames = 0;
    frame_times.clear();
    clock_at_music = -1;
    load_seconds = 0;
    dialog_result = 0;
    dialog_fullscreen = 0;
    quillox_load_error = 0;
    vl_isrunning = 1;
    locale_was_c = context_current_at_load = false;
    display_open_at_free_music = display_open_at_free_quillox = false;
}

int runMain()
{
    char name[] = "vesperlume";
    char *argv[] = {name, nullptr};
    const VlHost *const hosts[] = {&vl_host_x11};
    return vlDesktopMain(1, argv, "test", hosts, 1);
}

}  // namespace

// Link seams.
int vl_launcher_x = -1, vl_launcher_y = -1;
GLuint screenframebuffer;
int vlDialog(int *w, int *h, int *f)
{
    calls.push_back("vlDialog");
    if (dialog_result == 1)
        return 1;
    *w = 320;
    *h = 240;
    *f = dialog_fullscreen;
    return 0;
}
void createWindow() {}

int quillox_load_error;
int load_error_to_report;
void InitQuillox(int w, int h)
{
    calls.push_back("InitQuillox " + std::to_string(w) + "x" + std::to_string(h));
    locale_was_c = std::string(setlocale(LC_ALL, nullptr)) == "C";
    context_current_at_load = vl_context && glXGetCurrentContext() == vl_context;
    // Start the loop with an empty queue: wait for the map's own Expose and
    // drop what the map produced, so only the injected events are seen.
    XEvent ev{};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ev.type != Expose) {
        if (XPending(vl_display) > 0) {
            XNextEvent(vl_display, &ev);
            continue;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the mapped window got no Expose in 10 s";
            break;
        }
        pollfd p{ConnectionNumber(vl_display), POLLIN, 0};
        poll(&p, 1, 100);
    }
    XSync(vl_display, False);
    while (XPending(vl_display) > 0)
        XNextEvent(vl_display, &ev);
    quillox_load_error = load_error_to_report;
    usleep((useconds_t)(load_seconds * 1e6));
}
// The warm-up takes time like loading, and like it must not count against the timeline.
int WarmQuillox()
{
    calls.push_back("WarmQuillox");
    usleep((useconds_t)(load_seconds * 1e6));
    return 1;
}
void FreeQuillox()
{
    calls.push_back("FreeQuillox");
    display_open_at_free_quillox = vl_display != nullptr;
}
void PlayQuillox(double t)
{
    frames++;
    frame_times.push_back(t);
    calls.push_back("PlayQuillox");
    auto it = inject.find(frames);
    if (it != inject.end()) {
        for (auto &send : it->second)
            send();
        // The sends come back as events before the reply of the sync.
        XSync(vl_display, False);
    }
}
void InitMusic(char *file)
{
    calls.push_back(std::string("InitMusic ") + file);
    clock_at_music = getTimeInterval();
}
void SyncPlay()
{
    calls.push_back("SyncPlay");
}
void FreeMusic()
{
    calls.push_back("FreeMusic");
    display_open_at_free_music = vl_display != nullptr;
}
void glXSwapBuffers(Display *, GLXDrawable d)
{
    calls.push_back(d == vl_window ? "Swap" : "Swap elsewhere");
}

static std::vector<std::string> expectedRun(int nframes)
{
    std::vector<std::string> v = {"vlDialog", "InitQuillox 320x240", "WarmQuillox", "InitMusic data/anotherworld.ogg"};
    for (int i = 0; i < nframes; i++) {
        v.push_back("PlayQuillox");
        v.push_back("SyncPlay");
        v.push_back("Swap");
    }
    v.push_back("FreeMusic");
    v.push_back("FreeQuillox");
    return v;
}

class MainLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under scripts/harness.sh";
        display_ = getenv("DISPLAY");
        // The counts below are of the events the tests send: on the shared
        // display another test's window, mapped over this one and gone again,
        // adds an Expose of its own and with it a pass.
        const char *quiet = getenv("VL_QUIET_DISPLAY");
        ASSERT_NE(quiet, nullptr) << "run under scripts/harness.sh";
        setenv("DISPLAY", quiet, 1);
        reset();
        load_error_to_report = 0;
        setlocale(LC_ALL, "C.UTF-8");
    }
    void TearDown() override { setenv("DISPLAY", display_.c_str(), 1); }
    std::string display_;
};

TEST_F(MainLoop, EventDrainDecidesWhichFrameIsTheLast)
{
    struct Case {
        const char *what;
        std::map<int, std::vector<std::function<void()>>> events;
        int frames;
    };
    const unsigned shift = ShiftMask, ctrl = ControlMask, alt = Mod1Mask;
    const Case cases[] = {
        {"Escape: one more frame", {{1, {escape(0)}}}, 2},
        {"Shift+Escape", {{1, {escape(shift)}}}, 2},
        {"Control+Escape", {{1, {escape(ctrl)}}}, 2},
        {"Alt+Shift+Escape", {{1, {escape(alt | shift)}}}, 2},
        {"Escape later in the run", {{4, {escape(0)}}}, 5},
        {"Expose ahead of Escape delays it by one pass", {{1, {sendExpose, escape(0)}}}, 3},
        {"two Exposes ahead of Escape", {{1, {sendExpose, sendExpose, escape(0)}}}, 4},
        {"Escape ahead of Expose", {{1, {escape(0), sendExpose}}}, 2},
        {"the window manager's close: one more frame, like Escape", {{2, {sendClose}}}, 3},
        {"other keys, a release and a click do nothing",
         {{1,
           {[] { sendKey(KeyPress, XK_a, 0); }, [] { sendKey(KeyPress, XK_space, shift); },
            [] { sendKey(KeyPress, XK_q, ctrl); }, [] { sendKey(KeyRelease, XK_Escape, 0); }, sendButton}},
          {3, {escape(0)}}},
         4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        inject = c.events;
        EXPECT_EQ(runMain(), 0);
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(calls, expectedRun(c.frames));
        EXPECT_TRUE(display_open_at_free_music);
        EXPECT_TRUE(display_open_at_free_quillox);
        EXPECT_EQ(vl_display, nullptr) << "the window outlived main";
    }
}

// A signal ends the loop before its next pass; teardown runs as after
// Escape and the status says which signal it was.
TEST_F(MainLoop, QuitSignalsTearDownAndExitWith128PlusTheSignal)
{
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        reset();
        // As from a terminal: a test runner started in the background may
        // have left SIGINT ignored, and an ignored signal stays ignored.
        signal(sig, SIG_DFL);
        inject[2] = {[sig] { raise(sig); }};
        EXPECT_EQ(runMain(), 128 + sig);
        EXPECT_EQ(frames, 2);
        EXPECT_EQ(calls, expectedRun(2));
        EXPECT_EQ(vl_display, nullptr) << "the window outlived main";
    }
}

TEST_F(MainLoop, AnIgnoredSignalStaysIgnored)
{
    signal(SIGHUP, SIG_IGN);
    inject[2] = {[] { raise(SIGHUP); }};
    inject[3] = {escape(0)};
    EXPECT_EQ(runMain(), 0);
    EXPECT_EQ(frames, 4);
    signal(SIGHUP, SIG_DFL);
}

TEST_F(MainLoop, LoadingRunsInTheCLocaleWithTheContextCurrent)
{
    inject[1] = {escape(0)};
    EXPECT_EQ(runMain(), 0);
    EXPECT_TRUE(locale_was_c);
    EXPECT_TRUE(context_current_at_load);
}

// The clock starts when loading ends, before the music opens, and each frame
// is handed a fresh reading of it.
TEST_F(MainLoop, TheClockStartsWhenLoadingEndsAndEachFrameGetsItsReading)
{
    load_seconds = 0.5;
    inject[3] = {escape(0)};
    EXPECT_EQ(runMain(), 0);
    ASSERT_EQ(frame_times.size(), 4u);
    EXPECT_GE(clock_at_music, 0.0);
    EXPECT_LT(clock_at_music, load_seconds) << "loading counted against the timeline";
    EXPECT_GT(frame_times[0], 0.0);
    EXPECT_GE(frame_times[0], clock_at_music);
    for (size_t i = 1; i < frame_times.size(); i++)
        EXPECT_GE(frame_times[i], frame_times[i - 1]) << "frame " << i;
}

TEST_F(MainLoop, LauncherQuitEndsWithoutWindowOrSound)
{
    dialog_result = 1;
    EXPECT_EQ(runMain(), 0);
    EXPECT_EQ(calls, std::vector<std::string>{"vlDialog"});
    EXPECT_EQ(vl_display, nullptr);
}

TEST_F(MainLoop, WindowFailureNamesTheCauseOnStderrAndExitsWithOne)
{
    setenv("DISPLAY", ":4242", 1);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = runMain();
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "vesperlume: cannot open the X display \":4242\"\n");
    EXPECT_EQ(calls, std::vector<std::string>{"vlDialog"});
}

TEST_F(MainLoop, LoadFailureTearsDownAndExitsWithOne)
{
    load_error_to_report = 1;
    EXPECT_EQ(runMain(), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"vlDialog", "InitQuillox 320x240", "FreeQuillox"}));
    EXPECT_EQ(vl_display, nullptr) << "the window was not released";
}

// The frame loop's step and loop over a host given as recorder hooks: one
// scripted state a pass (whether the window's size changed, whether a frame
// is due, whether the host still runs after the events).
namespace {

struct Pass {
    bool resized, due, running;
};
std::vector<Pass> script;
size_t pass_at;
Pass now_pass{false, true, true};
std::vector<double> seen_times;  // what the clock, the frame's hooks and the swap were handed
volatile sig_atomic_t stop_flag;
int stop_at_swap;  // the swap that sets stop_flag, 0: none

bool scriptedEvents()
{
    calls.push_back("events");
    now_pass = pass_at < script.size() ? script[pass_at] : Pass{false, false, false};
    pass_at++;
    return now_pass.resized;
}
bool scriptedRunning()
{
    return now_pass.running;
}
bool scriptedDue()
{
    return now_pass.due;
}
void recordWait(int ms)
{
    calls.push_back("wait " + std::to_string(ms));
}
void recordSwap(double t)
{
    calls.push_back("swap");
    seen_times.push_back(t);
    if (stop_at_swap && (int)std::count(calls.begin(), calls.end(), "swap") == stop_at_swap)
        stop_flag = SIGTERM;
}
void recordResized()
{
    calls.push_back("resized");
}
void recordClock(double t)
{
    calls.push_back("clock");
    seen_times.push_back(t);
}
void recordBefore(double t)
{
    calls.push_back("before");
    seen_times.push_back(t);
}
void recordAfter(double t)
{
    calls.push_back("after");
    seen_times.push_back(t);
}
void recordSound()
{
    calls.push_back("sound");
}

VlFrameHooks bareHooks()
{
    VlFrameHooks h;
    h.pumpEvents = scriptedEvents;
    h.running = scriptedRunning;
    h.frameDue = scriptedDue;
    h.waitForEvents = recordWait;
    h.swap = recordSwap;
    return h;
}

void resetScript(std::vector<Pass> passes)
{
    reset();
    script = std::move(passes);
    pass_at = 0;
    seen_times.clear();
    stop_flag = 0;
    stop_at_swap = 0;
}

}  // namespace

TEST(FrameLoop, OneStepDrawsOnlyWhenDueAndFeedsTheSoundEitherWay)
{
    VlFrameHooks all = bareHooks();
    all.resized = recordResized;
    all.clockRead = recordClock;
    all.beforeFrame = recordBefore;
    all.afterFrame = recordAfter;
    all.sound = recordSound;
    VlFrameHooks browser = bareHooks();
    browser.swap = nullptr;
    browser.waitForEvents = nullptr;
    browser.clockRead = recordClock;
    using V = std::vector<std::string>;
    struct Case {
        const char *what;
        VlFrameHooks hooks;
        Pass pass;
        VlStepResult result;
        V calls;
    };
    const Case cases[] = {
        {"due: frame, sound, swap",
         bareHooks(),
         {false, true, true},
         VL_STEP_DREW,
         V{"events", "PlayQuillox", "SyncPlay", "swap"}},
        {"hidden: nothing drawn, the music still fed",
         bareHooks(),
         {false, false, true},
         VL_STEP_IDLE,
         V{"events", "SyncPlay"}},
        {"hidden after Escape: ended, no sound", bareHooks(), {false, false, false}, VL_STEP_ENDED, V{"events"}},
        {"Escape with a frame due: that frame is drawn",
         bareHooks(),
         {false, true, false},
         VL_STEP_DREW,
         V{"events", "PlayQuillox", "SyncPlay", "swap"}},
        {"every hook, resized",
         all,
         {true, true, true},
         VL_STEP_DREW,
         V{"events", "resized", "clock", "before", "PlayQuillox", "after", "sound", "swap"}},
        {"every hook, hidden: the host's sound, no frame hooks",
         all,
         {true, false, true},
         VL_STEP_IDLE,
         V{"events", "resized", "clock", "sound"}},
        {"no swap (the browser shows the frame itself)",
         browser,
         {false, true, true},
         VL_STEP_DREW,
         V{"events", "clock", "PlayQuillox", "SyncPlay"}},
        {"the browser's lost context: the clock read, the music fed",
         browser,
         {false, false, true},
         VL_STEP_IDLE,
         V{"events", "clock", "SyncPlay"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        resetScript({c.pass});
        double drawn = -1;
        EXPECT_EQ(vlFrameStep(c.hooks, 320, 240, &drawn), c.result);
        EXPECT_EQ(calls, c.calls);
        // One reading per pass: whatever each hook was handed is the frame's time.
        for (double t : seen_times)
            EXPECT_EQ(t, seen_times.front());
        if (c.result == VL_STEP_DREW) {
            ASSERT_EQ(frame_times.size(), 1u);
            EXPECT_EQ(drawn, frame_times[0]);
            for (double t : seen_times)
                EXPECT_EQ(t, drawn);
        } else {
            EXPECT_TRUE(frame_times.empty());
            EXPECT_EQ(drawn, -1) << "no frame time for a pass that drew none";
        }
    }
}

TEST(FrameLoop, TheLoopWaitsWhileHiddenAndEndsOnEscapeOrTheQuitFlag)
{
    using V = std::vector<std::string>;
    const V frame = {"events", "PlayQuillox", "SyncPlay", "swap"};
    const V hidden = {"events", "SyncPlay", "wait 20"};
    auto join = [](std::initializer_list<V> parts) {
        V all;
        for (const V &p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    struct Case {
        const char *what;
        std::vector<Pass> passes;
        int stop_at_swap;
        V calls;
    };
    const Pass shown{false, true, true}, covered{false, false, true}, escaped{false, false, false};
    const Case cases[] = {
        {"shown, hidden twice, shown, then Escape while hidden",
         {shown, covered, covered, shown, escaped},
         0,
         join({frame, hidden, hidden, frame, {"events"}})},
        {"Escape with a frame due: drawn, then the loop ends", {shown, {false, true, false}}, 0, join({frame, frame})},
        {"the quit flag set during the second swap ends the loop before the next pass",
         {shown, shown, shown, shown},
         2,
         join({frame, frame})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        resetScript(c.passes);
        stop_at_swap = c.stop_at_swap;
        now_pass = {false, true, true};
        vlRunFrames(bareHooks(), 320, 240, &stop_flag, nullptr);
        EXPECT_EQ(calls, c.calls);
    }
}
