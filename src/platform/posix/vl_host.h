// The desktop hosts behind vl_platform.h's window functions: X11 with GLX
// (vl_x11) and, where it is built, Wayland with EGL (src/platform/wayland).
// One is chosen before the window opens; CreateScene, RestoreScene and
// NameScene go to it, and the frame loop (vlRunFrames) runs over its hooks.
#pragma once
#include "vl_frameloop.h"
#include "vl_platform.h"

// What differs between the hosts: the window functions, and the frame loop's
// hooks (vl_frameloop.h; the rest of the loop is shared with every host).
struct VlHost {
    const char *name;     // "x11", "wayland": what --platform takes
    const char *display;  // the environment variable that names its server
    int (*createScene)(int width, int height, int mode);
    void (*restoreScene)();
    void (*nameScene)(const char *title, const char *res_name, const char *res_class);
    VlFrameHooks frame;
};

extern const VlHost vl_host_x11;
// The host vl_platform.h's window functions go to: X11 until set otherwise,
// before CreateScene.
extern const VlHost *vl_host;

// The X11 host's own window functions (vl_x11.cpp).
int X11CreateScene(int width, int height, int mode);
void X11RestoreScene();
void X11NameScene(const char *title, const char *res_name, const char *res_class);
