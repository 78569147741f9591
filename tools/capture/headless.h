// Drawing without a display server: an OpenGL 3.2 context through EGL on
// Mesa's surfaceless platform, current on a pbuffer of the frame's size.
// The pbuffer is a window-system buffer to the driver, as a GLX window is,
// so the scenes drawn into framebuffer 0 come out as they do on a window.
#pragma once
#include <string>

struct VlStart;

// Starts as vlStart does (locale, context, resources, the clock), with the
// pbuffer instead of a window; false with the reason in `why`.
bool startHeadless(const VlStart &start, std::string &why);
// Frees what startHeadless made.
void stopHeadless();
// Whether the tool runs headless (after a successful startHeadless).
bool headless();
// The buffer swap of a benchmark pass: the pbuffer's or nothing.
void swapHeadless();
