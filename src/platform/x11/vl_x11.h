// Window, OpenGL 3.2 forward-compatible context, fullscreen and screen mode.
//
// Fullscreen switches the screen mode only where that is a real switch: the
// screen lists the size, drives one monitor and is not XWayland (whose sizes
// are emulated). Everywhere else the window covers its monitor at the
// monitor's size and the picture is scaled onto it (vl_present).
#pragma once
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <GL/glx.h>

#include "vl_platform.h"

extern Display *vl_display;
extern Window vl_window;
extern GLXContext vl_context;
extern XEvent vl_event;
extern KeySym vl_ks;
extern char vl_isrunning;
extern int vl_screen_mode;
extern XRRScreenConfiguration *vl_screen_conf;
extern int vl_orig_size;
extern Rotation vl_rotation;
extern short vl_orig_rate;

// CreateScene, RestoreScene, vl_scene_error, vl_width, vl_height and the
// window's size (vl_window_width, vl_window_height, which follow
// ConfigureNotify through TrackWindowSize) are declared in vl_platform.h.
// 1 while the screen runs at a mode CreateScene switched to.
extern int vl_mode_switched;
// A point (root coordinates) on the monitor to use, such as the launcher's
// centre; -1 picks the primary monitor.
extern int vl_near_x, vl_near_y;
// The window manager's close request, as a WM_PROTOCOLS client message.
extern Atom vl_wm_delete_window;
// 1 while nobody can see the window (unmapped, iconic or fully covered):
// the frame loop then stops drawing and waits for events.
extern int vl_hidden;

// A monitor as RandR 1.2 gives it: the CRTC's place on the root window.
struct VlMonitor {
    int x, y, width, height;
};

void SetScreenSize(int width, int height, XVisualInfo *visual);
void HideCursor();

// The monitor holding (near_x, near_y), else the primary one, else the first
// lit one; the whole screen when RandR 1.2 is missing. count gets the number of
// lit monitors.
VlMonitor FindMonitor(Display *d, int near_x, int near_y, int *count);
// True on an XWayland server: its XRandR sizes are emulated, not modes.
bool IsXWayland(Display *d);
// Takes a ConfigureNotify into vl_window_width/height; true when the size changed.
bool TrackWindowSize(const XEvent &ev);
// True when ev is the window manager asking the window to close.
bool IsCloseRequest(const XEvent &ev);
// Takes map, unmap, visibility and WM_STATE events into vl_hidden; true when
// it changed. A fullscreen switch waits until the window shows (CreateScene
// waits up to 2 s for that, the events then come here); a window not shown
// within 2 s counts as hidden until it shows. Hidden, the screen saver may run, and once hidden for a second a
// switched screen gets the desktop's mode back (KeepScreenAwake sees to it);
// shown again, the saver is held off and the mode switched once more, as soon
// as no other demo holds the screen at a mode of its own (a screen change
// event is tried again here too).
bool TrackVisibility(const XEvent &ev);
// Returns when an event is queued or after timeout_ms, whichever is first.
void WaitForEvents(int timeout_ms);
// Once per pass of the frame loop: gives the desktop its mode back when the
// window has stayed hidden for a second; without the screen saver extension,
// resets the saver's timer, at most once a second, while the demo shows.
void KeepScreenAwake();
