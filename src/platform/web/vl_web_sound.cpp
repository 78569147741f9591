// The sound device in the browser (vl_sound_device.h) over Web Audio
// (vl_web_audio.js): a queue of frames scheduled back to back on the
// audio context's clock, with the semantics the music module expects of a
// device. A stream starts with the first write after a prepare, a little
// ahead of the context's clock, and plays its frames contiguously from there;
// when the main thread fed nothing for longer than the queue lasts, the
// stream has run dry and reports -EPIPE until it is prepared again, as ALSA
// does after an underrun.
//
// The music writes small chunks, so its corrections are fine-grained; they
// are gathered here into larger buffers, one AudioBufferSourceNode each, and
// handed to the context once enough is gathered or the scheduled part runs
// short. Both count as queued.
//
// The first stream's start is the pictures' zero (vl_web_time.h): track frame
// 0 is heard exactly at picture time 0.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "vl_sound_device.h"
#include "vl_web_audio.h"
#include "vl_web_time.h"

namespace {

// The queue: long enough to carry the music across a hidden tab's throttled
// timer (once a second) and a busy main thread (a heavy scene's first frame
// on a software renderer takes a second on a loaded machine).
constexpr double kBufferSeconds = 2.5;
// Frames per write: the music module corrects by whole chunks, so this is its
// precision (11.6 ms at 44.1 kHz, within a frame at 60 Hz).
constexpr unsigned long kChunk = 512;
// Frames per scheduled buffer once the schedule is comfortably ahead.
constexpr long kBatch = 8192;
// Gathered frames are scheduled at once when less than this is scheduled ahead.
constexpr double kMinAhead = 0.4;
// A stream's first frame is scheduled this far ahead of the context's clock,
// so it is never scheduled in the past.
constexpr double kStartMargin = 0.05;

enum class State { Closed, Stopped, Prepared, Running, DryRun };
State state = State::Closed;
bool attempt_pending;
SoundDeviceAttempt attempt;
int rate, channels;
unsigned long buffer_frames;

double stream_start;                       // context time of the stream's first frame
double planned_start;                      // a prepared stream's start, once its delay was read (0: none)
long long written;                         // frames written since the prepare
long long scheduled;                       // of those, frames handed to the context
std::vector<std::vector<float>> gathered;  // per channel, written and not yet scheduled

double endOf(long long frames)
{
    return stream_start + (double)frames / rate;
}

void schedule()
{
    const long long n = written - scheduled;
    if (n <= 0)
        return;
    std::vector<float *> planes(channels);
    for (int c = 0; c < channels; c++)
        planes[c] = gathered[c].data();
    vlwAudioQueue(planes.data(), channels, (int)n, endOf(scheduled));
    scheduled = written;
    for (auto &g : gathered)
        g.clear();
}

void scheduleWhenDue()
{
    if (written - scheduled >= kBatch || endOf(scheduled) - vlwAudioTime() < kMinAhead)
        schedule();
}

// Where a stream that starts now has its first frame: on a whole sample of
// the context, so buffers meet without a fraction between them.
double startFromNow()
{
    const double ctx_rate = rate;
    return std::ceil((vlwAudioTime() + kStartMargin) * ctx_rate) / ctx_rate;
}

// A running stream whose last frame has been played.
bool ranDry()
{
    return state == State::Running && endOf(written) < vlwAudioTime();
}

}  // namespace

void vlWebSoundShift(double by)
{
    if (state != State::Running && state != State::DryRun)
        return;
    stream_start += by;
    vlwAudioShift(by);
}

void OpenSoundDevice(int track_rate, int track_channels)
{
    attempt = SoundDeviceAttempt{};
    attempt_pending = true;
    // Buffers are made at the track's rate whatever the context's own; the
    // context is asked for the track's rate so nothing is resampled per buffer.
    if (!vlwAudioOpen(track_rate, track_channels)) {
        attempt.err = -ENODEV;
        return;
    }
    rate = track_rate;
    channels = track_channels;
    buffer_frames = (unsigned long)std::lround(kBufferSeconds * rate);
    gathered.assign(channels, {});
    state = State::Prepared;
    written = scheduled = 0;
    planned_start = 0;
    attempt.opened = attempt.ready = true;
    attempt.rate = (unsigned int)rate;
    attempt.chunk = kChunk;
}

