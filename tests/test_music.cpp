// Music streaming through the harness's PulseAudio: what the sink plays is
// recorded with parec and compared byte for byte with the decoded track. Every
// write the module makes is observed through a link-time wrapper.
#include <gtest/gtest.h>

#include <vorbis/vorbisenc.h>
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

extern "C" {
snd_pcm_sframes_t __real_snd_pcm_writei(snd_pcm_t *, const void *, snd_pcm_uframes_t);
snd_pcm_sframes_t __real_snd_pcm_avail_update(snd_pcm_t *);

snd_pcm_sframes_t last_room_seen;  // what the module last heard from snd_pcm_avail_update
snd_pcm_sframes_t __wrap_snd_pcm_avail_update(snd_pcm_t *h)
{
    return last_room_seen = __real_snd_pcm_avail_update(h);
}

std::vector<snd_pcm_sframes_t> room_at_write;  // free frames seen by each write
int failing_writes;                            // > 0: fail that many writes with -EIO
long frames_written;                           // frames the device accepted

snd_pcm_sframes_t __wrap_snd_pcm_writei(snd_pcm_t *h, const void *buf, snd_pcm_uframes_t n)
{
    room_at_write.push_back(__real_snd_pcm_avail_update(h));
    if (failing_writes > 0) {
        failing_writes--;
        return -EIO;
    }
    snd_pcm_sframes_t r = __real_snd_pcm_writei(h, buf, n);
    if (r > 0)
        frames_written += r;
    return r;
}
}

namespace {

std::string tmpPath(const char *name)
{
    return std::string(getenv("VL_HARNESS_DIR") ? getenv("VL_HARNESS_DIR") : "/tmp") + "/" + std::to_string(getpid()) +
           name;
}

// A short stereo 44100 Hz tone, encoded here so the test owns its input. Its
// length is no multiple of any chunk size, so a repeated chunk at the end shows.
std::string writeTone(double seconds)
{
    std::string path = tmpPath("-tone.ogg");
    FILE *f = fopen(path.c_str(), "wb");
    vorbis_info vi;
    vorbis_info_init(&vi);
    vorbis_encode_init_vbr(&vi, 2, 44100, 0.4f);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1234);
    ogg_packet h0, h1, h2;
    vorbis_analysis_headerout(&vd, &vc, &h0, &h1, &h2);
    ogg_stream_packetin(&os, &h0);
    ogg_stream_packetin(&os, &h1);
    ogg_stream_packetin(&os, &h2);
    ogg_page og;
    while (ogg_stream_flush(&os, &og)) {
        fwrite(og.header, 1, og.header_len, f);
        fwrite(og.body, 1, og.body_len, f);
    }
    const int total = int(seconds * 44100) + 37;
    for (int done = 0; done <= total;) {
        int n = std::min(1024, total - done);
        if (n > 0) {
            float **buf = vorbis_analysis_buffer(&vd, n);
            for (int i = 0; i < n; i++) {
                double t = (done + i) / 44100.0;
                buf[0][i] = float(0.5 * sin(2 * M_PI * 440 * t));
                buf[1][i] = float(0.3 * sin(2 * M_PI * 660 * t));
            }
        }
        vorbis_analysis_wrote(&vd, n);
        done += n > 0 ? n : 1;
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) {
                    fwrite(og.header, 1, og.header_len, f);
                    fwrite(og.body, 1, og.body_len, f);
                }
            }
        }
    }
    while (ogg_stream_flush(&os, &og)) {
        fwrite(og.header, 1, og.header_len, f);
        fwrite(og.body, 1, og.body_len, f);
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    fclose(f);
    return path;
}

struct Decoded {
    std::vector<char> pcm;
    int rate = 0, channels = 0;
};

Decoded decode(const std::string &path)
{
    Decoded d;
    OggVorbis_File vf;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f || ov_open(f, &vf, nullptr, 0) < 0)
        return d;
    vorbis_info *vi = ov_info(&vf, -1);
    d.rate = vi->rate;
    d.channels = vi->channels;
    char buf[4096];
    int bs;
    long n;
    while ((n = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &bs)) != 0)
        if (n > 0)
            d.pcm.insert(d.pcm.end(), buf, buf + n);
    ov_clear(&vf);
    return d;
}

