// Music streaming: Ogg Vorbis decoded with libvorbisfile, fed to the
// platform's sound device (vl_sound_device.h) once per frame from the main
// loop. No callback: the device's own buffer carries the sound between two
// frames. The device is opened without waiting for it, since a sound server
// may take long to answer, or never answer.
//
// The pictures never wait for the sound. The module keeps the music where the
// pictures' clock says it should be: a device that stalls (a suspended sink, a
// frame longer than the buffer) or that comes back after being lost has the
// decoder skip ahead (or pad with silence) to the right position. A device that
// is lost is closed, the demo runs silent, and the device is opened again, at
// most once a second and without waiting for it.
#include "vl_music.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "assetfile.h"
#include "vl_platform.h"
#include "vl_sound_device.h"

unsigned long vl_frames = 128;
OggVorbis_File vl_music;
FILE *vl_music_file;
char *vl_audio_buffer;
int vl_audio_buffer_size;

namespace {

// Drift that is left alone: the device's reported delay wobbles by a few
// milliseconds from frame to frame, and correcting that would cut the music
// into pieces. A stall moves the music by far more.
constexpr double kDriftTolerance = 0.04;
// The device's clock and the wall clock part slowly (the test sink by about
// 0.26 ms a second, 90 ms over the whole track). That wander is trimmed away
// by single frames (see trimTowards); a wander beyond this, which trimming
// cannot follow, is cut at once: a device that plays at another rate than the
// track's.
constexpr double kWanderTolerance = 0.2;
// Seconds between two trimming decisions: the queue plays out and the
// smoothed lag settles on the last trim meanwhile.
constexpr double kTrimSeconds = 2.0;
// A music ahead of the pictures by more than this is moved back by seeking
// rather than by writing silence.
constexpr double kMaxPad = 2.0;
// At most this is skipped on a seek for the time the refill takes; beyond,
// the refinement after it catches up.
constexpr double kSeekSpare = 0.1;
// Seconds between the starts of two attempts to open a lost device.
constexpr double kRetrySeconds = 1.0;
// How long the start waits for the device before the pictures start without
// it: a server that answers does so in milliseconds.
constexpr double kOpenWaitSeconds = 2.0;
// Seconds without trouble that end an episode: its messages may then be said again.
constexpr double kCalmSeconds = 1.0;

enum class Sound {
    Off,      // no playable file: silent for good
    Lost,     // a playable file but no device: silent, trying the device again
    Playing,  // device and decoder
};
Sound sound = Sound::Off;

std::string music_name;
// True once the decoder has reported the end: from then on only silence is written.
bool vl_music_ended;
// Whether vl_music holds an open decoder that ov_clear may release.
bool vl_music_open;
int track_rate, track_channels;  // of the first link; the device is set for these
// The rate the device took (the nearest it has; the program does not resample):
// the clock counts frames at this rate.
unsigned int device_rate = 44100;
int current_link;

// The pictures' clock (getTimeInterval) at which the track's first frame was,
// or would have been, heard. It is taken from the first seconds of playing:
// right after the first fill the device's reported queue is still rough, so
// the median of the readings after it settled says where the music stands.
bool anchored;
double music_zero;
double healthy_lag;  // the lag of the last healthy moments (see keepInStep)
constexpr double kWarmSeconds = 2.0;
// Readings before this are left out: the first half second after the start
// the reported queue still converges.
constexpr double kWarmIgnored = 0.5;
constexpr int kWarmSamples = 128;
bool warming;
double warm_from, warm_until;
double warm[kWarmSamples];
int warm_count;
long long track_next;         // track frame that the decoder gives next
long long pad;                // silent frames to write before decoding on
long long heard_before = -1;  // heard track frame at the previous check
double settle_until;          // a correction is in the queue until then
// After a correction the device restarts with a latency of its own that its
// first reports do not show yet: for a while the music is brought to within
// a chunk, where otherwise the tolerance would leave it.
double refine_until;
constexpr double kRefineSeconds = 2.5;
constexpr double kRefineAfterSettle = 1.0;
double next_attempt;  // when a lost device is tried again
// Frames still to trim from the music (negative: to add), one per chunk.
long long trim;
double next_trim;
// The start's lag is read again once the device has settled (0: done): the
// first seconds' readings, on which the music started, are rough by a few
// milliseconds on a busy machine, and trimming follows this reference closely.
double retake_at;
constexpr double kSettleSeconds = 3.0;

// Messages said in the current episode of trouble, each at most once.
bool said_update, said_recover, said_underrun;
double last_trouble = -1e300;
bool device_broken;  // set by PlayingMusic when even a prepare failed

double now()
{
    return getTimeInterval();
}

// ---- The music file ---------------------------------------------------------

// The decoder reads the file through this window: it ends after the last Ogg
// page, so whatever follows the music (gigabytes of zeros, say) is never
// searched through by the decoder's backward scan for the last page.
struct Window {
    FILE *f;
    long long end;
};
Window window;

size_t windowRead(void *ptr, size_t size, size_t nmemb, void *source)
{
    Window *w = (Window *)source;
    long long at = ftello(w->f);
    if (size == 0 || at < 0 || at >= w->end)
        return 0;
    long long room = (w->end - at) / (long long)size;
    if ((long long)nmemb > room)
        nmemb = (size_t)room;
    return fread(ptr, size, nmemb, w->f);
}

int windowSeek(void *source, ogg_int64_t offset, int whence)
{
    Window *w = (Window *)source;
    long long to = offset;
    if (whence == SEEK_CUR)
        to += ftello(w->f);
    else if (whence == SEEK_END)
        to += w->end;
    if (to < 0 || to > w->end)
        return -1;
    return fseeko(w->f, to, SEEK_SET);
}

long windowTell(void *source)
{
    return (long)ftello(((Window *)source)->f);
}

int windowClose(void *source)
{
    Window *w = (Window *)source;
    int r = fclose(w->f);
    w->f = nullptr;
    return r;
}

// Where the Ogg data ends: hops from page to page by the lengths in their
// headers, reading only the headers. A broken page is looked past within a
// small window; where no page follows, the data ends.
long long oggDataEnd(int fd, long long size)
{
    constexpr long long kSearch = 1 << 16;
    unsigned char h[27 + 255];
    long long pos = 0, end = 0;
    while (pos < size) {
        ssize_t n = pread(fd, h, sizeof h, pos);
        if (n >= 27 && memcmp(h, "OggS", 4) == 0 && h[4] == 0 && n >= 27 + h[26]) {
            long long body = 0;
            for (int i = 0; i < h[26]; i++)
                body += h[27 + i];
            long long next = pos + 27 + h[26] + body;
            if (next > size)
                break;  // a page cut by the end of the file
            pos = end = next;
            continue;
        }
        // Not a page here: look for the next one close by.
        std::string block(kSearch, '\0');
        ssize_t got = pread(fd, block.data(), block.size(), pos + 1);
        if (got <= 0)
            break;
        block.resize((size_t)got);
        size_t at = block.find("OggS");
        if (at == std::string::npos)
            break;
        pos += 1 + (long long)at;
    }
    return end;
}

// Opens the file for the decoder; false with a reason in why.
bool openTrack(const char *name, char *why, size_t whySize)
{
    long long size = 0;
    int fd = openRegularFile(name, -1, why, whySize, &size);
    if (fd < 0)
        return false;
    long long end = oggDataEnd(fd, size);
    vl_music_file = fdopen(fd, "rb");
    if (!vl_music_file) {
        snprintf(why, whySize, "cannot open: %s", strerror(errno));
        close(fd);
        return false;
    }
    if (end == 0) {
        snprintf(why, whySize, "not an Ogg Vorbis file");
        return false;
    }
    window = Window{vl_music_file, end};
    ov_callbacks callbacks = {windowRead, windowSeek, windowClose, windowTell};
    if (ov_open_callbacks(&window, &vl_music, nullptr, 0, callbacks) < 0) {
        // A failed open leaves the file to us.
        snprintf(why, whySize, "not an Ogg Vorbis file");
        return false;
    }
    vl_music_file = nullptr;  // the decoder owns it now
    vl_music_open = true;
    vorbis_info *info = ov_info(&vl_music, -1);
    track_rate = (int)info->rate;
    track_channels = info->channels;
    current_link = 0;
    return true;
}

// ---- The device -------------------------------------------------------------

// The device becomes the module's: its rate is the clock's, its chunk the feed's.
void adoptDevice(const SoundDeviceAttempt &setup)
{
    device_rate = setup.rate;
    vl_frames = setup.chunk;
    int size = track_channels * (int)vl_frames * 2;
    if (!vl_audio_buffer || size != vl_audio_buffer_size) {
        free(vl_audio_buffer);
        vl_audio_buffer = (char *)malloc(size);
    }
    vl_audio_buffer_size = size;
}

void sayNoSound(const char *reason)
{
    warning("vesperlume", 0, "no sound (%s); running silent", reason);
}

// ---- The clock --------------------------------------------------------------

// The queue of the device in frames, or -1 when it cannot tell.
long long queued()
{
    return SoundDeviceQueued();
}

// A queue reading counts only with the clock read right beside it: on a busy
// machine the process may lose the processor for milliseconds between the two,
// and a reading from then would place the music early by that much. The
// trimming follows its readings to a fraction of a chunk, so such readings
// (longer than this) are taken again.
constexpr double kReadingSlack = 0.0005;
constexpr int kReadingTries = 4;

// The queue in frames and the clock at that instant; false when the device
// cannot tell or no reading came out clean.
bool queueReading(long long &delay, double &at)
{
    for (int i = 0; i < kReadingTries; i++) {
        const double before = now();
        delay = queued();
        const double after = now();
        if (delay < 0)
            return false;
        if (after - before <= kReadingSlack) {
            at = 0.5 * (before + after);
            return true;
        }
    }
    return false;
}

// Moves the decoder so that the next frame it gives is `frame` of the track.
void seekTrack(long long frame)
{
    trim = 0;
    next_trim = now() + kTrimSeconds;
    if (frame < 0)
        frame = 0;
    ogg_int64_t total = ov_pcm_total(&vl_music, -1);
    if (total >= 0 && frame >= total) {
        vl_music_ended = true;
        track_next = total;
        return;
    }
    if (ov_pcm_seek(&vl_music, frame) == 0) {
        track_next = frame;
        vl_music_ended = false;
    }
}

// The track frame heard at picture time t when the music lags the pictures by `lag` seconds.
long long frameFor(double t, double lag)
{
    return (long long)llround((t - lag) * device_rate);
}

// A device clock a little off the pictures' one (a few hundred parts per
// million is common) carries the music away from them by tens of
// milliseconds over the track. Once the smoothed lag has moved by half a
// chunk from the start's, that much is trimmed: one frame per chunk skipped
// or repeated, each blended with its neighbour, which no ear catches where a
// cut of the whole amount would be heard.
void trimTowards(double t)
{
    if (retake_at > 0) {
        if (t >= retake_at) {
            music_zero = healthy_lag;
            retake_at = 0;
            next_trim = t + kTrimSeconds;
        }
        return;
    }
    if (trim != 0 || t < next_trim)
        return;
    next_trim = t + kTrimSeconds;
    const double off = (healthy_lag - music_zero) * device_rate;  // positive: the music is heard late
    if (std::fabs(off) >= vl_frames / 2.0)
        trim = llround(off);
}

// Puts the music back in step with the pictures. Two references: the lag of
// the last healthy moments, which a stall, an underrun or a reopen breaks
// (the music then returns to it, so it is heard where it would have been
// without the stall), and the lag at the start, from which the device's own
// clock may wander slowly (the music returns to it when it wandered further
// than a viewer would accept). Behind, the decoder skips ahead; ahead, it
// writes silence (or seeks back); a jump larger than the device's queue drops
// the queue, so the correction is heard at once.
void keepInStep(double t)
{
    if (!anchored || vl_music_ended || t < settle_until)
        return;
    long long delay;
    double at;
    if (!queueReading(delay, at))
        return;
    long long heard = track_next - delay;
    // A device that does not play (a suspended sink) is left alone until it moves again.
    bool moving = heard != heard_before;
    heard_before = heard;
    if (!moving)
        return;
    const double lag = at - (double)heard / device_rate;
    const bool refining = t < refine_until;
    const double tolerance = refining ? (double)vl_frames / device_rate : kDriftTolerance;
    double target;
    if (std::fabs(lag - healthy_lag) > tolerance) {
        target = healthy_lag;
    } else if (!refining && std::fabs(healthy_lag - music_zero) > kWanderTolerance) {
        target = music_zero;
    } else {
        // Healthy: follow the slow wander, never the jumps, and trim it away.
        if (!refining) {
            healthy_lag += 0.05 * (lag - healthy_lag);
            trimTowards(t);
        }
        return;
    }
    // Frames the music is ahead of where it should be (negative: behind).
    long long drift = heard - frameFor(at, target);
    const unsigned long buffer = SoundDeviceBuffer();
    if (std::llabs(drift) > (long long)buffer) {
        DropSoundDevice();
        PrepareSoundDevice();
        pad = 0;
        seekTrack(frameFor(t, target));
    } else if (drift < 0) {
        seekTrack(track_next - drift);
    } else if (drift <= (long long)(kMaxPad * device_rate)) {
        pad += drift;
    } else {
        seekTrack(track_next - drift);
    }
    healthy_lag = target;
    heard_before = -1;
    trim = 0;
    settle_until = t + (double)buffer / device_rate + 0.1;
    // The refinement needs readings of the corrected queue: a long queue
    // (a browser's) settles only after the usual window would have closed.
    if (!refining)
        refine_until = std::max(t + kRefineSeconds, settle_until + kRefineAfterSettle);
}

// The music's clock starts with the first fill: readings of where the music
// stands over its first seconds, then their median.
void warmUp(double t)
{
    if (!warming) {
        warming = true;
        warm_from = t + kWarmIgnored;
        warm_until = t + kWarmSeconds;
        warm_count = 0;
    }
    long long delay;
    double at;
    if (t >= warm_from && warm_count < kWarmSamples && queueReading(delay, at))
        warm[warm_count++] = at - (double)(track_next - delay) / device_rate;
    if (t < warm_until && warm_count < kWarmSamples)
        return;
    warming = false;
    if (warm_count == 0)
        return;  // no reading: try again over the next second
    std::sort(warm, warm + warm_count);
    music_zero = healthy_lag = warm[warm_count / 2];
    anchored = true;
    retake_at = t + kSettleSeconds;
}

// Ends the episode of trouble after a calm second, so that a later failure
// is reported again.
void calm(double t)
{
    if (t - last_trouble > kCalmSeconds)
        said_update = said_recover = said_underrun = false;
}

void deviceLost(double t, int err)
{
    CloseSoundDevice();
    sound = Sound::Lost;
    next_attempt = t + kRetrySeconds;
    const char *said = SoundDeviceTrouble();
    warning("vesperlume", 0, "sound device lost (%s); running silent, trying it again every second",
            said[0] ? said : SoundDeviceError(err));
}

// Starts an attempt to open the device again, at most once a second, and
// takes the device when one succeeded. Never waits for it.
void tryDevice(double t)
{
    if (!SoundDeviceOpening()) {
        if (t >= next_attempt) {
            next_attempt = t + kRetrySeconds;
            OpenSoundDevice(track_rate, track_channels);
        }
        return;
    }
    SoundDeviceAttempt done;
    if (!SoundDeviceOpened(0, &done) || !done.ready)
        return;
    adoptDevice(done);
    sound = Sound::Playing;
    said_update = said_recover = said_underrun = false;
    device_broken = false;
    pad = 0;
    settle_until = t + 0.6;
    refine_until = t + kRefineSeconds;
    heard_before = -1;
    if (!anchored) {
        // The pictures started with InitMusic: the music joins them there.
        anchored = true;
        healthy_lag = music_zero;
        retake_at = t + kRefineSeconds + kSettleSeconds;
    }
    seekTrack(frameFor(t, healthy_lag));
    warning("vesperlume", 0, "sound device back; the music goes on at %.1f s", (double)track_next / device_rate);
}

}  // namespace

