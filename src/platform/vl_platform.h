// What a platform provides to the host code beside this file (start-up and
// teardown, the music) and to the programs on top of it. The desktop
// implements it with gettimeofday and ALSA (src/platform/posix) under X11 and
// GLX (src/platform/x11) or Wayland and EGL (src/platform/wayland); a browser build
// implements the same declarations over its canvas, WebGL2 and Web Audio.
//
// The demo itself (src/demo) sees none of this: the host starts the clock,
// reads it once per frame and hands the reading to PlayQuillox.
//
// Besides what is declared here a platform provides the sound device
// (vl_sound_device.h), the entry point, and the frame loop's hooks
// (vl_frameloop.h: its events, whether a frame is due, the wait, the buffer
// swap); the loop itself (PlayQuillox(getTimeInterval()), PresentFrame,
// SyncPlay) is shared.
#pragma once
#include "gl.h"

// ---- The clock ---------------------------------------------------------------

// Sets the clock's zero to now. vlStart calls it right after the resources
// are loaded, so loading time never counts against the timeline.
void startTime();
// Seconds since startTime, in double precision. The music reads it to stay
// with the pictures; a program that drives the pictures by its own clock
// defines its own getTimeInterval (Linux: the platform's is weak).
double getTimeInterval();

// ---- The window and its GL context -------------------------------------------

// 0 when the window and a current OpenGL 3.2 (WebGL2) context exist, -1
// otherwise. A width and height of 0 ask for the monitor's own size; mode 1
// asks for fullscreen.
int CreateScene(int width, int height, int mode);
// Closes the window and puts back whatever CreateScene changed (the screen mode).
void RestoreScene();
// The name the next CreateScene gives its window: the title, and the class a
// taskbar groups windows by (res_name, res_class). The demo's own is
// "Vesperlume" / "vesperlume" / "Vesperlume"; the tools on top of it name
// theirs, so a desktop can tell them apart.
void NameScene(const char *title, const char *res_name, const char *res_class);
// What the last failed CreateScene could not do (null after a success); the
// caller prints it, CreateScene itself prints nothing.
extern const char *vl_scene_error;
// The size the demo renders at: the size asked for, or the monitor's when
// CreateScene was asked for 0 x 0.
extern int vl_width, vl_height;
// The window's size now.
extern int vl_window_width, vl_window_height;

// ---- Putting the frame on the window -----------------------------------------

// Samples per pixel of the presentation target (0 or 1: none).
extern int vl_present_samples;
// The framebuffer the frame should be drawn into: 0 (the window) when the
// window is the picture's size and no samples are asked for, else a target of
// the picture's size. Sets the viewport to the picture's size.
GLuint PresentTarget(int picture_w, int picture_h, int window_w, int window_h);
// Puts the target onto the window when the last PresentTarget chose one.
void PresentFrame();
// Releases the target (while the context is still current).
void FreePresent();
