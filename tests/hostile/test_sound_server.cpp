// The music against a sound server that goes away, comes back and stalls. The
// test starts a PulseAudio server of its own (own runtime directory, one null
// sink), so it can kill, restart and suspend it without touching anyone else's.
// The demo's frame loop is played here: SyncPlay every 16 ms against the
// real clock.
#include <gtest/gtest.h>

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
#include "vl_time.h"

namespace {

using Clock = std::chrono::steady_clock;

// A PulseAudio server with one null sink "vl_private", reachable only by this process.
class PrivateServer {
public:
    PrivateServer()
    {
        char tmpl[] = "/tmp/vl-pulse.XXXXXX";
        dir_ = mkdtemp(tmpl);
        FILE *f = fopen((dir_ + "/client.conf").c_str(), "w");
        fputs("autospawn = no\n", f);  // a lost server must stay lost until restarted here
        fclose(f);
        setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
        setenv("PULSE_SERVER", ("unix:" + dir_ + "/pulse/native").c_str(), 1);
        setenv("PULSE_CLIENTCONFIG", (dir_ + "/client.conf").c_str(), 1);
        unsetenv("PULSE_SINK");
        start();
    }
    ~PrivateServer()
    {
        stop(SIGTERM);
        system(("rm -rf " + dir_).c_str());
    }
    bool start()
    {
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            setenv("HOME", dir_.c_str(), 1);
            int log = open((dir_ + "/server.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            dup2(log, 1);
            dup2(log, 2);
            execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "-L",
                   "module-native-protocol-unix", "-L",
                   "module-null-sink sink_name=vl_private norewinds=1 format=s16le rate=44100 channels=2",
                   (char *)nullptr);
            _exit(127);
        }
        for (int i = 0; i < 100; i++) {
            if (pactl("info") == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    // A stopped server still accepts connections but never answers them.
    void hold(bool held) { kill(pid_, held ? SIGSTOP : SIGCONT); }
    void stop(int sig)
    {
        if (pid_ > 0) {
            kill(pid_, sig);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    int pactl(const std::string &args) { return system(("pactl " + args + " >/dev/null 2>&1").c_str()); }

private:
    std::string dir_;
    pid_t pid_ = -1;
};

// Frames of the demo's loop for `seconds`; the longest SyncPlay in ms is kept
// for the report (a figure, not a test: the machine may be busy).
double frames(double seconds, double *worst_ms = nullptr)
{
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    double worst = 0;
    while (Clock::now() < end) {
        auto t0 = Clock::now();
        SyncPlay();
        worst = std::max(worst, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    if (worst_ms)
        *worst_ms = worst;
    return worst;
}

// How far the music being heard is behind the pictures' clock, in seconds, from
// the decoder's own position and the device's queue: independent of the
// module's book-keeping. Healthy, it stays at the small constant with which
// the music started.
//
// The clock is read on both sides of the device's answer, and a reading
// during which the process lost the processor (more than half a millisecond
// on a busy machine) is taken again: it would place the music early by the
// time lost.
double lag()
{
    for (int tries = 0; tries < 20; tries++) {
        snd_pcm_sframes_t delay = 0;
        const double before = getTimeInterval();
        if (!vl_audio || snd_pcm_delay(vl_audio, &delay) < 0)
            return NAN;
        const double after = getTimeInterval();
        if (after - before > 0.0005)
            continue;
        double rate = ov_info(&vl_music, -1)->rate;
        return 0.5 * (before + after) - (double)(ov_pcm_tell(&vl_music) - delay) / rate;
    }
    return NAN;
}

// The lag, settled: the median of a few readings over half a second of frames.
double settledLag()
{
    std::vector<double> v;
    for (int i = 0; i < 9; i++) {
        frames(0.05);
        v.push_back(lag());
    }
    std::sort(v.begin(), v.end());
    printf("lag readings %.4f .. %.4f\n", v.front(), v.back());
    return v[v.size() / 2];
}

// After a loss, a stall or a reopen the module first brings the music back
// to within a few milliseconds, then trims the rest away over the next
// seconds (every two seconds, a frame a chunk): the settled lag, read until
// it is within `tolerance` of `want` or `seconds` have passed. Prints how
// long that took.
double lagBackTo(double want, double tolerance, double seconds)
{
    const auto from = Clock::now();
    const auto until = from + std::chrono::duration<double>(seconds);
    double l = settledLag();
    while (!(std::fabs(l - want) <= tolerance) && Clock::now() < until)
        l = settledLag();
    printf("%s within %.1f ms after %.1f s more\n", std::fabs(l - want) <= tolerance ? "back" : "not back",
           tolerance * 1e3, std::chrono::duration<double>(Clock::now() - from).count());
    return l;
}

int lines(const std::string &s)
{
    return (int)std::count(s.begin(), s.end(), '\n');
}

int count(const std::string &s, const std::string &what)
{
    int n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        n++;
    return n;
}

char track[] = VL_TRACK;

}  // namespace

// Each test runs the music on a private server of its own, in step first.
class SoundServer : public testing::Test {
protected:
    // The music started and settled: `chunk` and the lag `before` measured.
    void startInStep()
    {
        startTime();
        InitMusic(track);
        ASSERT_NE(vl_audio, nullptr) << "the private server was not reachable";
        frames(3);  // past the music's own start-up
        chunk = (double)vl_frames / ov_info(&vl_music, -1)->rate;
        before = settledLag();
    }

    PrivateServer server;
    double chunk = 0, before = 0;
};

TEST_F(SoundServer, KilledThenRestartedTheMusicComesBackInStep)
{
    ASSERT_NO_FATAL_FAILURE(startInStep());
    ASSERT_FALSE(std::isnan(before));

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    server.stop(SIGKILL);
    double worst_gone = 0;
    frames(10, &worst_gone);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    printf("server gone for 10 s: %d lines on stdout, %d on stderr; longest frame feed %.1f ms\n%s%s", lines(out),
           lines(err), worst_gone, out.c_str(), err.c_str());
    EXPECT_EQ(vl_audio, nullptr) << "the lost device was not closed";
    EXPECT_EQ(count(err, "vesperlume: sound device lost"), 1) << err;
    EXPECT_LE(lines(out) + lines(err), 4) << "more than one line per state change";
    EXPECT_EQ(count(err, "ALSA lib"), 0) << "the library's own messages reach the terminal";

    ASSERT_TRUE(server.start());
    testing::internal::CaptureStderr();
    double worst_back = 0;
    frames(3, &worst_back);
    err = testing::internal::GetCapturedStderr();
    printf("server back: %s", err.c_str());
    ASSERT_NE(vl_audio, nullptr) << "the device was not opened again";
    EXPECT_EQ(count(err, "vesperlume: sound device back"), 1) << err;
    const double after = lagBackTo(before, chunk, 8);
    printf("lag behind the pictures: %.4f s before, %.4f s after (chunk %.4f s)\n", before, after, chunk);
    EXPECT_NEAR(after, before, chunk) << "the music did not come back at the pictures' time";
    FreeMusic();
}

TEST_F(SoundServer, AfterAnEightSecondStallTheMusicIsBackInStep)
{
    ASSERT_NO_FATAL_FAILURE(startInStep());

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_EQ(server.pactl("suspend-sink vl_private 1"), 0);
    frames(8);
    const double during = lag();
    ASSERT_EQ(server.pactl("suspend-sink vl_private 0"), 0);
    frames(2);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    const double after = lagBackTo(before, chunk, 8);
    printf("lag behind the pictures: %.4f s before, %.4f s at the end of the stall, %.4f s after (chunk %.4f s)\n%s%s",
           before, during, after, chunk, out.c_str(), err.c_str());
    ASSERT_GT(during, before + 4) << "the suspended sink did not hold the music: no stall to recover from";
    EXPECT_NEAR(after, before, chunk) << "the music stayed behind after the stall";
    EXPECT_LE(lines(out) + lines(err), 2);
    FreeMusic();
}

TEST_F(SoundServer, AServerThatDoesNotAnswerHoldsNoFrame)
{
    ASSERT_NO_FATAL_FAILURE(startInStep());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    server.stop(SIGKILL);
    frames(1.5);  // lost, and one attempt that fails at once
    ASSERT_EQ(vl_audio, nullptr);
    ASSERT_TRUE(server.start());
    server.hold(true);
    // Should an attempt wait for the stopped server, it waits until this lets it go.
    std::thread release([this] {
        std::this_thread::sleep_for(std::chrono::seconds(6));
        server.hold(false);
    });
    int fed = 0;
    auto end = Clock::now() + std::chrono::seconds(4);
    while (Clock::now() < end) {
        SyncPlay();
        fed++;
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    release.join();
    frames(3);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    printf("frames fed in 4 s with the server stopped: %d\n%s%s", fed, out.c_str(), err.c_str());
    // 4 s of 16-ms frames are about 240; a frame that waited for the server ends the loop after one or two.
    EXPECT_GT(fed, 60) << "a frame waited for the stopped server";
    ASSERT_NE(vl_audio, nullptr) << "the device was not opened once the server answered";
    EXPECT_EQ(count(err, "vesperlume: sound device back"), 1) << err;
    const double after = lagBackTo(before, chunk, 8);
    printf("lag behind the pictures: %.4f s before, %.4f s after (chunk %.4f s)\n", before, after, chunk);
    EXPECT_NEAR(after, before, chunk) << "the music did not come back at the pictures' time";
    FreeMusic();
}

TEST_F(SoundServer, AServerThatDoesNotAnswerAtTheStartHoldsOnlyTheStart)
{
    server.hold(true);
    std::thread release([this] {
        std::this_thread::sleep_for(std::chrono::seconds(5));
        server.hold(false);
    });
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    startTime();
    InitMusic(track);
    const bool waited = vl_audio != nullptr;  // only once the server answered, 5 s later
    frames(4);
    release.join();
    frames(2);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    printf("%s%s", out.c_str(), err.c_str());
    EXPECT_FALSE(waited) << "the start waited for the stopped server";
    EXPECT_EQ(count(err, "does not answer); running silent"), 1) << err;
    ASSERT_NE(vl_audio, nullptr) << "the device was not taken once the server answered";
    EXPECT_EQ(count(err, "vesperlume: sound device back"), 1) << err;
    FreeMusic();
}

// The null sink's clock runs about 0.26 ms a second fast against the system's
// (real devices are off by their own amount): untrimmed, the music would be
// 6 ms ahead of the pictures after these 25 s.
TEST_F(SoundServer, TheMusicStaysWithThePicturesWhenTheDeviceClockRunsOff)
{
    ASSERT_NO_FATAL_FAILURE(startInStep());
    frames(25);
    const double after = settledLag();
    printf("lag behind the pictures: %.4f s at 3 s, %.4f s at 28 s (chunk %.4f s)\n", before, after, chunk);
    EXPECT_NEAR(after, before, chunk) << "the music wandered away from the pictures";
    FreeMusic();
}