void InitMusic(char *musicfilename)
{
    AbandonSoundDevice();
    ForgetSoundDeviceTrouble();
    music_name = musicfilename;
    vl_music_ended = false;
    sound = Sound::Off;
    anchored = false;
    warming = false;
    track_next = 0;
    pad = 0;
    heard_before = -1;
    settle_until = 0;
    refine_until = 0;
    said_update = said_recover = said_underrun = false;
    last_trouble = -1e300;
    device_broken = false;
    trim = 0;
    next_trim = 0;
    retake_at = 0;

    char why[200];
    if (!openTrack(musicfilename, why, sizeof why)) {
        char reason[512];
        snprintf(reason, sizeof reason, "%s: %s", musicfilename, why);
        sayNoSound(reason);
        FreeMusic();
        return;
    }

    // The music starts with the pictures: if the device comes only later, the
    // music joins the pictures where they are then.
    music_zero = now();
    sound = Sound::Lost;
    next_attempt = music_zero + kRetrySeconds;
    OpenSoundDevice(track_rate, track_channels);
    SoundDeviceAttempt done;
    if (!SoundDeviceOpened(kOpenWaitSeconds, &done)) {
        sayNoSound("the sound device \"default\" does not answer");
        return;
    }
    if (!done.opened) {
        printf("snd_pcm_open error %s\n", SoundDeviceError(done.err));
        char reason[300];
        snprintf(reason, sizeof reason, "cannot open the sound device \"default\": %s", SoundDeviceError(done.err));
        sayNoSound(reason);
        return;
    }
    if (!done.ready) {
        char reason[300];
        snprintf(reason, sizeof reason, "the sound device refuses the track's format: %s", SoundDeviceError(done.err));
        sayNoSound(reason);
        return;
    }
    adoptDevice(done);
    sound = Sound::Playing;
}

