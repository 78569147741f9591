// The X11 host's hooks for the frame loop (vl_frameloop.h, vl_host.h).
#include <X11/keysym.h>

#include "vl_host.h"
#include "vl_x11.h"

namespace {

bool x11PumpEvents()
{
    bool resized = false;
    while (XPending(vl_display) > 0) {
        XNextEvent(vl_display, &vl_event);
        TrackVisibility(vl_event);
        // An exposed window is drawn before the rest of the queue is read.
        if (vl_event.type == Expose)
            break;
        if (vl_event.type == KeyPress) {
            // Index 0 ignores the modifiers: Shift+Escape ends the demo too.
            vl_ks = XLookupKeysym(&vl_event.xkey, 0);
            if (vl_ks == XK_Escape)
                vl_isrunning = 0;
        } else if (IsCloseRequest(vl_event)) {
            vl_isrunning = 0;
        } else if (TrackWindowSize(vl_event)) {
            resized = true;
        }
    }
    KeepScreenAwake();
    return resized;
}

bool x11Running()
{
    return vl_isrunning;
}

bool x11FrameDue()
{
    return !vl_hidden;
}

void x11Swap(double)
{
    glXSwapBuffers(vl_display, vl_window);
}

}  // namespace

const VlHost vl_host_x11 = {
    .name = "x11",
    .display = "DISPLAY",
    .createScene = X11CreateScene,
    .restoreScene = X11RestoreScene,
    .nameScene = X11NameScene,
    .frame = {.pumpEvents = x11PumpEvents,
              .running = x11Running,
              .frameDue = x11FrameDue,
              .waitForEvents = WaitForEvents,
              .swap = x11Swap},
};
