// vesperlume-studio: the demo in a window with the clock under the user's
// hand: pause, seek, step through the timeline's rows, loop one, change the
// speed, and a timeline bar to click on.
//
// The demo's own InitQuillox and PlayQuillox run unchanged; this program
// keeps the clock, hands it to PlayQuillox, and draws its bar over each frame.

// Before Xlib, whose None macro would clash with the number checks' enum.
#include "assetfile.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <poll.h>
#include <unistd.h>

#include "bar.h"
#include "capture_image.h"
#include "hud.h"
#include "recent_worst.h"
#include "quillox.h"
#include "replay.h"
#include "shader.h"
#include "transport.h"
#include "vl_music.h"
#include "vl_args.h"
#include "vl_frameloop.h"
#include "vl_host.h"
#include "vl_paths.h"
#include "vl_start.h"
#include "vl_x11.h"

#ifndef VL_VERSION
#define VL_VERSION "unknown"
#endif

double studio_clock;

namespace {

const char usage[] =
    "usage: vesperlume-studio [--size WxH] [--at T] [--paused] [--hud]\n"
    "       vesperlume-studio [--size WxH] [--at T] --bench-hud\n"
    "       vesperlume-studio --help | --version\n"
    "\n"
    "Plays the demo in a window with the clock in your hands. An option's value\n"
    "follows it as the next word or after '=' (--at=100).\n"
    "  --size WxH    window and frame size (default 1024x768)\n"
    "  --at T        start at T seconds on the timeline (default 0)\n"
    "  --paused      start paused (Space plays)\n"
    "  --hud         start with the heads-up display shown (H toggles it)\n"
    "  --bench-hud   print what the heads-up display costs a frame at T and quit\n"
    "\n"
    "Keys:\n"
    "  Space             pause / play\n"
    "  Left / Right      1 s back / forward; with Shift 10 s\n"
    "  PageUp / PageDown the start of the previous / next timeline row\n"
    "  Home              the start of the demo\n"
    "  [ / ]             loop the row now playing / stop looping\n"
    "  - / +             half / double speed, 0.25x to 4x\n"
    "  H                 heads-up display: row and scene, time on the timeline\n"
    "                    and in the row, CPU and GPU time of the frame, draw\n"
    "                    calls and triangles (the GPU figures are a few frames\n"
    "                    old: they are read back without waiting)\n"
    "  F5                read every mesh, image, table, the rat's bone and the\n"
    "                    molecule from data/ again (after re-running the\n"
    "                    generators); if any file is refused, nothing changes\n"
    "                    and the refusal stays on screen until a good F5\n"
    "  BackSpace         hide the refusal\n"
    "  F12               write the frame (without the bar or text) as\n"
    "                    tSSSS.mmm.png in the directory the studio was started\n"
    "                    in, named as the capture tool names its frames\n"
    "  Escape            quit (so does closing the window)\n"
    "The bar along the bottom is the timeline, row boundaries marked: click or\n"
    "drag on it to seek.\n"
    "\n"
    "The music follows: a seek or a loop's wrap moves the track and refills the\n"
    "sound device; pause, dragging and speeds other than 1x silence it.\n"
    "\n"
    "Shader files under shaders/ are watched: a file written (in place or\n"
    "renamed over the old one) is compiled and linked again before the next\n"
    "frame, read with the checks of start-up (a regular file of at most 1 MB);\n"
    "when it fails, the last good program stays and the reason or the\n"
    "compiler's log is shown on screen (and on standard error) until the file\n"
    "is mended. Files the demo does not use are not read. A shaders/ directory\n"
    "replaced by another is followed to the new one.\n"
    "\n"
    "Scenes that keep state between frames are replayed after a seek lands in\n"
    "them, so the frame shown is the one a run drawing every frame at 60 per\n"
    "second from 0 shows at that instant (vesperlume-capture --at draws the\n"
    "same): the cell colony and the phage crowd's jumping camera are stepped\n"
    "through every such frame of their row, and after its close-up the rat's\n"
    "head takes the pose of the close-up's last one. Nothing is drawn for it\n"
    "(the colony's 3300 steps take a few milliseconds); while dragging on the\n"
    "bar the replay waits for the release.\n";

[[noreturn]] void fail(const char *what, const char *arg = "")
{
    warning("vesperlume-studio", 0, "%s%s (see --help)", what, arg);
    exit(2);
}

struct Options {
    int width = 1024, height = 768;
    double at = 0;
    bool paused = false;
    bool hud = false;
    int bench_hud = 0;  // frames to time the display over, 0: no benchmark
};

Options parse(int argc, char **argv)
{
    enum { SIZE = VL_OPT_FIRST, AT, PAUSED, HUD, BENCH_HUD };
    static const option table[] = {
        {"size", required_argument, nullptr, SIZE},     {"at", required_argument, nullptr, AT},
        {"paused", no_argument, nullptr, PAUSED},       {"hud", no_argument, nullptr, HUD},
        {"bench-hud", no_argument, nullptr, BENCH_HUD}, VL_STANDARD_OPTIONS};
    Options o;
    int status = 0;
    for (int c; (c = nextOption(argc, argv, table, "vesperlume-studio", VL_VERSION, usage, &status)) != -1;) {
        const char *v = optarg;
        switch (c) {
        case 0:
            exit(status);
        case SIZE:
            if (!parseSizeArg(v, &o.width, &o.height))
                fail("bad size: ", v);
            break;
        case AT: {
            char *end = nullptr;
            o.at = strtod(v, &end);
            if (end == v || *end || !std::isfinite(o.at) || o.at < 0)
                fail("not a time on the timeline: ", v);
            break;
        }
        case PAUSED:
            o.paused = true;
            break;
        case HUD:
            o.hud = true;
            break;
        case BENCH_HUD:
            o.bench_hud = 300;
            break;
        }
    }
    return o;
}

// A key's effect on the transport; true when it moved the clock by a jump.
bool onKey(Transport &tr, KeySym ks, bool shift)
{
    const double before = tr.time;
    switch (ks) {
    case XK_space:
        togglePause(tr);
        break;
    case XK_Left:
        stepBy(tr, shift ? -10 : -1);
        break;
    case XK_Right:
        stepBy(tr, shift ? 10 : 1);
        break;
    case XK_Page_Up:
        previousRow(tr);
        break;
    case XK_Page_Down:
        nextRow(tr);
        break;
    case XK_Home:
        home(tr);
        break;
    case XK_bracketleft:
        loopOn(tr);
        break;
    case XK_bracketright:
        loopOff(tr);
        break;
    case XK_minus:
    case XK_KP_Subtract:
        slower(tr);
        break;
    case XK_plus:
    case XK_equal:
    case XK_KP_Add:
        faster(tr);
        break;
    default:
        break;
    }
    return tr.time != before;
}

// Frames are named as the capture tool names them, so the two compare by name.
void screenshot(const std::string &dir, double t, int width, int height)
{
    Image frame(width, height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, frame.pixels.data());
    frame.flipRows();
    char name[64];
    snprintf(name, sizeof name, "/t%08.3f.png", t);
    const std::string path = dir + name;
    if (frame.save(path))
        printf("vesperlume-studio: wrote %s\n", path.c_str());
    else
        warning("vesperlume-studio", 0, "cannot write %s", path.c_str());
    fflush(stdout);
}

// Replays what leads to t and says what it cost when there was anything.
void replayed(double t)
{
    const auto a = std::chrono::steady_clock::now();
    const long frames = replayTo(t, FrameGrid{});
    if (frames > 0) {
        glFinish();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
        printf("vesperlume-studio: replayed %ld %s of %s in %.0f ms\n", frames, frames == 1 ? "frame" : "frames",
               rowScene(rowAt(t)), ms);
        fflush(stdout);
    }
}

// What stays on screen until it is mended: the log of each shader file that
// failed, by file, and the refusal of the last F5.
std::map<std::string, std::string> shader_errors;
std::string asset_refusal;

// Runs f with standard error collected; the text also goes on to the real
// standard error. The loaders name a refused file there, in their own words.
template <class F>
std::string collectingStderr(F f)
{
    fflush(stderr);
    FILE *tmp = tmpfile();
    const int saved = dup(2);
    if (!tmp || saved < 0) {
        if (tmp)
            fclose(tmp);
        f();
        return "see standard error";
    }
    dup2(fileno(tmp), 2);
    f();
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string text;
    rewind(tmp);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, tmp)) > 0)
        text.append(buf, n);
    fclose(tmp);
    fputs(text.c_str(), stderr);
    return text;
}