bool SoundDeviceOpening()
{
    return attempt_pending;
}

bool SoundDeviceOpened(double, SoundDeviceAttempt *result)
{
    if (!attempt_pending)
        return false;
    attempt_pending = false;
    *result = attempt;
    return true;
}

void AbandonSoundDevice()
{
    if (attempt_pending && attempt.ready)
        CloseSoundDevice();
    attempt_pending = false;
}

void CloseSoundDevice()
{
    if (state != State::Closed)
        vlwAudioClose();
    state = State::Closed;
}

// The error a call to play meets in the state the device is in, as ALSA
// says it (a queue that ran dry is an underrun), or 0.
static long stateError()
{
    if (state == State::Closed || state == State::Stopped)
        return -EBADFD;
    if (ranDry())
        state = State::DryRun;
    if (state == State::DryRun)
        return -EPIPE;
    return 0;
}

long SoundDeviceRoom()
{
    if (const long err = stateError())
        return err;
    if (state == State::Running)
        scheduleWhenDue();
    long long unplayed = written;
    if (state == State::Running) {
        const long long played = (long long)std::floor((vlwAudioTime() - stream_start) * rate);
        unplayed = written - std::clamp(played, 0LL, written);
    }
    return std::max(0L, (long)((long long)buffer_frames - unplayed));
}

long WriteSoundDevice(const void *frames, unsigned long count)
{
    if (const long err = stateError())
        return err;
    if (state == State::Prepared) {
        // The start the delay was read for, when it is still ahead: the
        // music placed its frames for it.
        stream_start = planned_start > vlwAudioTime() + kStartMargin / 2 ? planned_start : startFromNow();
        vlWebClockStartsAt(stream_start);
        state = State::Running;
    }
    const short *in = (const short *)frames;
    for (int c = 0; c < channels; c++) {
        auto &g = gathered[c];
        const size_t at = g.size();
        g.resize(at + count);
        for (unsigned long i = 0; i < count; i++)
            g[at + i] = in[i * channels + c] / 32768.0f;
    }
    written += (long long)count;
    scheduleWhenDue();
    return (long)count;
}

long long SoundDeviceQueued()
{
    // As ALSA's delay: how long until a frame written now is heard, counted
    // on the pictures' clock. The heard time itself wobbles when the audio
    // thread stalls (the pictures then hold until it has caught up); against
    // the pictures' clock the music stands where its frames are scheduled.
    const double shown = vlWebClockContextNow();
    switch (state) {
    case State::Prepared:
        // The stream starts with the next write, a little ahead.
        if (shown < 0)
            return written;
        planned_start = startFromNow();
        return written + std::max(0LL, (long long)std::llround((planned_start - shown) * rate));
    case State::Running:
    case State::DryRun:
        return std::max(0LL, (long long)std::llround((endOf(written) - shown) * rate));
    default:
        return -1;
    }
}

unsigned long SoundDeviceBuffer()
{
    return buffer_frames;
}

void DropSoundDevice()
{
    if (state == State::Closed)
        return;
    vlwAudioStopAll();
    for (auto &g : gathered)
        g.clear();
    written = scheduled = 0;
    planned_start = 0;
    state = State::Stopped;
}

int PrepareSoundDevice()
{
    if (state == State::Closed)
        return -EBADFD;
    if (state != State::Prepared)
        DropSoundDevice();
    state = State::Prepared;
    return 0;
}

int RestartSoundDevice(long err)
{
    return err == -EPIPE ? PrepareSoundDevice() : (int)err;
}

int RecoverSoundDevice(long err)
{
    return err == -EPIPE || err == -EBADFD ? PrepareSoundDevice() : (int)err;
}

const char *SoundDeviceError(long err)
{
    switch (-err) {
    case ENODEV:
        return "this browser has no Web Audio";
    case EPIPE:
        return "the queue ran dry";
    case EBADFD:
        return "the device is not prepared";
    default:
        return strerror((int)-err);
    }
}

const char *SoundDeviceTrouble()
{
    return "";
}

void ForgetSoundDeviceTrouble() {}
