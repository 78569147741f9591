// The studio's text over the frame: the heads-up display (row, scene, times,
// frame costs) and the panel that keeps a failed shader's log or a refused
// asset file on screen. Glyphs come from an atlas made at build time
// (studio_make_atlas), monospaced; everything queued in a frame is drawn with
// one draw call, in window pixels from the top-left corner.
#pragma once

#include <string>
#include <vector>

#include "gl.h"

// Draw calls the demo's code has made so far (see drawcount.cpp).
extern long studio_draw_calls;

// 0 when the program and the atlas texture are made, -1 (log on stderr) otherwise.
int initHud();
void freeHud();

// Queues lines at (x, y) pixels from the top-left, in colour rgb, on a dark
// panel as wide as the longest line. Lines wider than the window are wrapped;
// lines below its bottom are dropped. Returns the height used in pixels.
int queueText(const std::vector<std::string> &lines, int x, int y, const float rgb[3], int width, int height);
// Draws everything queued (one draw call) and empties the queue. Puts back
// the GL state it changes.
void drawQueuedText(int width, int height);
int textLineHeight();

// The frame's cost as the GPU sees it: time elapsed and primitives made,
// through queries that are read back a few frames later, so asking never
// waits for the GPU. Place beginGpuFrame/endGpuFrame around the demo's frame.
struct GpuFrameStats {
    double gpu_ms = -1;  // -1 until a first result is in
    long long triangles = -1;
};
void beginGpuFrame();
void endGpuFrame();
// The latest results available without waiting.
GpuFrameStats latestGpuFrame();

// The lines of the heads-up display.
struct HudFigures {
    int row;  // timeline row, from 0 (shown from 1)
    const char *scene;
    double time, local;
    double speed;
    bool paused;
    int loop;  // -1: no loop
    double cpu_ms;
    double worst_ms = -1;  // the longest frame of the last second (RecentWorst); -1: none yet
    GpuFrameStats gpu;
    long draws;
};
std::vector<std::string> hudLines(const HudFigures &f);
