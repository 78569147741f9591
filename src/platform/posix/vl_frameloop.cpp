// The frame loop every desktop host runs (vl_host.h).
#include "quillox.h"
#include "vl_frametimes.h"
#include "vl_host.h"
#include "vl_music.h"
#include "vl_present.h"

void vlRunFrames(int picture_w, int picture_h, const volatile sig_atomic_t *quit, VlFrameLog *log)
{
    const VlHost &h = *vl_host;
    while (h.running() && !*quit) {
        if (h.pumpEvents())
            screenframebuffer = PresentTarget(picture_w, picture_h, vl_window_width, vl_window_height);
        if (!h.frameDue()) {
            // The frame that Escape leaves to be drawn is drawn only when due.
            if (!h.running())
                break;
            SyncPlay();
            h.waitForEvents(20);
            continue;
        }
        const double t = getTimeInterval();
        PlayQuillox(t);
        PresentFrame();
        SyncPlay();
        h.swap(t);
        if (log)
            log->swapped(t);
    }
}
