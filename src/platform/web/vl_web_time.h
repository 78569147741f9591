// The demo clock in the browser (startTime, getTimeInterval in
// vl_platform.h): the heard time of the audio context less the context time
// of the music's first frame; the wall clock where there is no audio clock.
#pragma once
#include "vl_platform.h"

// Called by the sound device when its first stream is scheduled to start at
// this context time: the pictures' zero from then on. Later calls are ignored.
void vlWebClockStartsAt(double context_time);
// The context time of picture time 0, or -1 while the clock is not bound to the audio.
double vlWebClockZero();
// True when the last reading came from the audio clock.
bool vlWebClockFollowsAudio();
// The context time the picture clock shows now (its zero plus the picture
// time): where the music must stand for the pictures, which hold while a
// stalled audio thread's heard time catches up. -1 while not bound.
double vlWebClockContextNow();

// The sound device's side of a resumed audio context: the context stood
// still while the pictures went on, and their zero moved by `by` seconds of
// context time; the queued music moves with it, so it is heard at the
// pictures' time from the first frame after the resume.
void vlWebSoundShift(double by);