// F5: every mesh, image, table and the molecule read again from data/.
void reloadData(double t)
{
    int r = 0;
    const std::string said = collectingStderr([&] { r = ReloadQuilloxData(); });
    if (r == 0) {
        asset_refusal.clear();
        printf("vesperlume-studio: data/ reloaded\n");
        // New meshes come in their rest pose: the rows that carry state are
        // brought back to where t has them.
        replayed(t);
    } else {
        asset_refusal = "F5 refused, the old assets stay (BackSpace hides this):\n" + said;
        warning("vesperlume-studio", 0, "data/ not reloaded; the old assets stay");
    }
    fflush(stdout);
}

std::vector<std::string> splitLines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        for (char &c : line)
            if (c == '\t')
                c = ' ';
        if (!line.empty())
            lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// The shader logs and the refusal, red, in the window's upper half, below the display.
void queueErrors(int y, int width, int height)
{
    static const float red[3] = {1.0f, 0.45f, 0.4f};
    std::vector<std::string> lines;
    for (const auto &e : shader_errors)
        for (const std::string &l : splitLines(e.second))
            lines.push_back(l);
    for (const std::string &l : splitLines(asset_refusal))
        lines.push_back(l);
    if (!lines.empty())
        queueText(lines, 8, y, red, width, height - kBarHeight);
}

