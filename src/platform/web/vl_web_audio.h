// Web Audio output for the browser build (vl_web_audio.js, linked with
// --js-library). The program decodes; these place the sound on the audio
// context's own clock, so what is heard at context time T is the frame
// queued for T, whatever the main thread does meanwhile.
#pragma once

extern "C" {

// Opens the audio context at the track's rate (the browser resamples to the
// device only at its output, never per queued buffer). Call it from inside a
// user gesture; returns 1, or 0 when the page has no Web Audio.
int vlwAudioOpen(int rate, int channels);

// The context's clock in seconds: the time of the next frame it renders.
double vlwAudioTime(void);

// The context time now coming out of the speakers: the output timestamp
// carried forward to this instant, or the clock less the reported latencies.
double vlwAudioHeardTime(void);

// Plays `frames` frames of planar float samples (one pointer per channel)
// starting exactly at context time `when`. The samples are copied.
void vlwAudioQueue(float **planes, int channels, int frames, double when);

// 1 while a context is open.
int vlwAudioIsOpen(void);

// 1 while the context's clock runs (not before its audio thread has started,
// nor while the browser holds it suspended).
int vlwAudioRunning(void);

// Moves everything queued by `by` seconds on the context's clock; what
// would then start in the past starts a little ahead, part way in.
void vlwAudioShift(double by);

// Stops everything queued; the context stays open.
void vlwAudioStopAll(void);

// Stops everything queued and closes the context.
void vlwAudioClose(void);
}
