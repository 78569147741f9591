// The desktop hosts behind vl_platform.h's window functions: X11 with GLX
// (vl_x11) and, where it is built, Wayland with EGL (src/platform/wayland).
// One is chosen before the window opens; CreateScene, RestoreScene and
// NameScene go to it, and the frame loop runs over its hooks.
#pragma once
#include <csignal>

#include "vl_platform.h"

struct VlFrameLog;

// What differs between the hosts; the rest of the frame loop is shared.
struct VlHost {
    const char *name;  // "x11", "wayland"
    int (*createScene)(int width, int height, int mode);
    void (*restoreScene)();
    void (*nameScene)(const char *title, const char *res_name, const char *res_class);
    // Handles every event waiting, without blocking; true when the window's
    // size (vl_window_width/height, already updated) changed.
    bool (*pumpEvents)();
    // False once Escape or the close request has come.
    bool (*running)();
    // True when a frame is to be drawn now: the window can be seen and, where
    // the compositor paces the frames, it has asked for this one.
    bool (*frameDue)();
    // Returns when an event arrives or after timeout_ms.
    void (*waitForEvents)(int timeout_ms);
    // Puts the frame drawn for demo time t on the window.
    void (*swap)(double t);
};

extern const VlHost vl_host_x11;
// The host vl_platform.h's window functions go to: X11 until set otherwise,
// before CreateScene.
extern const VlHost *vl_host;

// The X11 host's own window functions (vl_x11.cpp).
int X11CreateScene(int width, int height, int mode);
void X11RestoreScene();
void X11NameScene(const char *title, const char *res_name, const char *res_class);

// The desktop frame loop, until the host's window is closed or *quit becomes
// non-zero: events (a new window size re-targets the picture of
// picture_w x picture_h), the frame at the clock's reading, the sound, the
// swap. While no frame is due (hidden, minimised) it draws nothing, but the
// clock runs on and the music is kept fed, 50 times a second (the device
// holds 0.5 s). Each swap is written to log when one is given.
void vlRunFrames(int picture_w, int picture_h, const volatile sig_atomic_t *quit, VlFrameLog *log);