namespace {

// Decodes `frames` frames into out: first the silence owed to the pictures,
// then the track, then silence once the track has ended.
void decodeFrames(char *out, long long frames)
{
    const int frame_bytes = track_channels * 2;
    int bytes_needed = (int)(frames * frame_bytes);
    int pcm_index = 0;
    // Silence owed to the pictures comes first.
    if (pad > 0) {
        long long n = pad * frame_bytes < bytes_needed ? pad * frame_bytes : bytes_needed;
        memset(out, 0, (size_t)n);
        pcm_index += (int)n;
        bytes_needed -= (int)n;
        pad -= n / frame_bytes;
    }
    // A stream that keeps failing to decode is treated as ended rather than
    // spinning here for the rest of the frame.
    int failures = 0;
    while (bytes_needed > 0 && !vl_music_ended) {
        int bitstream;
        long n = ov_read(&vl_music, out + pcm_index, bytes_needed, 0, 2, 1, &bitstream);
        if (n == 0) {
            vl_music_ended = true;
        } else if (n < 0) {
            // A hole or a broken link: skip it, the next read goes on after it.
            if (++failures > 64)
                vl_music_ended = true;
        } else {
            if (bitstream != current_link) {
                // A later link of a chained file: the device is set for the
                // first link's rate and channels, and another format would
                // play at the wrong speed. Those samples are not played.
                vorbis_info *info = ov_info(&vl_music, bitstream);
                current_link = bitstream;
                if (!info || info->rate != track_rate || info->channels != track_channels) {
                    warning("vesperlume", 0,
                            "%s: a later part of the track has %ld Hz and %d channels instead of %d Hz and %d; the "
                            "music ends here",
                            music_name.c_str(), info ? info->rate : 0L, info ? info->channels : 0, track_rate,
                            track_channels);
                    vl_music_ended = true;
                    break;
                }
            }
            failures = 0;
            pcm_index += n;
            bytes_needed -= n;
            track_next += n / frame_bytes;
        }
    }
    // After the end of the track, the part not decoded is silence, never an
    // older chunk again.
    if (bytes_needed > 0)
        memset(out + pcm_index, 0, bytes_needed);
}

// One chunk for the device, with one frame trimmed when a trim is owed: the
// frames either side of the middle become their average (one track frame
// fewer), or their average goes in between them (one more).
void feedChunk(char *out, long long frames)
{
    if (trim == 0 || pad > 0 || vl_music_ended || frames < 4) {
        decodeFrames(out, frames);
        return;
    }
    static std::vector<short> scratch;
    const int ch = track_channels;
    const long long mid = frames / 2, decoded = trim > 0 ? frames + 1 : frames - 1;
    scratch.resize((size_t)(decoded * ch));
    decodeFrames((char *)scratch.data(), decoded);
    short *to = (short *)out;
    const short *from = scratch.data();
    std::copy(from, from + mid * ch, to);
    for (int c = 0; c < ch; c++)
        to[mid * ch + c] = (short)((from[(mid - (trim < 0)) * ch + c] + from[(mid + (trim > 0)) * ch + c]) / 2);
    if (trim > 0)
        std::copy(from + (mid + 2) * ch, from + decoded * ch, to + (mid + 1) * ch);
    else
        std::copy(from + mid * ch, from + decoded * ch, to + (mid + 1) * ch);
    trim += trim > 0 ? -1 : 1;
}

// A write that failed: the device is recovered, or marked broken for
// SyncPlay to close. Each line once per episode of trouble: a device that
// fails every frame must not flood the terminal.
void writeFailed(long ret)
{
    last_trouble = now();
    if (!said_recover)
        puts("Recover");
    said_recover = true;
    ret = RecoverSoundDevice(ret);
    if (ret < 0) {
        if (!said_underrun)
            printf("Underrun %s\n", SoundDeviceError(ret));
        said_underrun = true;
        device_broken = true;
    }
}

}  // namespace

