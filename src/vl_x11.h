// Window, OpenGL 3.2 forward-compatible context, fullscreen and screen mode.
#pragma once
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <GL/glx.h>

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

// What the last failed CreateScene could not do (null after a success); the
// caller prints it, CreateScene itself prints nothing.
extern const char *vl_scene_error;

// 0 when the window and a current context exist, -1 otherwise.
int CreateScene(int width, int height, int mode);
void RestoreScene();
void SetScreenSize(int width, int height, XVisualInfo *visual);
void HideCursor();
