// The demo clock in the browser: the audio clock leads.
//
// The pictures are drawn for the instant the listener now hears: the audio
// context's output time (vlwAudioHeardTime) less the context time at which
// the music's first frame was scheduled. Web Audio plays what is scheduled on
// its own thread, so a hidden tab, a main-thread stall or a slow frame never
// moves the music; the pictures jump to wherever the music stands.
//
// Until the sound device starts its first stream (vlWebClockStartsAt), and
// while the audio clock stands still (no Web Audio, a context the browser
// suspended), the clock follows the wall clock from where it was. The clock
// never goes back: when the audio clock reads less than the last reading, the
// picture holds until the music catches up (the first fraction of a second:
// the music's first frame is scheduled a little ahead). After a suspension
// the audio clock is taken up again at the picture's time, and the queued
// music is moved there with it (vlWebSoundShift).
#include "vl_web_time.h"

#include <emscripten/emscripten.h>

#include <algorithm>

#include "vl_web_audio.h"

namespace {

double zero_ctx;   // context time of picture time 0
bool bound;        // zero_ctx is set: the audio clock leads
bool following;    // the last reading came from the audio clock
double last;       // the last reading
double last_wall;  // the wall clock at the last reading, in seconds
// An audio reading this far behind the last one after a stretch on the wall
// clock is a resumed context, not the start's hold.
constexpr double kResumeGap = 0.1;
bool resumed_once;  // the audio clock has led before

double wallSeconds()
{
    return emscripten_get_now() / 1000.0;
}

}  // namespace

void startTime()
{
    bound = following = resumed_once = false;
    zero_ctx = 0;
    last = 0;
    last_wall = wallSeconds();
}

void vlWebClockStartsAt(double context_time)
{
    if (bound)
        return;
    zero_ctx = context_time;
    bound = true;
}

double vlWebClockZero()
{
    return bound ? zero_ctx : -1;
}

bool vlWebClockFollowsAudio()
{
    return following;
}

double getTimeInterval()
{
    const double wall = wallSeconds();
    double t;
    if (bound && vlwAudioRunning()) {
        double audio = vlwAudioHeardTime() - zero_ctx;
        if (!following && resumed_once && audio < last - kResumeGap) {
            // The context stood still meanwhile: take it up at the picture's
            // time, the queued music with it.
            const double by = audio - last;
            zero_ctx += by;
            audio = last;
            vlWebSoundShift(by);
        }
        t = std::max(audio, last);
        following = resumed_once = true;
    } else {
        t = last + std::max(0.0, wall - last_wall);
        following = false;
    }
    last = t;
    last_wall = wall;
    return t;
}

double vlWebClockContextNow()
{
    return bound ? zero_ctx + getTimeInterval() : -1;
}