int PlayingMusic()
{
    feedChunk(vl_audio_buffer, (long long)vl_frames);
    long ret = WriteSoundDevice(vl_audio_buffer, vl_frames);
    if (ret < 0) {
        writeFailed(ret);
        return -1;
    }
    return 0;
}

void SyncPlay()
{
    if (sound == Sound::Off)
        return;
    const double t = now();
    if (sound == Sound::Lost) {
        tryDevice(t);
        if (sound != Sound::Playing)
            return;
    }
    calm(t);
    ForgetSoundDeviceTrouble();
    long avail = SoundDeviceRoom();
    if (avail < 0) {
        last_trouble = t;
        if (!said_update)
            printf("update error: %s\n", SoundDeviceError(avail));
        said_update = true;
        // After an underrun (a frame longer than the buffer) the device stays
        // stopped and reports the error every frame: nothing would ever be
        // written again. Prepare it, so the next frame refills and restarts
        // it; a device that cannot even be prepared is gone.
        int err = RestartSoundDevice(avail);
        if (err < 0)
            deviceLost(t, err);
        return;
    }
    keepInStep(t);
    bool wrote = false;
    while (avail >= (long)vl_frames) {
        // A failed write ends this frame's feeding; the next frame tries again.
        // A device that keeps failing while it reports room would otherwise
        // hold the demo here for ever.
        if (PlayingMusic() < 0)
            break;
        wrote = true;
        avail = SoundDeviceRoom();
    }
    if (device_broken) {
        deviceLost(t, -EIO);
        return;
    }
    if (!anchored && (wrote || warming))
        warmUp(t);
}

