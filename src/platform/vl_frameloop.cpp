/*
 * Runs a host's frame loop through its hooks: vlRunFrames repeats vlFrameStep, which handles
 * events, then reads the clock once and gives that single time to drawing, hooks and log.
 */
#include "vl_frameloop.h"

#include "quillox.h"
#include "vl_frametimes.h"
#include "vl_music.h"
#include "vl_present.h"

void vlDrawFrame(double t)
{
    PlayQuillox(t);
    PresentFrame();
}

VlStepResult vlFrameStep(const VlFrameHooks &h, int picture_w, int picture_h, double *drawn)
{
    if (h.pumpEvents()) {
        if (h.resized)
            h.resized();
        else
            screenframebuffer = PresentTarget(picture_w, picture_h, vl_window_width, vl_window_height);
    }
    const double t = getTimeInterval();
    if (h.clockRead)
        h.clockRead(t);
    if (!h.frameDue()) {
        if (!h.running())
            return VL_STEP_ENDED;
        h.sound ? h.sound() : SyncPlay();
        return VL_STEP_IDLE;
    }
    if (h.beforeFrame)
        h.beforeFrame(t);
    vlDrawFrame(t);
    if (h.afterFrame)
        h.afterFrame(t);
    // Fed before the swap, which may wait for the display and would otherwise hold the sound back.
    h.sound ? h.sound() : SyncPlay();
    if (h.swap)
        h.swap(t);
    if (drawn)
        *drawn = t;
    return VL_STEP_DREW;
}

void vlRunFrames(const VlFrameHooks &h, int picture_w, int picture_h, const volatile sig_atomic_t *quit,
                 VlFrameLog *log)
{
    // Tested only between passes: a quit set while drawing lets that frame be swapped and logged
    // first.
    while (h.running() && !(quit && *quit)) {
        double t = 0;
        const VlStepResult r = vlFrameStep(h, picture_w, picture_h, &t);
        if (r == VL_STEP_ENDED)
            break;
        if (r == VL_STEP_IDLE)
            h.waitForEvents(20);
        else if (log)
            log->swapped(t);
    }
}