// A null sink with the track's own format (so nothing is converted), made the
// default of this process only, and a recorder on its monitor.
class Sink {
public:
    Sink(int rate, int channels)
    {
        name_ = "vl_test_" + std::to_string(getpid());
        std::string cmd = "pactl load-module module-null-sink sink_name=" + name_ +
                          " norewinds=1 format=s16le rate=" + std::to_string(rate) +
                          " channels=" + std::to_string(channels);
        FILE *p = popen(cmd.c_str(), "r");
        if (p && fscanf(p, "%d", &module_) != 1)
            module_ = -1;
        if (p)
            pclose(p);
        setenv("PULSE_SINK", name_.c_str(), 1);
        capture_ = tmpPath("-capture.raw");
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a test that crashed
            int fd = open(capture_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            std::string dev = name_ + ".monitor", r = "--rate=" + std::to_string(rate),
                        c = "--channels=" + std::to_string(channels);
            execlp("parec", "parec", "-d", dev.c_str(), "--format=s16le", r.c_str(), c.c_str(), "--raw",
                   "--latency-msec=20", (char *)nullptr);
            _exit(127);
        }
        // parec is recording once it has produced its first (silent) bytes.
        for (int i = 0; i < 300 && fileSize() == 0; i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    bool ok() const { return module_ >= 0 && fileSize() > 0; }
    std::vector<char> stop()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        kill(pid_, SIGINT);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        std::vector<char> data;
        FILE *f = fopen(capture_.c_str(), "rb");
        char buf[65536];
        size_t n;
        while (f && (n = fread(buf, 1, sizeof buf, f)) > 0)
            data.insert(data.end(), buf, buf + n);
        if (f)
            fclose(f);
        return data;
    }
    ~Sink()
    {
        if (pid_ > 0) {
            kill(pid_, SIGINT);
            waitpid(pid_, nullptr, 0);
        }
        if (module_ >= 0)
            system(("pactl unload-module " + std::to_string(module_)).c_str());
        unsetenv("PULSE_SINK");
        remove(capture_.c_str());
    }

private:
    long fileSize() const
    {
        FILE *f = fopen(capture_.c_str(), "rb");
        if (!f)
            return 0;
        fseek(f, 0, SEEK_END);
        long n = ftell(f);
        fclose(f);
        return n;
    }
    std::string name_, capture_;
    int module_ = -1;
    pid_t pid_ = -1;
};

// Plays the file the way the frame loop does: SyncPlay once per frame, until
// the device has played `frames` (written minus still queued), so a busy
// machine only makes it take longer. Records, for each call, the last room the
// module saw: it stops only below a chunk. False if that never happened.
bool playLikeTheFrameLoop(long frames, int frame_ms, std::vector<snd_pcm_sframes_t> *room_after)
{
    // Only a guard against a device that never plays.
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < give_up) {
        SyncPlay();
        room_after->push_back(last_room_seen);
        snd_pcm_sframes_t queued = 0;
        if (snd_pcm_delay(vl_audio, &queued) == 0 && frames_written - queued >= frames)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(frame_ms));
    }
    return false;
}

size_t firstNonZero(const std::vector<char> &v, size_t from = 0)
{
    for (size_t i = from; i < v.size(); i++)
        if (v[i])
            return i;
    return v.size();
}

class Music : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(getenv("XDG_RUNTIME_DIR"), nullptr) << "run under scripts/harness.sh";
        room_at_write.clear();
        failing_writes = 0;
        frames_written = 0;
    }
};

}  // namespace