void SeekMusic(double t)
{
    if (sound != Sound::Playing || !vl_music_open)
        return;
    // The pictures' clock may stand still within a frame (the studio's does),
    // so the time this takes is read from the monotonic clock.
    const auto called = std::chrono::steady_clock::now();
    pad = 0;
    seekTrack(frameFor(t, 0));
    // The clock and the track share their zero now.
    anchored = true;
    warming = false;
    music_zero = healthy_lag = 0;
    retake_at = 0;
    heard_before = -1;
    settle_until = 0;
    refine_until = t + kRefineSeconds;

    // The device starts once its queue is full. Decoding that queue takes
    // long enough to be heard, and a sound server left without a stream
    // meanwhile prepares silence ahead that the new one must wait behind: so
    // the queue is decoded while the old one still plays, then the old queue
    // is dropped and the new one written at once, from the frame that is due.
    const unsigned long buffer = SoundDeviceBuffer();
    const long long chunk = (long long)vl_frames;
    const long long fill = chunk > 0 ? (long long)buffer / chunk * chunk : 0;
    const long long spare = (long long)(kSeekSpare * device_rate);
    const long long first = track_next;
    const int frame_bytes = track_channels * 2;
    std::vector<char> pcm((size_t)((fill + spare) * frame_bytes));
    decodeFrames(pcm.data(), fill);
    DropSoundDevice();
    PrepareSoundDevice();
    if (fill == 0)
        return;
    // Frames the queue's head moves on; decoding them takes a little time too.
    long long skip = 0;
    for (;;) {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - called).count();
        const long long due = std::min(frameFor(t + elapsed, 0) - first, spare);
        if (due <= skip)
            break;
        decodeFrames(pcm.data() + (fill + skip) * frame_bytes, due - skip);
        skip = due;
    }
    for (long long written = 0; written < fill;) {
        const long ret = WriteSoundDevice(pcm.data() + (skip + written) * frame_bytes, (unsigned long)(fill - written));
        if (ret <= 0) {
            if (ret < 0)
                writeFailed(ret);
            break;
        }
        written += ret;
    }
}

void HushMusic()
{
    if (sound == Sound::Playing)
        DropSoundDevice();
}

double MusicDrift()
{
    if (sound != Sound::Playing || !anchored)
        return 0;
    long long delay;
    double at;
    if (!queueReading(delay, at))
        return 0;
    return (double)(track_next - delay - frameFor(at, music_zero)) / device_rate;
}

void FreeMusic()
{
    AbandonSoundDevice();
    CloseSoundDevice();
    if (vl_music_open) {
        ov_clear(&vl_music);
        vl_music_open = false;
    } else if (vl_music_file) {
        fclose(vl_music_file);
    }
    vl_music_file = nullptr;
    free(vl_audio_buffer);
    vl_audio_buffer = nullptr;
    sound = Sound::Off;
}
