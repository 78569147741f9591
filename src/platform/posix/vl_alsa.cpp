// The sound device on Linux: ALSA's "default" PCM in blocking mode. Only
// opening it runs on a thread of its own, since a sound server may take long
// to answer, or never answer; everything else runs on the main loop's thread.
#include "vl_alsa.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

snd_pcm_t *vl_audio;

namespace {

// Half a second of device buffer (see configureDevice).
constexpr unsigned int kBufferMicroseconds = 500000;

// The ALSA library prints its own diagnostics on standard error, several per
// failure and per frame when a server has gone; the last one is kept instead,
// to give a reason in the music module's own line. Per thread: an attempt to
// open the device may speak at the same time as the main loop.
thread_local char alsa_said[200];

void alsaMessage(const char *, int, const char *, int err, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(alsa_said, sizeof alsa_said, fmt, ap);
    va_end(ap);
    if (err) {
        size_t n = strlen(alsa_said);
        snprintf(alsa_said + n, sizeof alsa_said - n, ": %s", snd_strerror(err));
    }
    // One line: the library's messages may end in a newline of their own.
    for (char *c = alsa_said; *c; c++)
        if (*c == '\n' || *c == '\r')
            *c = ' ';
    for (size_t n = strlen(alsa_said); n > 0 && alsa_said[n - 1] == ' ';)
        alsa_said[--n] = '\0';
}

// Sets the device up for a track of `rate` and `channels`; 0, or the ALSA
// error that made it unusable. Touches nothing but the device: it runs on the
// opening thread.
int configureDevice(snd_pcm_t *pcm, int rate, int channels, SoundDeviceAttempt &setup)
{
    snd_pcm_hw_params_t *hw;
    snd_pcm_hw_params_malloc(&hw);
    snd_pcm_hw_params_any(pcm, hw);
    snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
    snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16_LE);
    unsigned int took = (unsigned int)rate;
    snd_pcm_hw_params_set_rate_near(pcm, hw, &took, nullptr);
    setup.rate = took > 0 ? took : (unsigned int)rate;
    snd_pcm_hw_params_set_channels(pcm, hw, (unsigned int)channels);
    snd_pcm_uframes_t chunk = 128;
    snd_pcm_hw_params_get_period_size(hw, &chunk, nullptr);
    setup.chunk = chunk;
    // Left to itself the Pulse-backed "default" device picks its largest
    // buffer, about 24 s at 44100 Hz: the first SyncPlay then decodes and
    // queues all of that in one frame (seconds of stall, and the music starts
    // that much behind the pictures). Half a second still carries the sound
    // across several slow frames.
    unsigned int buffer_time = kBufferMicroseconds;
    snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &buffer_time, nullptr);

    int err = snd_pcm_hw_params(pcm, hw);
    snd_pcm_hw_params_free(hw);
    if (err < 0)
        return err;

    // The first SyncPlay queues whole chunks only while a whole chunk of room
    // is free, so it can queue at most buffer / chunk whole chunks. Start
    // exactly there: never out of reach (the device would never start), and
    // with the whole first fill queued, so a slow first frame cannot run the
    // device dry right after its start.
    snd_pcm_uframes_t buffer_frames = 0, period_frames = 0;
    snd_pcm_get_params(pcm, &buffer_frames, &period_frames);
    snd_pcm_uframes_t threshold = (snd_pcm_uframes_t)channels * chunk * 2;
    if (chunk > 0 && buffer_frames >= chunk)
        threshold = buffer_frames / chunk * chunk;

    snd_pcm_sw_params_t *sw;
    snd_pcm_sw_params_malloc(&sw);
    snd_pcm_sw_params_current(pcm, sw);
    snd_pcm_sw_params_set_start_threshold(pcm, sw, threshold);
    snd_pcm_sw_params_set_avail_min(pcm, sw, chunk);
    err = snd_pcm_sw_params(pcm, sw);
    if (err < 0)
        printf("software setting error:%s\n", snd_strerror(err));
    snd_pcm_sw_params_free(sw);

    return snd_pcm_prepare(pcm);
}

// One attempt, shared by the thread that makes it and the loop that waits for
// it. An attempt nobody waits for any more closes what it opened.
struct Opening {
    std::mutex lock;
    std::condition_variable finished;
    bool done = false, abandoned = false;
    snd_pcm_t *pcm = nullptr;
    SoundDeviceAttempt outcome;
};
std::shared_ptr<Opening> opening;