TEST_F(Music, ThePlayedBytesAreTheDecodedTrackThenSilence)
{
    // Frame paces from a fast GPU to a slow software renderer: the device's
    // buffer must carry the sound from one frame to the next without a gap.
    struct Case {
        const char *what;
        std::string path;
        int frame_ms;
    };
    const Case cases[] = {
        {"generated stereo 44100 Hz", writeTone(0.6), 2},
        {"mono 48000 Hz", "/usr/share/sounds/freedesktop/stereo/audio-channel-front-left.oga", 66},
        {"stereo 48000 Hz", "/usr/share/sounds/freedesktop/stereo/message-new-instant.oga", 16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        room_at_write.clear();
        frames_written = 0;
        Decoded want = decode(c.path);
        ASSERT_FALSE(want.pcm.empty()) << c.path;
        Sink sink(want.rate, want.channels);
        ASSERT_TRUE(sink.ok());

        std::vector<char> name(c.path.begin(), c.path.end());
        name.push_back(0);
        testing::internal::CaptureStdout();
        InitMusic(name.data());
        ASSERT_NE(vl_audio, nullptr);
        EXPECT_EQ(vl_audio_buffer_size, int(want.channels * vl_frames * 2));
        EXPECT_TRUE(room_at_write.empty()) << "InitMusic wrote sound";
        std::vector<snd_pcm_sframes_t> room_after;
        // The whole track, then a fifth of a second of what follows it.
        long track_frames = long(want.pcm.size()) / (want.channels * 2);
        bool played = playLikeTheFrameLoop(track_frames + want.rate / 5, c.frame_ms, &room_after);
        std::string out = testing::internal::GetCapturedStdout();
        snd_pcm_sframes_t frames = vl_frames;
        FreeMusic();
        std::vector<char> got = sink.stop();
        EXPECT_EQ(out, "");
        ASSERT_TRUE(played) << "the device never played the track through";

        // Writes happen only while a whole chunk of room is free, and a call
        // leaves less than a chunk free.
        ASSERT_FALSE(room_at_write.empty());
        for (snd_pcm_sframes_t r : room_at_write)
            ASSERT_GE(r, frames);
        for (snd_pcm_sframes_t r : room_after)
            ASSERT_LT(r, frames);

        // Align on the first sound; everything before it was silence.
        size_t w0 = firstNonZero(want.pcm);
        size_t g0 = firstNonZero(got);
        ASSERT_LT(g0, got.size()) << "nothing was played";
        ASSERT_GE(g0, w0);
        size_t start = g0 - w0;
        ASSERT_EQ(start % (want.channels * 2), 0u);
        ASSERT_GE(got.size(), start + want.pcm.size()) << "the track was cut short";
        auto diff = std::mismatch(want.pcm.begin(), want.pcm.end(), got.begin() + start);
        EXPECT_TRUE(diff.first == want.pcm.end())
            << "played bytes differ from byte " << (diff.first - want.pcm.begin()) << " of " << want.pcm.size();
        // After the end: silence, never the last chunk again.
        size_t after = start + want.pcm.size();
        EXPECT_EQ(firstNonZero(got, after), got.size()) << "sound after the end of the track";
        EXPECT_GT(got.size() - after, size_t(want.rate / 10 * want.channels * 2))
            << "recorded too little after the end";
    }
}

TEST_F(Music, ChunkSizeFollowsTheStreamChannels)
{
    struct Case {
        std::string path;
        int channels;
    };
    for (const Case &c : {Case{"/usr/share/sounds/freedesktop/stereo/audio-channel-front-left.oga", 1},
                          Case{"/usr/share/sounds/freedesktop/stereo/message-new-instant.oga", 2}}) {
        std::vector<char> name(c.path.begin(), c.path.end());
        name.push_back(0);
        InitMusic(name.data());
        ASSERT_NE(vl_audio, nullptr);
        EXPECT_GT(vl_frames, 0u);
        EXPECT_EQ(vl_audio_buffer_size, c.channels * int(vl_frames) * 2) << c.path;
        FreeMusic();
    }
}

// The first frame fills the whole device buffer. It must hold enough to carry
// the sound across slow frames (a quarter second is several frames at 15 fps),
// yet not so much that the first frame stalls decoding it and the music starts
// behind the pictures; the device's own choice here was about 24 s.
TEST_F(Music, TheFirstFrameQueuesBetweenAQuarterAndOneSecond)
{
    for (const std::string &path :
         {std::string("/usr/share/sounds/freedesktop/stereo/audio-channel-front-left.oga"),
          std::string("/usr/share/sounds/freedesktop/stereo/message-new-instant.oga"), writeTone(2.5)}) {
        SCOPED_TRACE(path);
        Decoded d = decode(path);
        ASSERT_GT(d.rate, 0);
        frames_written = 0;
        std::vector<char> name(path.begin(), path.end());
        name.push_back(0);
        InitMusic(name.data());
        ASSERT_NE(vl_audio, nullptr);
        SyncPlay();
        snd_pcm_state_t state = snd_pcm_state(vl_audio);
        FreeMusic();
        EXPECT_EQ(state, SND_PCM_STATE_RUNNING) << "the first fill did not start the device";
        EXPECT_GE(frames_written, d.rate / 4);
        EXPECT_LE(frames_written, d.rate);
    }
}

// A frame far longer than the device's buffer runs it dry. The next frame
// says so and writes nothing; the one after refills and restarts the device,
// instead of reporting the same error for the rest of the run.
TEST_F(Music, AfterAnUnderrunTheNextFramesResumeTheMusic)
{
    std::string path = "/usr/share/sounds/freedesktop/stereo/complete.oga";
    std::vector<char> name(path.begin(), path.end());
    name.push_back(0);
    InitMusic(name.data());
    ASSERT_NE(vl_audio, nullptr);
    SyncPlay();
    ASSERT_EQ(snd_pcm_state(vl_audio), SND_PCM_STATE_RUNNING);
    snd_pcm_uframes_t buffer = 0, period = 0;
    snd_pcm_get_params(vl_audio, &buffer, &period);
    std::this_thread::sleep_for(std::chrono::duration<double>(3.0 * buffer / 44100 + 0.5));

    testing::internal::CaptureStdout();
    room_at_write.clear();
    SyncPlay();
    size_t written_in_the_late_frame = room_at_write.size();
    SyncPlay();
    std::string out = testing::internal::GetCapturedStdout();
    snd_pcm_state_t state = snd_pcm_state(vl_audio);
    size_t written = room_at_write.size();
    FreeMusic();
    EXPECT_EQ(out, "update error: Broken pipe\n");
    EXPECT_EQ(written_in_the_late_frame, 0u);
    EXPECT_GT(written, 0u) << "no write after the underrun";
    EXPECT_EQ(state, SND_PCM_STATE_RUNNING);
}

TEST_F(Music, WithoutAPlayableFileItNamesTheFileAndStaysSilent)
{
    std::string text = tmpPath("-notogg.ogg");
    FILE *f = fopen(text.c_str(), "w");
    fputs("this is not an Ogg Vorbis stream\n", f);
    fclose(f);
    struct Case {
        std::string path, line;
    };
    const Case cases[] = {
        {"/nonexistent/anotherworld.ogg",
         "vesperlume: no sound (/nonexistent/anotherworld.ogg: cannot open: No such file or directory); running "
         "silent\n"},
        {text, "vesperlume: no sound (" + text + ": not an Ogg Vorbis file); running silent\n"},
        {"/tmp", "vesperlume: no sound (/tmp: is a directory, not a file); running silent\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        room_at_write.clear();
        std::vector<char> name(c.path.begin(), c.path.end());
        name.push_back(0);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        InitMusic(name.data());
        for (int i = 0; i < 5; i++)
            SyncPlay();
        FreeMusic();
        std::string out = testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(out, "");
        EXPECT_EQ(err, c.line);
        EXPECT_TRUE(room_at_write.empty());
        EXPECT_EQ(vl_audio, nullptr);
    }
    remove(text.c_str());
}

TEST_F(Music, AWriteThatFailsEndsTheFrameInsteadOfSpinning)
{
    std::string path = "/usr/share/sounds/freedesktop/stereo/message-new-instant.oga";
    std::vector<char> name(path.begin(), path.end());
    name.push_back(0);
    InitMusic(name.data());
    ASSERT_NE(vl_audio, nullptr);
    // The device keeps reporting room but every write fails: each frame
    // tries once and returns; the failure is said once, not every frame.
    failing_writes = 1000000;
    testing::internal::CaptureStdout();
    for (int frame = 0; frame < 3; frame++)
        SyncPlay();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(room_at_write.size(), 3u);
    std::string lines;
    for (size_t i = 0; i < out.size(); i++)
        if (out.compare(i, 7, "Recover") == 0)
            lines += "R";
    EXPECT_EQ(lines, "R") << out;
    // Once writes succeed again, feeding resumes.
    failing_writes = 0;
    room_at_write.clear();
    SyncPlay();
    EXPECT_GT(room_at_write.size(), 1u);
    FreeMusic();
}

// Whatever follows the last Ogg page is not searched through: the decoder
// sees the music only. Zeros after the music once took the open 24 s.
TEST_F(Music, JunkAfterTheMusicIsNotSearched)
{
    std::string clean = writeTone(1.0);
    Decoded want = decode(clean);
    std::string junk = tmpPath("-junk.ogg");
    {
        std::vector<char> bytes;
        FILE *f = fopen(clean.c_str(), "rb");
        char buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            bytes.insert(bytes.end(), buf, buf + n);
        fclose(f);
        int fd = open(junk.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_EQ(write(fd, bytes.data(), bytes.size()), (ssize_t)bytes.size());
        ASSERT_EQ(ftruncate(fd, (off_t)bytes.size() + (64 << 20)), 0);  // 64 MB of zeros, sparse
        close(fd);
    }
    std::vector<char> name(junk.begin(), junk.end());
    name.push_back(0);
    auto t0 = std::chrono::steady_clock::now();
    testing::internal::CaptureStderr();
    InitMusic(name.data());
    std::string err = testing::internal::GetCapturedStderr();
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    printf("opening a track followed by 64 MB of zeros: %.1f ms\n", ms);
    ASSERT_NE(vl_audio, nullptr) << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(ov_pcm_total(&vl_music, -1), (ogg_int64_t)(want.pcm.size() / (want.channels * 2)));
    FreeMusic();
    remove(junk.c_str());
}

// A chained file whose second part has another rate and channel count would
// play at the wrong speed on a device set for the first: the music ends at
// the change, with one line.
TEST_F(Music, AChainedPartWithAnotherFormatEndsTheMusic)
{
    const std::string first = "/usr/share/sounds/freedesktop/stereo/complete.oga";                   // stereo 44100 Hz
    const std::string second = "/usr/share/sounds/freedesktop/stereo/audio-channel-front-left.oga";  // mono 48000 Hz
    std::string chained = tmpPath("-chained.ogg");
    ASSERT_EQ(system(("cat " + first + " " + second + " > " + chained).c_str()), 0);
    Decoded want = decode(first);
    Sink sink(want.rate, want.channels);
    ASSERT_TRUE(sink.ok());
    std::vector<char> name(chained.begin(), chained.end());
    name.push_back(0);
    testing::internal::CaptureStderr();
    InitMusic(name.data());
    ASSERT_NE(vl_audio, nullptr);
    std::vector<snd_pcm_sframes_t> room_after;
    long first_frames = long(want.pcm.size()) / (want.channels * 2);
    bool played = playLikeTheFrameLoop(first_frames + want.rate / 2, 16, &room_after);
    std::string err = testing::internal::GetCapturedStderr();
    FreeMusic();
    std::vector<char> got = sink.stop();
    ASSERT_TRUE(played);
    EXPECT_NE(err.find(chained + ": a later part of the track has 48000 Hz and 1 channels instead of 44100 Hz and 2; "
                                 "the music ends here"),
              std::string::npos)
        << err;
    // The first part, then silence: nothing of the second part at the wrong speed.
    size_t w0 = firstNonZero(want.pcm), g0 = firstNonZero(got);
    ASSERT_LT(g0, got.size()) << err;
    size_t start = g0 - w0;
    ASSERT_GE(got.size(), start + want.pcm.size());
    EXPECT_TRUE(std::equal(want.pcm.begin(), want.pcm.end(), got.begin() + start));
    EXPECT_EQ(firstNonZero(got, start + want.pcm.size()), got.size()) << "sound after the first part";
    remove(chained.c_str());
}
