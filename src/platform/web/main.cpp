// Entry point in the browser. The page (web/index.html, web/vl_page.js) is
// the launcher; main() only says that the data has arrived. The click on
// "Demo" (the user gesture that lets sound start) calls vl_web_start, which
// goes through vlStart as the desktop does; the frame loop's step
// (vlFrameStep) then runs on requestAnimationFrame, and a timer keeps feeding
// the music while the tab is hidden and draws nothing. Escape (on the page) calls vl_web_stop.
//
// "fit the window" (0 x 0) renders at the canvas's pixels and follows every
// change of its size. When the browser takes the WebGL context away the
// frames go on without drawing (the clock and the music run on); when it
// gives it back every GL object is made again from memory and the pictures
// take up the music's time.
//
// Test hooks, as the capture tool has them: vl_web_snapshot draws one chosen
// instant and returns its pixels; vl_web_time_frame draws one and times it.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <vector>

#include "quillox.h"
#include "quillox_finale.h"
#include "vl_frameloop.h"
#include "vl_music.h"
#include "vl_present.h"
#include "vl_start.h"
#include "vl_web_scene.h"
#include "vl_web_time.h"

extern "C" {
// vl_web_page.js: the page's side.
void vlwPageReady(void);
void vlwFrameClock(double picture);
void vlwPageContextFailed(void);
}

namespace {

// The music is fed from the frames and, besides them, at this interval, which
// a hidden tab still runs (at worst once a second).
constexpr long kFeedIntervalMs = 100;

bool running;
// The render size follows the canvas's.
bool fit;
// The context came back but the demo's objects could not be made again.
bool broken;
long feed_timer;
int render_w, render_h;

bool drawable()
{
    return !broken && !vlWebContextLost();
}

// The canvas's size is read only while there is a context to draw with.
bool canvasResized()
{
    return drawable() && vlWebTrackCanvasSize();
}

// "fit the window" renders at the canvas's new size; otherwise the picture
// keeps its size and is scaled.
void followCanvas()
{
    const bool resize = fit && vl_window_width > 0 && vl_window_height > 0 &&
                        (vl_window_width != render_w || vl_window_height != render_h);
    if (resize) {
        render_w = vl_window_width;
        render_h = vl_window_height;
    }
    screenframebuffer = PresentTarget(render_w, render_h, vl_window_width, vl_window_height);
    if (resize)
        ResizeQuillox(render_w, render_h);
}

bool isRunning()
{
    return running;
}

// The browser shows the frame when the callback returns and cannot wait: no
// swap and no wait. A lost context draws nothing; the clock and music go on.
const VlFrameHooks kPageHooks = {
    .pumpEvents = canvasResized,
    .running = isRunning,
    .frameDue = drawable,
    .resized = followCanvas,
    .clockRead = vlwFrameClock,
};

void frame()
{
    vlFrameStep(kPageHooks, render_w, render_h);
}

// The colony's field path wants float targets it can blend into; SwiftShader
// and every WebGL 2 GPU with the two extensions draw it several times sooner
// than the per-pixel walk. Built here, after the warm-up that drew the walk,
// so the colony's first frame compiles nothing; asked again after a restore
// (extensions belong to a context).
void chooseColonyPath()
{
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl = emscripten_webgl_get_current_context();
    quillox_colony_splat = gl && emscripten_webgl_enable_extension(gl, "EXT_color_buffer_float") &&
                           emscripten_webgl_enable_extension(gl, "EXT_float_blend") &&
                           PrepareColonyField(render_w, render_h);
}

void restored()
{
    if (!running)
        return;
    // The presentation target first: the offscreen targets take its samples.
    PresentLost();
    vl_window_width = vl_window_height = -1;
    vlWebTrackCanvasSize();
    if (fit && vl_window_width > 0 && vl_window_height > 0) {
        render_w = vl_window_width;
        render_h = vl_window_height;
    }
    screenframebuffer = PresentTarget(render_w, render_h, vl_window_width, vl_window_height);
    if (RebuildQuilloxGL(render_w, render_h) != 0) {
        broken = true;
        vlwPageContextFailed();
        return;
    }
    chooseColonyPath();
}

void feed(void *)
{
    if (running)
        SyncPlay();
}

}  // namespace

