// Putting the picture on a window of another size than the one it is drawn
// at (fullscreen without a mode switch, a window the user resized): the frame
// is drawn into a target of the picture's size and one linear blit per frame
// scales it onto the window, aspect kept, centred, black bars around. When the
// sizes match nothing of this runs: the frame goes to the window directly.
#pragma once
#include "vl_platform.h"

struct VlRect {
    int x, y, width, height;
    bool operator==(const VlRect &o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

// The largest rectangle of the picture's aspect inside the window, centred
// (GL window coordinates, origin bottom left).
VlRect fitPicture(int picture_w, int picture_h, int window_w, int window_h);

// PresentTarget, PresentFrame, FreePresent and vl_present_samples are declared
// in vl_platform.h. Here: with samples the target is used also when the sizes
// match, and PresentFrame resolves it into a single-sample copy of the same
// format, then copies (or scales) that onto the window. The window itself stays single-sample:
// a scaling blit cannot write into a multisampled window, and a window can be
// resized at any time. The target is made on first use, with colour and depth.

// The single-sample framebuffer that holds the frame just drawn (the target,
// or its samples resolved), for reading it back; 0 when the frame went to the
// window directly. Leaves it bound for reading.
GLuint PresentPicture();
// After the context was lost: the target's names are gone with it. The next
// PresentTarget makes a new one.
void PresentLost();
