// The X11 host's hooks for the desktop frame loop (vl_host.h).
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
    "x11",      X11CreateScene, X11RestoreScene, X11NameScene, x11PumpEvents,
    x11Running, x11FrameDue,    WaitForEvents,   x11Swap,
};
