// A GL 3.2 forward-compatible context on a small unmapped window of $DISPLAY,
// for the kit's GL tests; made once per process and kept until it ends. It does
// not go through the demo's window code on purpose.
#pragma once
#include "gl.h"
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>

// Suites that derive from this share one display, window and context through the static members,
// so GL state left by one test is still there for the next.
class KitGL : public ::testing::Test {
protected:
    static Display *dpy;
    static GLXContext ctx;
    static Window win;

    static void SetUpTestSuite()
    {
        // gtest runs this for each derived suite; a context made by an earlier one is reused.
        if (ctx)
            return;
        dpy = XOpenDisplay(nullptr);
        ASSERT_NE(dpy, nullptr) << "no X display; run under scripts/harness.sh";
        const int fbattr[] = {GLX_DRAWABLE_TYPE,
                              GLX_WINDOW_BIT,
                              GLX_RENDER_TYPE,
                              GLX_RGBA_BIT,
                              GLX_RED_SIZE,
                              8,
                              GLX_GREEN_SIZE,
                              8,
                              GLX_BLUE_SIZE,
                              8,
                              GLX_ALPHA_SIZE,
                              8,
                              GLX_DEPTH_SIZE,
                              24,
                              None};
        int n = 0;
        GLXFBConfig *cfgs = glXChooseFBConfig(dpy, DefaultScreen(dpy), fbattr, &n);
        ASSERT_TRUE(cfgs && n > 0);
        // The plain GLX creation calls cannot ask for a version, so the ARB entry point is looked
        // up at run time.
        auto create =
            (PFNGLXCREATECONTEXTATTRIBSARBPROC)glXGetProcAddressARB((const GLubyte *)"glXCreateContextAttribsARB");
        ASSERT_NE(create, nullptr);
        const int ctxattr[] = {
            GLX_CONTEXT_MAJOR_VERSION_ARB,          3,   GLX_CONTEXT_MINOR_VERSION_ARB, 2, GLX_CONTEXT_FLAGS_ARB,
            GLX_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB, None};
        ctx = create(dpy, cfgs[0], nullptr, True, ctxattr);
        ASSERT_NE(ctx, nullptr);
        XVisualInfo *vi = glXGetVisualFromFBConfig(dpy, cfgs[0]);
        ASSERT_NE(vi, nullptr);
        XSetWindowAttributes swa = {};
        // The window's visual may differ from the root's, and X then answers BadMatch to a
        // colormap inherited from the parent.
        swa.colormap = XCreateColormap(dpy, RootWindow(dpy, vi->screen), vi->visual, AllocNone);
        win = XCreateWindow(dpy, RootWindow(dpy, vi->screen), 0, 0, 64, 64, 0, vi->depth, InputOutput, vi->visual,
                            CWColormap, &swa);
        XFree(vi);
        XFree(cfgs);
        ASSERT_TRUE(glXMakeContextCurrent(dpy, win, win, ctx));
    }

    void SetUp() override
    {
        // A fatal failure here skips the test body, so no GL call runs without a context.
        ASSERT_NE(ctx, nullptr);
        // Each call returns and clears one error flag, hence the loop: an earlier test's errors
        // must not be blamed on this one.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
};

// Being inline, these may be defined in a header that several sources include, and all of them see
// the same context.
inline Display *KitGL::dpy = nullptr;
inline GLXContext KitGL::ctx = nullptr;
inline Window KitGL::win = 0;
