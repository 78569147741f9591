// The window in the browser (CreateScene, RestoreScene in vl_platform.h):
// the page's canvas "#canvas" and its WebGL 2 context.
#pragma once
#include "vl_platform.h"

// Reads the canvas's drawing-buffer size into vl_window_width/height; true
// when it changed. The page sizes the canvas to its view and the screen's pixels.
bool vlWebTrackCanvasSize();

// A browser drops the context on a GPU reset, a driver update or when too
// many pages use WebGL. While lost (true here) nothing may draw; when it
// comes back the callback runs with it current again and every GL object to
// be made anew. Set the callback before the first CreateScene.
bool vlWebContextLost();
extern void (*vl_web_context_restored)();