// The shaders/ directory under watch. Editors save by writing in place or by
// writing another name and moving it over the file; a symlink, a pipe or a
// directory put in a file's place shows as its creation. The directory
// itself may be moved away or deleted and another put in its place: the
// watch then follows the name, not the old directory.
struct ShaderWatch {
    int fd = -1;
    int wd = -1;
    bool lost = false;  // the watched directory went away; no new one yet
    // When it went: a copy put in its place within a second is a replacement
    // and said as one line; only a longer absence is said on its own.
    std::chrono::steady_clock::time_point lost_at;
    bool lost_said = false;
};

constexpr uint32_t kShaderDirEvents =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// Reads one shader file again and keeps what the screen shows about it.
void reloadShader(const std::string &file)
{
    std::string log;
    const int relinked = reloadShaderFile(file.c_str(), log);
    if (relinked == kShaderFileGone)
        return;  // renamed away before it was read; its final name brings its own event
    if (relinked < 0) {
        // The same refusal again (a pipe's creation, then its close) is no news.
        const std::string shown = log + "\n(the last good program stays)";
        auto it = shader_errors.find(file);
        if (it == shader_errors.end() || it->second != shown)
            warning("vesperlume-studio", 0, "%s; the old program stays", log.c_str());
        shader_errors[file] = shown;
    } else {
        shader_errors.erase(file);
    }
    if (relinked > 0)
        printf("vesperlume-studio: %s reloaded, %d %s relinked\n", file.c_str(), relinked,
               relinked == 1 ? "program" : "programs");
    fflush(stdout);
}

// Watches shaders/ again once there is one; its files are read anew, as
// their changes since the old directory left were not seen.
void rearmShaderWatch(ShaderWatch &w)
{
    const int wd = inotify_add_watch(w.fd, "shaders", kShaderDirEvents);
    if (wd < 0)
        return;
    w.wd = wd;
    w.lost = false;
    w.lost_said = false;
    printf("vesperlume-studio: shaders/ was replaced; watching the new one\n");
    fflush(stdout);
    for (const std::string &file : loadedShaderFiles())
        reloadShader(file);
}

