// The window in the browser (CreateScene, RestoreScene in vl_platform.h):
// the page's canvas "#canvas" and its WebGL 2 context.
#pragma once
#include "vl_platform.h"

// Reads the canvas's drawing-buffer size into vl_window_width/height; true
// when it changed. The page sizes the canvas to its view and the screen's pixels.
bool vlWebTrackCanvasSize();
