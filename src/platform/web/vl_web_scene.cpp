// The window in the browser: the page's canvas with a WebGL 2 context. The
// canvas covers the page's view (or the screen, in fullscreen, which the page
// asks for through the Fullscreen API inside the click that starts the demo);
// the demo renders at the chosen size and vl_present scales the picture onto
// the canvas with its aspect kept. A browser cannot switch screen modes.
#include "vl_web_scene.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include "vl_present.h"

extern "C" {
// vl_web_gl.js: makes the context take the desktop GL calls the demo makes;
// after a restore, takes up the extensions again.
void vlwPatchGL(void);
void vlwContextRestored(void);
}

void (*vl_web_context_restored)();

const char *vl_scene_error;
int vl_width, vl_height;
int vl_window_width, vl_window_height;

namespace {
EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context;
constexpr const char *kCanvas = "#canvas";
bool lost;

// Returning true stops the browser's default, which is never to give the context back.
EM_BOOL contextLost(int, const void *, void *)
{
    lost = true;
    return EM_TRUE;
}

EM_BOOL contextRestored(int, const void *, void *)
{
    lost = false;
    emscripten_webgl_make_context_current(context);
    vlwContextRestored();
    if (vl_web_context_restored)
        vl_web_context_restored();
    return EM_TRUE;
}
}  // namespace

bool vlWebContextLost()
{
    return lost;
}

bool vlWebTrackCanvasSize()
{
    int w = 0, h = 0;
    emscripten_get_canvas_element_size(kCanvas, &w, &h);
    if (w == vl_window_width && h == vl_window_height)
        return false;
    vl_window_width = w;
    vl_window_height = h;
    return true;
}

int CreateScene(int width, int height, int)
{
    vl_scene_error = nullptr;
    if (!context) {
        EmscriptenWebGLContextAttributes attrs;
        emscripten_webgl_init_context_attributes(&attrs);
        attrs.majorVersion = 2;
        attrs.minorVersion = 0;
        attrs.alpha = EM_FALSE;
        attrs.depth = EM_TRUE;
        attrs.stencil = EM_FALSE;
        // The demo chooses its own samples (vl_present); the canvas has none.
        attrs.antialias = EM_FALSE;
        attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
        context = emscripten_webgl_create_context(kCanvas, &attrs);
        if (context <= 0) {
            context = 0;
            vl_scene_error = "this browser gives no WebGL 2 context";
            return -1;
        }
        emscripten_set_webglcontextlost_callback(kCanvas, nullptr, EM_FALSE, contextLost);
        emscripten_set_webglcontextrestored_callback(kCanvas, nullptr, EM_FALSE, contextRestored);
    }
    if (lost) {
        vl_scene_error = "the browser has taken the WebGL context away and not given it back yet";
        return -1;
    }
    emscripten_webgl_make_context_current(context);
    vlwPatchGL();
    vl_window_width = vl_window_height = -1;
    vlWebTrackCanvasSize();
    // 0 x 0 ("fit the window"): the canvas's own size.
    vl_width = width > 0 ? width : vl_window_width;
    vl_height = height > 0 ? height : vl_window_height;
    return 0;
}

// The canvas is part of the page, and the page carries the demo's name.
void NameScene(const char *, const char *, const char *) {}

void RestoreScene()
{
    // The context stays for the next start; the page hides the canvas.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}