// Shader files written since the last frame: each is compiled and linked
// again now; a failure keeps the old program and keeps the log on screen
// until the file compiles again. Only the files the demo uses are read.
// Whether fd has something to read now (false for -1).
bool readable(int fd)
{
    if (fd < 0)
        return false;
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

// Waits until the X connection or the shader watch has something, or ms pass.
void waitForInput(int x_fd, int watch_fd, int ms)
{
    XFlush(vl_display);
    pollfd p[2] = {{x_fd, POLLIN, 0}, {watch_fd, POLLIN, 0}};
    poll(p, watch_fd >= 0 ? 2 : 1, ms);
}

void reloadChangedShaders(ShaderWatch &w)
{
    if (w.fd < 0)
        return;
    if (w.lost)
        rearmShaderWatch(w);
    if (w.lost && !w.lost_said && std::chrono::steady_clock::now() - w.lost_at > std::chrono::seconds(1)) {
        warning("vesperlume-studio", 0,
                "shaders/ is gone; shader files are watched again when a new shaders/ is there");
        w.lost_said = true;
    }
    alignas(inotify_event) char events[4096];
    ssize_t got;
    while ((got = read(w.fd, events, sizeof events)) > 0) {
        for (ssize_t at = 0; at < got;) {
            const inotify_event *e = (const inotify_event *)(events + at);
            at += sizeof(inotify_event) + e->len;
            if (e->wd != w.wd || w.wd < 0)
                continue;  // the old directory's last words
            if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                inotify_rm_watch(w.fd, w.wd);
                w.wd = -1;
                w.lost = true;
                w.lost_at = std::chrono::steady_clock::now();
                rearmShaderWatch(w);
                continue;
            }
            if (!e->len)
                continue;
            const std::string file = std::string("shaders/") + e->name;
            struct stat st;
            // A regular file just created is still being written: its
            // close brings the event to read it on.
            if ((e->mask & IN_CREATE) && lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                continue;
            reloadShader(file);
        }
    }
}

// The heads-up display's lines for the frame just drawn.
std::vector<std::string> hudFor(const Transport &tr, double cpu_ms, double worst_ms, long draws)
{
    HudFigures f;
    f.row = rowAt(tr.time);
    f.scene = rowScene(f.row);
    f.time = tr.time;
    f.local = tr.time - rowStart(f.row);
    f.speed = tr.speed;
    f.paused = tr.paused;
    f.loop = tr.loop;
    f.cpu_ms = cpu_ms;
    f.worst_ms = worst_ms;
    f.gpu = latestGpuFrame();
    f.draws = draws;
    return hudLines(f);
}

const float kHudInk[3] = {0.95f, 0.95f, 0.8f};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// What the display costs a frame: the same frame finished with and without
// it drawn (with its GPU queries), each frame timed alone, medians printed.
// The frames go through the frame loop's step, with no swap and no sound.
struct HudBench {
    const Transport *tr = nullptr;
    int width = 0, height = 0;
    int frame = 0;
    std::chrono::steady_clock::time_point started;
    std::vector<double> scene, bare, with_hud;
};
HudBench bench;

double msSince(std::chrono::steady_clock::time_point a)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
}

void benchBefore(double)
{
    bench.started = std::chrono::steady_clock::now();
}

void benchAfter(double)
{
    // The first ten frames are not counted: first uses, caches filling.
    const bool counted = bench.frame++ >= 10;
    glFinish();
    if (counted)
        bench.scene.push_back(msSince(bench.started));
    auto a = std::chrono::steady_clock::now();
    glFinish();
    if (counted)
        bench.bare.push_back(msSince(a));
    a = std::chrono::steady_clock::now();
    beginGpuFrame();
    endGpuFrame();
    queueText(hudFor(*bench.tr, 12.34, 45.6, 56), 8, 8, kHudInk, bench.width, bench.height);
    drawQueuedText(bench.width, bench.height);
    glFinish();
    if (counted)
        bench.with_hud.push_back(msSince(a));
}

void benchHud(const Transport &tr, int frames, int width, int height)
{
    bench.tr = &tr;
    bench.width = width;
    bench.height = height;
    VlFrameHooks hooks;
    hooks.pumpEvents = [] { return false; };
    hooks.running = [] { return true; };
    hooks.frameDue = [] { return true; };
    hooks.beforeFrame = benchBefore;
    hooks.afterFrame = benchAfter;
    hooks.sound = [] {};
    for (int i = 0; i < frames + 10; i++)
        vlFrameStep(hooks, width, height);
    printf(
        "vesperlume-studio: HUD at %dx%d: %.3f ms a frame (median of %d; the frame under it %.1f ms, "
        "an empty finish %.3f ms)\n",
        width, height, median(bench.with_hud) - median(bench.bare), frames, median(bench.scene), median(bench.bare));
}

