// The frame loop, once for every host: the events, the frame at the clock's
// reading, its presentation, the sound, the swap; and while no frame is due
// (hidden, minimised, the browser's context lost) nothing drawn, but the
// clock runs on and the music is kept fed. A host gives only what differs in
// a VlFrameHooks record. vlFrameStep is one pass, for a host that cannot block
// (the browser's animation frame); vlRunFrames loops over it.
#pragma once
#include <csignal>

struct VlFrameLog;

struct VlFrameHooks {
    // Handles every event waiting, without blocking; true when the window's
    // size (vl_window_width/height, already updated) changed.
    bool (*pumpEvents)() = nullptr;
    // False once Escape or the close request has come.
    bool (*running)() = nullptr;
    // True when a frame is to be drawn now: the window can be seen and, where
    // the compositor paces the frames, it has asked for this one.
    bool (*frameDue)() = nullptr;
    // Returns when an event arrives or after timeout_ms (vlRunFrames only).
    void (*waitForEvents)(int timeout_ms) = nullptr;
    // Puts the frame drawn for demo time t on the window; null where the
    // host shows it by itself (the browser, once the callback returns).
    void (*swap)(double t) = nullptr;

    // Optional, null for the default.
    // After a change of the window's size: by default the picture is
    // re-targeted onto the new size (PresentTarget), scaled, aspect kept.
    void (*resized)() = nullptr;
    // Told each pass's clock reading, due or not (the browser's frame log).
    void (*clockRead)(double t) = nullptr;
    // Just before and just after the frame is drawn and presented: the
    // studio's GPU timer and its overlays drawn over the picture.
    void (*beforeFrame)(double t) = nullptr;
    void (*afterFrame)(double t) = nullptr;
    // Feeds the sound device; by default SyncPlay.
    void (*sound)() = nullptr;
};

enum VlStepResult { VL_STEP_DREW, VL_STEP_IDLE, VL_STEP_ENDED };

// The instant's picture: the scenes at t, put onto the window (PlayQuillox,
// PresentFrame). The capture tool draws its instants through it too.
void vlDrawFrame(double t);

// One pass. The picture of picture_w x picture_h is re-targeted when the
// window's size changes. VL_STEP_DREW: a frame drawn and swapped (its time in
// *drawn when given); VL_STEP_IDLE: none was due, the sound fed, the caller
// waits or returns; VL_STEP_ENDED: none was due and the host no longer runs
// (the frame that Escape leaves to be drawn is drawn only when due).
VlStepResult vlFrameStep(const VlFrameHooks &hooks, int picture_w, int picture_h, double *drawn = nullptr);

// Passes until the host stops running or *quit becomes non-zero (quit may be
// null). While no frame is due it waits 20 ms a pass: the music is fed 50
// times a second (the device holds 0.5 s). Each swap is written to log when
// one is given.
void vlRunFrames(const VlFrameHooks &hooks, int picture_w, int picture_h, const volatile sig_atomic_t *quit,
                 VlFrameLog *log);
