// The Wayland host: an xdg-shell window with an EGL OpenGL 3.2
// forward-compatible core context (desktop GL, the same shaders as the X11
// build), its keyboard, its visibility and the screen saver.
//
// It mirrors the X11 host (x11/vl_x11.h) under names of its own, so that one
// program carries both and chooses at start-up; vl_host_wayland.cpp gives
// them to the desktop frame loop as its hooks (posix/vl_host.h):
//   WlCreateScene / WlRestoreScene   X11CreateScene / X11RestoreScene
//   WlPumpEvents                     the X11 host's event drain
//   WlFrameDue                       !vl_hidden
//   WlWaitForEvents                  WaitForEvents
//   WlSwap                           glXSwapBuffers
//   vl_wl_isrunning, vl_wl_hidden    vl_isrunning, vl_hidden
// (vl_wl_: libwayland keeps wl_ for itself.)
// The sizes it reports (vl_wl_width ...) are copied into vl_platform.h's
// vl_width ... there.
//
// Defaults and choices:
// - Fullscreen is xdg_toplevel.set_fullscreen on the first output. Wayland
//   has no mode switch: the picture keeps its chosen size and is scaled onto
//   the output with its aspect kept (PresentTarget / PresentFrame). A size of
//   0 x 0 ("desktop") is the output's size in device pixels.
// - Windowed, the window covers the chosen size in device pixels (a picture
//   drawn 1:1, as on X11); the compositor may resize it, the picture follows.
// - HiDPI: the buffer is always at device pixels. With wp_fractional_scale_v1
//   and wp_viewporter the preferred fractional scale is used, else the
//   integer wl_output scale through wl_surface.set_buffer_scale.
// - Decorations: server-side through zxdg_decoration_manager_v1 where the
//   compositor offers it; elsewhere (weston, GNOME) a windowed window gets a
//   client-side frame from libdecor (when built with it and its plugin is
//   installed), else none. Fullscreen has none either way.
// - Escape with any modifier and the compositor's close request end the
//   demo (vl_wl_isrunning = 0).
// - The pointer is hidden over the fullscreen window; over a window it is the
//   cursor theme's arrow (XCURSOR_THEME, XCURSOR_SIZE; wayland-cursor's own
//   where no theme is installed).
// - Hidden: a frame the compositor has not asked for within
//   kWlHiddenAfterMs is taken as a hidden or minimised window (vl_wl_hidden);
//   the loop then draws nothing and keeps the music fed until the compositor
//   asks again. The swap never blocks (swap interval 0): the loop is paced
//   by the frame callbacks instead.
// - Screen saver: zwp_idle_inhibit_manager_v1 where offered, else the
//   Inhibit call of org.freedesktop.ScreenSaver, else of
//   org.gnome.SessionManager, on the session bus (DBUS_SESSION_BUS_ADDRESS,
//   else $XDG_RUNTIME_DIR/bus); held while the window exists, hidden or not,
//   and released by WlRestoreScene.
#pragma once

// The window and its context; 0 when both exist and the context is current,
// -1 otherwise (vl_wl_scene_error says why; nothing is printed). width x height
// 0 x 0 asks for the output's size; fullscreen 1 for a fullscreen window.
int WlCreateScene(int width, int height, int fullscreen);
// Closes the window, releases the screen saver and the connection.
void WlRestoreScene();
// The title and app id the next WlCreateScene gives its window.
void WlNameScene(const char *title, const char *app_id);

// What WlPumpEvents saw.
enum { VL_WL_RESIZED = 1 };
// Reads and handles every event waiting, without blocking: keys, the close
// request, sizes and scales, frame callbacks. Returns VL_WL_RESIZED when the
// window's size in device pixels (vl_wl_window_width/height) changed.
int WlPumpEvents();
// True when the compositor wants the next frame (the last one's callback has
// come): draw, then WlSwap.
bool WlFrameDue();
// Returns when an event arrives or after timeout_ms, whichever is first.
void WlWaitForEvents(int timeout_ms);
// Asks for the next frame callback and puts the frame on the window.
void WlSwap();

// How long a frame callback may be missing before the window counts as hidden.
constexpr int kWlHiddenAfterMs = 500;

extern const char *vl_wl_scene_error;
// The size the demo renders at (the one asked for, or the output's).
extern int vl_wl_width, vl_wl_height;
// The window's buffer in device pixels.
extern int vl_wl_window_width, vl_wl_window_height;
// The scale from the window's logical size to its buffer (1, 2, 1.5 ...).
extern double vl_wl_scale;
// 0 once Escape or the close request has come.
extern char vl_wl_isrunning;
// 1 while the compositor asks for no frames (hidden, minimised).
extern int vl_wl_hidden;
// 1 while the window is fullscreen (as the compositor last configured it).
extern int vl_wl_fullscreen;
// How the screen saver is held off: "idle-inhibit", "org.freedesktop.ScreenSaver",
// "org.gnome.SessionManager" or "none".
extern const char *vl_wl_inhibitor;