// The studio's session: what its frame-loop hooks share. The clock is the
// transport's, advanced before each frame; the loop's own parts (the frame,
// present, swap) are the demo's.
struct Session {
    std::string start_dir;
    ShaderWatch watch;
    Transport tr;
    bool running = true;
    bool hud = false;
    double cpu_ms = 0;
    long draws = 0, draws_before = 0;
    bool dragging = false, replay_due = false, shot_due = false;
    bool music_live = false, music_jump = false;
    double report_at = 0;
    std::chrono::steady_clock::time_point last, frame_start;
    RecentWorst recent;
    // Paused with nothing changing, the picture on screen is the one the next
    // frame would draw: the studio then waits for input or a file change
    // instead of drawing it again (a full core on a software renderer).
    bool still_drawn = false;
    bool due = true;
};
Session session;

double seconds(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

// The X events (keys, the bar under the mouse, the close), changed shader
// files, a replay that is due, then the transport's clock for this frame and
// the music's state. The window's size is followed, but the frame keeps its
// own: it is drawn at the studio's size from the corner.
bool studioEvents()
{
    Session &s = session;
    Transport &tr = s.tr;
    s.frame_start = std::chrono::steady_clock::now();
    int events = 0;
    while (XPending(vl_display) > 0) {
        XEvent ev;
        XNextEvent(vl_display, &ev);
        events++;
        if (ev.type == KeyPress) {
            // Index 0 ignores the modifiers; Shift is read from the state.
            const KeySym ks = XLookupKeysym(&ev.xkey, 0);
            if (ks == XK_Escape)
                s.running = false;
            else if (ks == XK_F12)
                s.shot_due = true;
            else if (ks == XK_h || ks == XK_H)
                s.hud = !s.hud;
            else if (ks == XK_F5)
                reloadData(tr.time);
            else if (ks == XK_BackSpace)
                asset_refusal.clear();
            else if (onKey(tr, ks, (ev.xkey.state & ShiftMask) != 0))
                s.replay_due = true;
        } else if (ev.type == ButtonPress && ev.xbutton.button == Button1 &&
                   ev.xbutton.y >= vl_window_height - kBarHeight) {
            s.dragging = true;
            seekTo(tr, barTime(ev.xbutton.x, vl_window_width));
        } else if (ev.type == MotionNotify && s.dragging) {
            seekTo(tr, barTime(ev.xmotion.x, vl_window_width));
        } else if (ev.type == ButtonRelease && ev.xbutton.button == Button1 && s.dragging) {
            s.dragging = false;
            seekTo(tr, barTime(ev.xbutton.x, vl_window_width));
            s.replay_due = true;
        } else if (IsCloseRequest(ev)) {
            s.running = false;
        } else {
            TrackWindowSize(ev);
        }
    }
    const bool files_changed = readable(s.watch.fd);
    reloadChangedShaders(s.watch);
    if (s.replay_due && !s.dragging) {
        replayed(tr.time);
        s.replay_due = false;
        s.music_jump = true;
        // The replay's own time is not played time.
        s.last = std::chrono::steady_clock::now();
    }
    const auto now = std::chrono::steady_clock::now();
    const double dt = std::chrono::duration<double>(now - s.last).count();
    s.last = now;
    const double before = tr.time;
    advance(tr, dt);
    // A loop's wrap is a jump for the music like any seek.
    if (tr.time < before)
        s.music_jump = true;
    studio_clock = tr.time;
    // The music plays only at 1x and not while paused or dragging.
    const bool audible = !tr.paused && tr.speed == 1 && !s.dragging;
    if (audible && (!s.music_live || s.music_jump)) {
        SeekMusic(tr.time);
        s.music_live = true;
        s.report_at = tr.time + 3;
    } else if (!audible && s.music_live) {
        HushMusic();
        s.music_live = false;
    }
    s.music_jump = false;
    const bool still =
        tr.paused && !s.dragging && events == 0 && !files_changed && !s.shot_due && !s.replay_due && tr.time == before;
    s.due = !(still && s.still_drawn);
    if (s.due)
        s.still_drawn = still;
    return false;
}

bool studioRunning()
{
    return session.running;
}

bool studioFrameDue()
{
    return session.due;
}

// Only when still: paused, nothing plays, so the wait is longer than the
// loop's (which keeps music fed) asks for.
void studioWait(int)
{
    Session &s = session;
    if (XPending(vl_display) == 0)
        waitForInput(ConnectionNumber(vl_display), s.watch.fd, 250);
    s.last = std::chrono::steady_clock::now();
    s.recent.idle(seconds(s.last));
}

void studioBeforeFrame(double)
{
    session.draws_before = studio_draw_calls;
    beginGpuFrame();
}

// The screenshot (the frame alone), then the bar and the text over it.
void studioOverlay(double)
{
    Session &s = session;
    endGpuFrame();
    s.draws = studio_draw_calls - s.draws_before;
    if (s.shot_due) {
        screenshot(s.start_dir, s.tr.time, vl_width, vl_height);
        s.shot_due = false;
    }
    drawBar(s.tr, vl_window_width, vl_window_height);
    int y = 8;
    if (s.hud)
        y += queueText(hudFor(s.tr, s.cpu_ms, s.recent.worst(seconds(s.frame_start)), s.draws), 8, y, kHudInk,
                       vl_window_width, vl_window_height) +
             6;
    queueErrors(y, vl_window_width, vl_window_height);
    drawQueuedText(vl_window_width, vl_window_height);
}

// The device is fed only while the music is live: after HushMusic nothing
// may be written until the next SeekMusic.
void studioSound()
{
    Session &s = session;
    if (!s.music_live)
        return;
    SyncPlay();
    if (s.report_at > 0 && s.tr.time >= s.report_at) {
        printf("vesperlume-studio: music %+.3f s from the pictures, 3 s after it jumped\n", MusicDrift());
        fflush(stdout);
        s.report_at = 0;
    }
}

void studioSwap(double t)
{
    Session &s = session;
    // The CPU's share of the frame: events, scene, overlays and music, not
    // the wait in the buffer swap; shown in the next frame.
    s.cpu_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - s.frame_start).count();
    vl_host->frame.swap(t);
    s.recent.swapped(seconds(std::chrono::steady_clock::now()));
}

}  // namespace

