/*
 * Draws with no display server by opening libEGL at run time, picking a framebuffer configuration
 * by GLX's ranking and making an OpenGL context current on a pbuffer. Callers reach it through the
 * vl_host_headless table, whose createScene must succeed before swap is used. The EGL handles live
 * in file-level variables that are filled in order: display, context, surface. A step that fails
 * goes through one function, which records the message and takes down whatever exists by then.
 */
#include "headless.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "vl_platform.h"

namespace {

// libEGL is loaded when the tool first needs it, so that the tool starts on a
// desktop that has libGL but no libEGL (the portable archive needs no more).
#define VL_EGL_FUNCTIONS(X)    \
    X(eglBindAPI)              \
    X(eglChooseConfig)         \
    X(eglCreateContext)        \
    X(eglCreatePbufferSurface) \
    X(eglDestroyContext)       \
    X(eglDestroySurface)       \
    X(eglGetConfigAttrib)      \
    X(eglGetError)             \
    X(eglGetProcAddress)       \
    X(eglInitialize)           \
    X(eglMakeCurrent)          \
    X(eglQueryString)          \
    X(eglSwapBuffers)          \
    X(eglTerminate)

// Each listed function gets a null pointer typed from its EGL header declaration, so nothing links
// against libEGL. A name added to the list is declared, loaded and checked with no other change.
#define VL_EGL_POINTER(name) decltype(&::name) p_##name = nullptr;
VL_EGL_FUNCTIONS(VL_EGL_POINTER)
#undef VL_EGL_POINTER

bool loadEGL()
{
    // Stays open once loaded: headlessRestoreScene drops the display but not the library, so a
    // second scene reuses the pointers.
    static void *lib = nullptr;
    if (lib)
        return true;
    lib = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return false;
#define VL_EGL_LOAD(name) p_##name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name));
    VL_EGL_FUNCTIONS(VL_EGL_LOAD)
#undef VL_EGL_LOAD
#define VL_EGL_CHECK(name) &&p_##name
    if (true VL_EGL_FUNCTIONS(VL_EGL_CHECK))
        return true;
#undef VL_EGL_CHECK
    // One missing function is enough to get here, as the check expands to true && p_eglBindAPI &&
    // and so on. Clearing lib makes the next call try again instead of reporting success with null
    // pointers.
    dlclose(lib);
    lib = nullptr;
    return false;
}

// The EGL_NO_ values mark what has not been made yet; teardown relies on them to free a half-built
// scene.
EGLDisplay display = EGL_NO_DISPLAY;
EGLContext context = EGL_NO_CONTEXT;
EGLSurface surface = EGL_NO_SURFACE;

// What CreateScene could not do, for vlStart to print.
char scene_error[192];

// Also runs from fail, at whatever stage creation stopped. If libEGL did not load, display is
// still EGL_NO_DISPLAY, so no null function pointer is called.
void headlessRestoreScene()
{
    if (display != EGL_NO_DISPLAY) {
        // The context is released first, because EGL puts off destroying a surface or context
        // while it is current. The display goes last, since the other two belong to it.
        p_eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (surface != EGL_NO_SURFACE)
            p_eglDestroySurface(display, surface);
        if (context != EGL_NO_CONTEXT)
            p_eglDestroyContext(display, context);
        p_eglTerminate(display);
    }
    display = EGL_NO_DISPLAY;
    context = EGL_NO_CONTEXT;
    surface = EGL_NO_SURFACE;
}

// Pass false for egl_error when the cause is not an EGL call, and above all when the library is
// not loaded, as p_eglGetError is null then. The message is built before the teardown, whose own
// EGL calls would replace the error code.
int fail(const char *what, bool egl_error = true)
{
    if (egl_error)
        snprintf(scene_error, sizeof scene_error, "cannot draw without a display: %s (EGL error 0x%04x)", what,
                 (unsigned)p_eglGetError());
    else
        snprintf(scene_error, sizeof scene_error, "cannot draw without a display: %s", what);
    vl_scene_error = scene_error;
    headlessRestoreScene();
    return -1;
}

// A pbuffer of width x height; there is no monitor, so no size of its own
// (0 x 0) and no fullscreen either: mode is not looked at.
int headlessCreateScene(int width, int height, int)
{
    if (!loadEGL())
        return fail("no libEGL.so.1 (install libegl1 and libegl-mesa0)", false);
    if (width <= 0 || height <= 0)
        return fail("no size for the pbuffer", false);
    // Asked of EGL_NO_DISPLAY, this gives the client extensions, which can be read before a
    // display exists; the result is null where EGL does not support that query.
    const char *extensions = p_eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!extensions || !strstr(extensions, "EGL_MESA_platform_surfaceless"))
        return fail("EGL has no surfaceless platform (Mesa's libegl-mesa0 provides it)");
    auto getPlatformDisplay = (PFNEGLGETPLATFORMDISPLAYEXTPROC)p_eglGetProcAddress("eglGetPlatformDisplayEXT");
    if (!getPlatformDisplay)
        return fail("no eglGetPlatformDisplayEXT");
    display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !p_eglInitialize(display, &major, &minor))
        return fail("the surfaceless display does not initialise");
    // EGL's current API starts as OpenGL ES, and eglCreateContext makes a context of the current
    // API, so this has to come first.
    if (!p_eglBindAPI(EGL_OPENGL_API))
        return fail("no desktop OpenGL through EGL");
    // The sizes the demo's GLX window asks for: any colour of 4 bits and up,
    // a depth buffer of 12 and up. GLX ranks the deepest depth buffer first
    // and EGL the shallowest; the frames are to be the window's, so the
    // choice is GLX's: 8 bits a channel, the deepest depth, the least stencil.
    const EGLint config_attribs[] = {EGL_SURFACE_TYPE,
                                     EGL_PBUFFER_BIT,
                                     EGL_RENDERABLE_TYPE,
                                     EGL_OPENGL_BIT,
                                     EGL_RED_SIZE,
                                     4,
                                     EGL_GREEN_SIZE,
                                     4,
                                     EGL_BLUE_SIZE,
                                     4,
                                     EGL_ALPHA_SIZE,
                                     4,
                                     EGL_DEPTH_SIZE,
                                     12,
                                     EGL_NONE};
    EGLConfig configs[256];
    EGLint count = 0;
    if (!p_eglChooseConfig(display, config_attribs, configs, 256, &count) || count < 1)
        return fail("no configuration with a depth buffer for pbuffers");
    // The fallback when no configuration passes the 8-bit test below.
    EGLConfig config = configs[0];
    EGLint best_depth = -1, best_stencil = 0;
    for (EGLint i = 0; i < count; i++) {
        EGLint r = 0, g = 0, b = 0, a = 0, depth = 0, stencil = 0, samples = 0;
        p_eglGetConfigAttrib(display, configs[i], EGL_RED_SIZE, &r);
        p_eglGetConfigAttrib(display, configs[i], EGL_GREEN_SIZE, &g);
        p_eglGetConfigAttrib(display, configs[i], EGL_BLUE_SIZE, &b);
        p_eglGetConfigAttrib(display, configs[i], EGL_ALPHA_SIZE, &a);
        p_eglGetConfigAttrib(display, configs[i], EGL_DEPTH_SIZE, &depth);
        p_eglGetConfigAttrib(display, configs[i], EGL_STENCIL_SIZE, &stencil);
        p_eglGetConfigAttrib(display, configs[i], EGL_SAMPLES, &samples);
        // The sizes given to eglChooseConfig are minimums, so deeper colour can come back too and
        // exactly 8 must be tested here.
        if (r != 8 || g != 8 || b != 8 || a != 8 || samples > 1)
            continue;
        // With depth/stencil pairs 24/8, 24/0 and 16/0 in turn, the first beats the starting -1,
        // the second wins on stencil and the third loses on depth. A full tie keeps the earlier
        // one.
        if (depth > best_depth || (depth == best_depth && stencil < best_stencil)) {
            best_depth = depth;
            best_stencil = stencil;
            config = configs[i];
        }
    }
    const EGLint context_attribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                      3,
                                      EGL_CONTEXT_MINOR_VERSION,
                                      2,
                                      EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                      EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                      EGL_CONTEXT_OPENGL_FORWARD_COMPATIBLE,
                                      EGL_TRUE,
                                      EGL_NONE};
    context = p_eglCreateContext(display, config, EGL_NO_CONTEXT, context_attribs);
    if (context == EGL_NO_CONTEXT)
        return fail("no OpenGL 3.2 context");
    const EGLint surface_attribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    // Made from the same configuration as the context, since eglMakeCurrent needs the two to be
    // compatible.
    surface = p_eglCreatePbufferSurface(display, config, surface_attribs);
    if (surface == EGL_NO_SURFACE)
        return fail("no pbuffer of that size");
    if (!p_eglMakeCurrent(display, surface, surface, context))
        return fail("the context cannot be made current");
    // Clears the message of an earlier failed attempt; the sizes are published only once the
    // context is current.
    vl_scene_error = nullptr;
    vl_width = vl_window_width = width;
    vl_height = vl_window_height = height;
    return 0;
}

void headlessNameScene(const char *, const char *, const char *) {}

bool noEvents()
{
    return false;
}

bool always()
{
    return true;
}

// Returns at once: a frame is always due, so there is nothing to sleep for.
void noWait(int) {}

void headlessSwap(double)
{
    p_eglSwapBuffers(display, surface);
}

}  // namespace

const VlHost vl_host_headless = {
    .name = "headless",
    .display = nullptr,  // needs no server
    .createScene = headlessCreateScene,
    .restoreScene = headlessRestoreScene,
    .nameScene = headlessNameScene,
    .frame =
        {.pumpEvents = noEvents, .running = always, .frameDue = always, .waitForEvents = noWait, .swap = headlessSwap},
};