extern "C" {

// Width and height 0 x 0: the canvas's size. samples as VlStart has it.
// VL_STARTED, or what vlStart said.
EMSCRIPTEN_KEEPALIVE int vl_web_start(int width, int height, int fullscreen, int samples)
{
    if (running)
        return VL_STARTED;
    quillox_keep_images = true;
    vl_web_context_restored = restored;
    broken = false;
    fit = width <= 0 || height <= 0;
    VlStart start;
    start.program = "vesperlume";
    start.width = width;
    start.height = height;
    start.fullscreen = fullscreen;
    // Always through the presentation target: the canvas follows the page's size.
    start.present = true;
    start.samples = samples;
    start.music = true;
    const int started = vlStart(start);
    if (started != VL_STARTED)
        return started;
    render_w = vl_width;
    render_h = vl_height;
    chooseColonyPath();
    running = true;
    feed_timer = emscripten_set_interval(feed, kFeedIntervalMs, nullptr);
    // The first frame now, inside the gesture: its music starts the clock.
    frame();
    emscripten_set_main_loop(frame, 0, false);
    return VL_STARTED;
}

EMSCRIPTEN_KEEPALIVE void vl_web_stop()
{
    if (!running)
        return;
    running = false;
    emscripten_cancel_main_loop();
    emscripten_clear_interval(feed_timer);
    vlStop();
}

EMSCRIPTEN_KEEPALIVE int vl_web_running()
{
    return running;
}

// 1 while the context is lost, 2 when it came back and could not be used.
EMSCRIPTEN_KEEPALIVE int vl_web_context_state()
{
    return broken ? 2 : vlWebContextLost() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int vl_web_render_width()
{
    return render_w;
}

EMSCRIPTEN_KEEPALIVE int vl_web_render_height()
{
    return render_h;
}

// The picture clock now, the context time of its zero (-1 before the music
// started it) and the music's distance from the pictures (MusicDrift).
EMSCRIPTEN_KEEPALIVE double vl_web_clock()
{
    return getTimeInterval();
}

EMSCRIPTEN_KEEPALIVE double vl_web_clock_zero()
{
    return vlWebClockZero();
}

EMSCRIPTEN_KEEPALIVE double vl_web_music_drift()
{
    return MusicDrift();
}

// Draws instant t at the render size and returns its pixels, RGBA, bottom
// row first (the canvas itself is cleared once shown, so the test reads here).
EMSCRIPTEN_KEEPALIVE unsigned char *vl_web_snapshot(double t)
{
    static std::vector<unsigned char> pixels;
    if (!running || !drawable())
        return nullptr;
    pixels.assign((size_t)render_w * render_h * 4, 0);
    PlayQuillox(t);
    // A multisampled target is read through its resolved copy.
    glBindFramebuffer(GL_FRAMEBUFFER, PresentPicture());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, render_w, render_h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels.data();
}

// Draws instant t and waits for it: milliseconds, as the capture tool's
// benchmark times a frame (PlayQuillox and the GL's finish).
EMSCRIPTEN_KEEPALIVE double vl_web_time_frame(double t)
{
    if (!running || !drawable())
        return -1;
    unsigned char pixel[4];
    const double t0 = emscripten_get_now();
    PlayQuillox(t);
    glFinish();
    // WebGL's finish need not wait; reading a pixel does (of the resolved
    // picture when multisampled, as presenting it resolves it too).
    glBindFramebuffer(GL_FRAMEBUFFER, PresentPicture());
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return emscripten_get_now() - t0;
}

// Which way the colony is drawn (the field path where 1), for comparing the
// two on one context; the previous choice comes back.
EMSCRIPTEN_KEEPALIVE int vl_web_colony_field(int on)
{
    const int was = quillox_colony_splat ? 1 : 0;
    quillox_colony_splat = on != 0;
    return was;
}

}  // extern "C"

int main()
{
    vlwPageReady();
    return 0;
}