// The demo clock, set by the transport before each frame; the music follows it.
double getTimeInterval()
{
    return studio_clock;
}

int main(int argc, char **argv)
{
    const Options o = parse(argc, argv);
    char cwd[4096];
    session.start_dir = getcwd(cwd, sizeof cwd) ? cwd : ".";
    if (ChangeToDataDir("vesperlume-studio") != 0)
        return 1;

    VlStart start;
    start.program = "vesperlume-studio";
    start.width = o.width;
    start.height = o.height;
    start.music = o.bench_hud == 0;
    if (vlStart(start) != VL_STARTED)
        return 1;
    // The demo's window listens to keys only; the bar needs the mouse.
    XSelectInput(vl_display, vl_window,
                 KeyPressMask | ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                     Button1MotionMask);
    initBar();
    initHud();
    ShaderWatch &watch = session.watch;
    watch.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch.fd >= 0)
        watch.wd = inotify_add_watch(watch.fd, "shaders", kShaderDirEvents);
    if (watch.fd < 0 || watch.wd < 0)
        warning("vesperlume-studio", 0, "shader files are not watched: %s", strerror(errno));
    keepReplayStart();

    Transport &tr = session.tr;
    seekTo(tr, o.at);
    tr.paused = o.paused;
    replayed(tr.time);
    if (o.bench_hud > 0) {
        studio_clock = tr.time;
        benchHud(tr, o.bench_hud, vl_window_width, vl_window_height);
        freeHud();
        freeBar();
        vlStop();
        return 0;
    }
    session.hud = o.hud;
    session.last = std::chrono::steady_clock::now();
    VlFrameHooks hooks;
    hooks.pumpEvents = studioEvents;
    hooks.running = studioRunning;
    hooks.frameDue = studioFrameDue;
    hooks.waitForEvents = studioWait;
    hooks.swap = studioSwap;
    hooks.beforeFrame = studioBeforeFrame;
    hooks.afterFrame = studioOverlay;
    hooks.sound = studioSound;
    vlRunFrames(hooks, vl_width, vl_height, nullptr, nullptr);

    if (watch.fd >= 0)
        close(watch.fd);
    freeHud();
    freeBar();
    vlStop();
    return 0;
}
