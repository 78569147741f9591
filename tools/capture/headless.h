// Drawing without a display server: an OpenGL 3.2 context through EGL on
// Mesa's surfaceless platform, current on a pbuffer of the frame's size.
// The pbuffer is a window-system buffer to the driver, as a GLX window is,
// so the scenes drawn into framebuffer 0 come out as they do on a window.
#pragma once
#include "vl_host.h"

// The host without a window, for vlStart: CreateScene makes the context and
// the pbuffer of the size asked (there is no monitor: 0 x 0 is refused and
// fullscreen means nothing), RestoreScene frees them. Its frame hooks: no
// events, always running and due, the pbuffer's swap.
extern const VlHost vl_host_headless;
