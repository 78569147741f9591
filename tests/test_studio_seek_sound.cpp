// The studio's seek as the ear has it: the music plays from the start, the
// clock jumps to 100 s and SeekMusic follows, as the studio's frame loop
// does; what the harness's paced sink plays is recorded from its monitor
// and lined up against the decoded track by cross-correlation. The sound
// after the jump must start at the track's 100 s, or just past it by the time
// the refill took.
//
// How far that first sound is from the clock is measured and printed: the
// recording is the sink's own timeline (the sink is paced and its monitor
// records silence too, so the distance between two recorded frames is
// exactly the time between their playing), and the clock is placed on it by
// the music before the jump, once the module has it in step.
#include <gtest/gtest.h>

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "vl_alsa.h"
#include "vl_music.h"

namespace {

using Clock = std::chrono::steady_clock;
Clock::time_point clock_zero = Clock::now();
double clock_base;

}  // namespace

// The pictures' clock of this test: wall time from the last jump on.
double getTimeInterval()
{
    return clock_base + std::chrono::duration<double>(Clock::now() - clock_zero).count();
}

namespace {

constexpr int kRate = 44100;
constexpr double kSeekTo = 100;
constexpr double kBefore = 2.0;  // seconds played before the jump

// Sets the clock to t; returns where the old clock stood at that instant.
double jumpClock(double t)
{
    const Clock::time_point at = Clock::now();
    const double was = clock_base + std::chrono::duration<double>(at - clock_zero).count();
    clock_zero = at;
    clock_base = t;
    return was;
}

// Frames the frame loop's way: SyncPlay about 60 times a second for a while.
// Returns the median of what the module reported of the music against the
// clock over the last half second.
double play(double seconds)
{
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    const auto from = until - std::chrono::milliseconds(500);
    std::vector<double> drift;
    while (Clock::now() < until) {
        SyncPlay();
        if (Clock::now() >= from)
            drift.push_back(MusicDrift());
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    if (drift.empty())
        return 0;
    std::nth_element(drift.begin(), drift.begin() + (long)drift.size() / 2, drift.end());
    return drift[drift.size() / 2];
}

// The track as mono (left + right), frames [from, from + count).
std::vector<float> decodeMono(const char *path, long long from, long long count)
{
    std::vector<float> mono;
    OggVorbis_File vf;
    if (ov_fopen(path, &vf) != 0)
        return mono;
    if (ov_pcm_seek(&vf, from) == 0) {
        char buf[4096];
        int bs;
        long n;
        while ((long long)mono.size() < count && (n = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &bs)) != 0) {
            if (n < 0)
                continue;
            const short *s = (const short *)buf;
            for (long i = 0; i + 1 < n / 2; i += 2)
                mono.push_back((float)s[i] + (float)s[i + 1]);
        }
    }
    ov_clear(&vf);
    if ((long long)mono.size() > count)
        mono.resize((size_t)count);
    return mono;
}

// Records the harness's sink from its monitor, raw s16 stereo at 44100 Hz.
class Recorder {
public:
    explicit Recorder(const std::string &file) : file_(file)
    {
        const char *sink = getenv("VL_SINK");
        const std::string monitor = std::string(sink ? sink : "demo_out") + ".monitor";
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int fd = open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            execlp("parec", "parec", "-d", monitor.c_str(), "--format=s16le", "--rate=44100", "--channels=2", "--raw",
                   "--latency-msec=20", (char *)nullptr);
            _exit(127);
        }
        // Recording once the first (silent) bytes are there.
        for (int i = 0; i < 500 && size() == 0; i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        started_ = Clock::now();
    }
    // On a busy machine the recorder falls behind: waits until it holds as
    // much as the sink has played since it started, and a little more.
    void catchUp()
    {
        const double due = std::chrono::duration<double>(Clock::now() - started_).count() + 0.3;
        const auto give_up = Clock::now() + std::chrono::seconds(15);
        while (size() < (long)(due * 4 * 44100) && Clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ~Recorder() { stop(); }
    long size() const
    {
        FILE *f = fopen(file_.c_str(), "rb");
        if (!f)
            return 0;
        fseek(f, 0, SEEK_END);
        const long n = ftell(f);
        fclose(f);
        return n;
    }
    void stop()
    {
        if (pid_ > 0) {
            kill(pid_, SIGINT);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    // The recording as mono frames.
    std::vector<float> mono() const
    {
        std::vector<float> out;
        FILE *f = fopen(file_.c_str(), "rb");
        short s[2];
        while (f && fread(s, sizeof s, 1, f) == 1)
            out.push_back((float)s[0] + (float)s[1]);
        if (f)
            fclose(f);
        return out;
    }

private:
    std::string file_;
    pid_t pid_ = -1;
    Clock::time_point started_;
};

// The lag (below lags) of `track` at which `window` fits best, by normalised
// correlation, and that correlation.
std::pair<long, double> bestLag(const std::vector<float> &window, const std::vector<float> &track, size_t lags)
{
    double ww = 0;
    for (float w : window)
        ww += (double)w * w;
    long best = -1;
    double best_r = -2;
    const size_t n = window.size();
    std::vector<double> energy(track.size() + 1, 0);
    for (size_t i = 0; i < track.size(); i++)
        energy[i + 1] = energy[i] + (double)track[i] * track[i];
    for (size_t lag = 0; lag < lags && lag + n <= track.size(); lag++) {
        double dot = 0;
        for (size_t i = 0; i < n; i++)
            dot += (double)window[i] * track[lag + i];
        const double tt = energy[lag + n] - energy[lag];
        const double r = tt > 0 && ww > 0 ? dot / std::sqrt(ww * tt) : 0;
        if (r > best_r) {
            best_r = r;
            best = (long)lag;
        }
    }
    return {best, best_r};
}

TEST(StudioSeekSound, AfterASeekTo100sTheSinkPlaysTheTrackFrom100s)
{
    ASSERT_NE(getenv("XDG_RUNTIME_DIR"), nullptr) << "run under scripts/harness.sh";
    const char *sink = getenv("VL_SINK");
    setenv("PULSE_SINK", sink ? sink : "demo_out", 1);
    const std::string raw = std::string(getenv("VL_HARNESS_DIR") ? getenv("VL_HARNESS_DIR") : "/tmp") + "/seek-sound-" +
                            std::to_string(getpid()) + ".raw";
    Recorder rec(raw);
    ASSERT_GT(rec.size(), 0) << "parec does not record";

    jumpClock(0);
    InitMusic((char *)VL_TRACK);
    ASSERT_NE(vl_audio, nullptr) << "no sound device";
    const long chunk = (long)vl_frames;
    SeekMusic(0);
    // Long enough for the module to have the music in step well before the
    // jump; what is left over, by its own measure, is taken out below.
    const double drift_before = play(kBefore);
    const double jumped_at = jumpClock(kSeekTo);
    SeekMusic(kSeekTo);
    play(2.0);
    const double drift = MusicDrift();
    FreeMusic();
    rec.catchUp();
    rec.stop();
    std::vector<float> heard = rec.mono();
    remove(raw.c_str());

    // The track around the jump: half a second before it to 3.5 s after.
    const long long track_from = (long long)((kSeekTo - 0.5) * kRate);
    const std::vector<float> track = decodeMono(VL_TRACK, track_from, 4 * kRate);
    ASSERT_EQ(track.size(), (size_t)(4 * kRate));
    size_t end = heard.size();
    while (end > 0 && heard[end - 1] == 0)
        end--;
    ASSERT_GT(end, (size_t)kRate) << "too little sound recorded";

    // The first stretch of the recording that is the track near the jump
    // (at most a second past it), found every 50 ms.
    constexpr size_t kWindow = 2048;
    long at = -1, shift = 0;
    // The recording holds at least the music before the jump first.
    for (size_t w = (size_t)((kBefore - 0.5) * kRate); at < 0 && w + kWindow < end; w += kRate / 20) {
        const std::vector<float> window(heard.begin() + (long)w, heard.begin() + (long)(w + kWindow));
        const auto [lag, r] = bestLag(window, track, (size_t)(1.5 * kRate));
        if (r > 0.99) {
            at = (long)w;
            // Recording frame i is track frame i + shift (from track_from).
            shift = lag - (long)w;
        }
    }
    ASSERT_GE(at, 0) << "nothing recorded is the track from " << kSeekTo << " s";

    // Back from there while the recording follows the track on the same
    // line: the first such frame is the first heard after the jump.
    auto matches = [&](long i) {
        const long j = i + shift;
        return j >= 0 && j < (long)track.size() && std::fabs(heard[(size_t)i] - track[(size_t)j]) <= 2;
    };
    long first = at;
    for (long gap = 0; first > 0 && gap < 64; first--)
        gap = matches(first - 1) ? 0 : gap + 1;
    // The walk ends 64 frames into what does not match; forward to the match.
    while (!matches(first))
        first++;
    const double first_heard = (double)(track_from + first + shift) / kRate;

    // The clock on the recording's timeline: a stretch shortly before the
    // jump plays the track where the old clock stood, give or take the
    // drift the module reported then.
    // The stretch nearest the jump that is wholly the old music: a seek that
    // is slow to be heard (the sanitizer build on a busy machine) leaves the
    // silence of the device's restart in the quarter second before the first
    // new sound, so the search steps back from there. The silence is on the
    // sink's timeline like everything else and does not move the clock.
    // Searched for from two seconds before the old clock's last reading on.
    const long long before_from = std::max(0LL, (long long)((jumped_at - 2) * kRate));
    const std::vector<float> before = decodeMono(VL_TRACK, before_from, (long long)(2.5 * kRate));
    long ref = -1, ref_lag = 0;
    double ref_r = 0;
    for (long r = first - kRate / 4 - (long)kWindow; ref < 0 && r >= 0 && r > first - kRate; r -= kRate / 20) {
        const std::vector<float> ref_window(heard.begin() + r, heard.begin() + r + (long)kWindow);
        const auto [lag, corr] = bestLag(ref_window, before, before.size());
        ref_r = std::max(ref_r, corr);
        if (corr > 0.99) {
            ref = r;
            ref_lag = lag;
        }
    }
    ASSERT_GE(ref, 0) << "the music before the jump is not found in the recording (best r " << ref_r << ")";
    // The old clock when the first sound after the jump was heard, then the new.
    const double old_clock = (double)(before_from + ref_lag + (first - ref)) / kRate - drift_before;
    const double clock_then = kSeekTo + (old_clock - jumped_at);
    const double offset = first_heard - clock_then;

    // Where the recording stands on the track at the end: any correction
    // the module made to keep in step with the clock shows as a shift.
    const size_t last = end - kRate / 2 - kWindow;
    const std::vector<float> tail(heard.begin() + (long)last, heard.begin() + (long)(last + kWindow));
    const auto [tail_lag, tail_r] = bestLag(tail, track, track.size());
    const double moved = tail_r > 0.99 ? (double)(tail_lag - (long)last - shift) / kRate : NAN;
    printf(
        "after the seek to %.0f s the sink plays the track from %.4f s (%+.2f ms; one chunk is %.2f ms), "
        "heard %+.2f ms from the clock (%+.2f ms reported before the jump); later moved %+.1f ms in step with the "
        "clock; drift reported %+.4f s\n",
        kSeekTo, first_heard, (first_heard - kSeekTo) * 1e3, chunk * 1e3 / kRate, offset * 1e3, drift_before * 1e3,
        moved * 1e3, drift);
    // The refill starts at the frame due when it is written, so the first
    // sound lies at or a little past 100 s on the track...
    EXPECT_GE(first_heard, kSeekTo - (double)chunk / kRate);
    EXPECT_LE(first_heard, kSeekTo + 0.1);
    // ...and is heard in step with the pictures, well within what a viewer
    // can tell. The sink's own start keeps it from one chunk every time: it
    // plays in 5 ms blocks, and now and then starts a new stream about 17 ms
    // late (measured: -1 to -6 ms in most runs, -18 to -21 ms in a few).
    EXPECT_LE(std::fabs(offset), 0.030);
}

}  // namespace
