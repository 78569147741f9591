// The demo's start and stop, shared by the entry point, the capture tool and
// the robustness programs, so the order stays the same in all of them:
// locale, window, presentation target, resources, the clock, music; and at
// the end music, resources, presentation target, window. What differs stays
// with the caller: main's launcher, signals and loop, the capture tool's clock.
#pragma once

struct VlStart {
    // Names the program in the message when no window opens, and its window
    // (title and class; see vlStart).
    const char *program = "vesperlume";
    int width = 0, height = 0;  // the window; 0 x 0 with fullscreen: the monitor's size
    int fullscreen = 0;
    // The size the frames are drawn at; 0: the window's size as CreateScene made it.
    int render_width = 0, render_height = 0;
    bool present = false;  // draw into the scaling presentation target when the window's size differs
    bool music = false;    // open the sound device and the track
    // Samples per pixel of the drawn frame: 0 none, -1 four where the GL
    // renderer is not a software one (there they cost more than a frame has).
    int samples = 0;
    // Draw every scene once before the clock starts (see quillox_warm.h);
    // off only for a comparison of the frames with and without it.
    bool warm = true;
};

enum { VL_STARTED = 0, VL_NO_WINDOW = -1, VL_ASSET_REFUSED = 1 };

// VL_STARTED when everything is up and the clock runs; VL_NO_WINDOW (the
// message printed, nothing loaded) or VL_ASSET_REFUSED (the file named,
// everything made so far taken down again, the screen mode restored).
int vlStart(const VlStart &start);
// How many instants the last vlStart's warm-up drew (0 without one).
extern int vl_warm_instants;
// Tears down what vlStart made, in the mirrored order.
void vlStop();