// The finished attempt, waiting for it at most `wait` seconds; null while it runs.
std::shared_ptr<Opening> finishedOpening(double wait)
{
    if (!opening)
        return nullptr;
    std::unique_lock<std::mutex> hold(opening->lock);
    if (!opening->finished.wait_for(hold, std::chrono::duration<double>(wait), [] { return opening->done; }))
        return nullptr;
    hold.unlock();
    return std::exchange(opening, nullptr);
}

}  // namespace

void OpenSoundDevice(int rate, int channels)
{
    auto attempt = std::make_shared<Opening>();
    auto work = [attempt, rate, channels] {
        snd_pcm_t *pcm = nullptr;
        SoundDeviceAttempt outcome;
        int err = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
        outcome.opened = err >= 0;
        if (outcome.opened) {
            err = configureDevice(pcm, rate, channels, outcome);
            if (err >= 0)
                snd_pcm_nonblock(pcm, 0);
        }
        if (err < 0 && pcm) {
            snd_pcm_close(pcm);
            pcm = nullptr;
        }
        outcome.err = err;
        outcome.ready = pcm != nullptr;
        std::lock_guard<std::mutex> hold(attempt->lock);
        if (attempt->abandoned && pcm)
            snd_pcm_close(pcm);
        else
            attempt->pcm = pcm;
        attempt->outcome = outcome;
        attempt->done = true;
        attempt->finished.notify_all();
    };
    try {
        std::thread(work).detach();
    } catch (const std::system_error &) {
        // No thread to be had (a process limit): this attempt failed, the next may not.
        attempt->done = true;
        attempt->outcome.err = -EAGAIN;
    }
    opening = attempt;
}

bool SoundDeviceOpening()
{
    return opening != nullptr;
}

bool SoundDeviceOpened(double wait, SoundDeviceAttempt *result)
{
    std::shared_ptr<Opening> done = finishedOpening(wait);
    if (!done)
        return false;
    *result = done->outcome;
    if (done->pcm)
        vl_audio = done->pcm;
    return true;
}

// Given a moment to finish, else left to close its device itself.
void AbandonSoundDevice()
{
    if (!opening)
        return;
    if (std::shared_ptr<Opening> done = finishedOpening(0.5)) {
        if (done->pcm)
            snd_pcm_close(done->pcm);
        return;
    }
    std::lock_guard<std::mutex> hold(opening->lock);
    if (opening->done && opening->pcm)
        snd_pcm_close(opening->pcm);  // it finished just now
    opening->abandoned = true;
    opening = nullptr;
}

void CloseSoundDevice()
{
    if (vl_audio) {
        snd_pcm_close(vl_audio);
        vl_audio = nullptr;
    }
}

long SoundDeviceRoom()
{
    return snd_pcm_avail_update(vl_audio);
}

long WriteSoundDevice(const void *frames, unsigned long count)
{
    return snd_pcm_writei(vl_audio, frames, count);
}

long long SoundDeviceQueued()
{
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(vl_audio, &delay) < 0)
        return -1;
    return delay < 0 ? 0 : delay;
}

unsigned long SoundDeviceBuffer()
{
    snd_pcm_uframes_t buffer = 0, period = 0;
    snd_pcm_get_params(vl_audio, &buffer, &period);
    return buffer;
}

void DropSoundDevice()
{
    snd_pcm_drop(vl_audio);
}

int PrepareSoundDevice()
{
    return snd_pcm_prepare(vl_audio);
}

int RestartSoundDevice(long err)
{
    return err == -EPIPE || err == -ESTRPIPE ? snd_pcm_prepare(vl_audio) : (int)err;
}

int RecoverSoundDevice(long err)
{
    // Not silent: ALSA may say what it did.
    int ret = snd_pcm_recover(vl_audio, (int)err, 0);
    if (ret < 0)
        ret = snd_pcm_prepare(vl_audio);
    return ret;
}

const char *SoundDeviceError(long err)
{
    return snd_strerror((int)err);
}

const char *SoundDeviceTrouble()
{
    return alsa_said;
}

void ForgetSoundDeviceTrouble()
{
    snd_lib_error_set_handler(alsaMessage);
    alsa_said[0] = '\0';
}
