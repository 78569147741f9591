/*
 * Runs ffmpeg and ffprobe as child processes to encode frames, cut and mux sound, join pieces and
 * probe results. Children start through spawn, which enters them in a fixed table that the kill
 * functions walk; waitChild and pollChild take them out again once reaped. Raw RGBA frames go down
 * a pipe to ffmpeg, written directly or by VideoFeed's thread from a pool of buffers. Sound is
 * planned by cutSound in blocks of 1024 samples, encoded with some surplus, trimmed by
 * selectSoundPackets and placed by muxArguments, so one SoundCut must serve all these steps. A
 * nonzero capture_stop_signal cuts short the waits for children and for free buffers.
 */
#include "video.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>

volatile sig_atomic_t capture_stop_signal = 0;

namespace {

constexpr int kMaxChildren = 300;  // --jobs 256 and the ffmpegs
// A slot holding 0 is free. The entries are volatile because a signal may interrupt the code that
// changes them.
volatile pid_t children[kMaxChildren];
volatile sig_atomic_t child_is_job[kMaxChildren];

// When the table is full the pid goes unrecorded: the group kills then miss it and isJob answers
// false, though waitChild can still wait for it by pid.
void remember(pid_t pid, bool job)
{
    for (int i = 0; i < kMaxChildren; i++)
        if (children[i] == 0) {
            // The flag goes in before the pid, since a nonzero pid is what makes the slot count as
            // used; code interrupting between the two stores sees no half-filled entry.
            child_is_job[i] = job;
            children[i] = pid;
            return;
        }
}

// Called once the child is reaped: its pid may then be given to an unrelated process, which a
// later kill from the table would hit.
void forget(pid_t pid)
{
    for (int i = 0; i < kMaxChildren; i++)
        if (children[i] == pid)
            children[i] = 0;
}

// An unknown pid counts as no job, so waitChild would kill it at once on a stop instead of giving
// it time.
bool isJob(pid_t pid)
{
    for (int i = 0; i < kMaxChildren; i++)
        if (children[i] == pid)
            return child_is_job[i];
    return false;
}

std::string decimal(double v, const char *format = "%.6f")
{
    char text[64];
    snprintf(text, sizeof text, format, v);
    return text;
}

}  // namespace

// With `jobs` false the job children are spared. The test for a positive pid matters: kill with 0
// would signal this program's own process group.
void killChildren(bool jobs)
{
    for (int i = 0; i < kMaxChildren; i++)
        if (children[i] > 0 && (jobs || !child_is_job[i]))
            kill(children[i], SIGKILL);
}

void terminateJobChildren()
{
    for (int i = 0; i < kMaxChildren; i++)
        if (children[i] > 0 && child_is_job[i])
            kill(children[i], SIGTERM);
}

// Starts args[0], looked up in PATH, with the given descriptors as its standard streams; a
// negative one becomes /dev/null. Returns only once the exec has succeeded or failed, so a missing
// program is reported here with its reason and not later as an odd exit status.
pid_t spawn(const std::vector<std::string> &arguments, int in, int out, int err, bool job, std::string &why)
{
    std::vector<std::string> args = arguments;
    // These pointers lead into the strings of `args`, which must therefore stay unchanged until
    // the exec.
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // A second pipe, closed by a successful exec, carries the errno of a failed one.
    int execfd[2];
    if (pipe2(execfd, O_CLOEXEC) != 0) {
        why = "cannot start " + args[0] + ": " + strerror(errno);
        return -1;
    }
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    pid_t pid = fork();
    if (pid < 0) {
        why = "cannot start " + args[0] + ": " + strerror(errno);
        close(execfd[0]);
        close(execfd[1]);
        if (null >= 0)
            close(null);
        return -1;
    }
    if (pid == 0) {
        // In a process group of its own, the child does not get the terminal's Ctrl-C directly;
        // this program decides how it ends.
        setpgid(0, 0);
        // The child takes the default actions, whatever this program set.
        sigset_t none;
        // A blocked mask and ignored signals both survive an exec. openFfmpeg makes this process
        // ignore SIGPIPE, for one, and later children would inherit that.
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGALRM})
            signal(sig, SIG_DFL);
        // The copies dup2 makes on 0, 1 and 2 lack the close-on-exec flag, so they stay open while
        // the pipe ends they came from close at the exec.
        dup2(in >= 0 ? in : null, 0);
        dup2(out >= 0 ? out : null, 1);
        dup2(err >= 0 ? err : null, 2);
        execvp(argv[0], argv.data());
        int e = errno;
        ssize_t ignored = write(execfd[1], &e, sizeof e);
        (void)ignored;
        // _exit, not exit: the child still holds copies of the parent's stdio buffers and exit
        // handlers, which must not run twice.
        _exit(127);
    }
    remember(pid, job);
    if (null >= 0)
        close(null);
    // The parent's copy of the write end has to go first, or the read below would never see the
    // end of the pipe after a successful exec.
    close(execfd[1]);
    int e = 0;
    ssize_t got;
    do
        got = read(execfd[0], &e, sizeof e);
    while (got < 0 && errno == EINTR);
    close(execfd[0]);
    // A full int means the exec failed and the child is exiting, so it is reaped here; a
    // successful exec gives 0 bytes.
    if (got == (ssize_t)sizeof e) {
        waitChild(pid);
        why = e == ENOENT && args[0].find('/') == std::string::npos
                  ? args[0] + " not found: install it (Debian package ffmpeg) to export video"
                  : "cannot run " + args[0] + ": " + strerror(e);
        return -1;
    }
    return pid;
}

// Returns the raw wait status, for WIFEXITED and the like, or -1 when the pid cannot be waited
// for. It polls instead of blocking so that a stop signal is noticed while the child runs on.
int waitChild(pid_t pid)
{
    int status = 0;
    bool killed = false;
    const bool job = isJob(pid);
    auto since = std::chrono::steady_clock::now();
    for (;;) {
        pid_t got = waitpid(pid, &status, WNOHANG);
        if (got == pid)
            break;
        if (got < 0 && errno != EINTR) {
            forget(pid);
            return -1;
        }
        if (capture_stop_signal && !killed) {
            // A job ends itself on SIGTERM, its own files removed; it has a
            // moment for that before the SIGKILL.
            if (!job || std::chrono::steady_clock::now() - since > std::chrono::milliseconds(500)) {
                kill(pid, SIGKILL);
                killed = true;
            } else {
                // Sent again on each 5 ms pass until the job ends or its 500 ms are over.
                kill(pid, SIGTERM);
            }
        } else if (!capture_stop_signal) {
            // Moved forward while no stop is asked for, so that the 500 ms count from the stop and
            // not from the start of the wait.
            since = std::chrono::steady_clock::now();
        }
        usleep(capture_stop_signal ? 5000 : 20000);
    }
    forget(pid);
    return status;
}

// Never blocks: false while the child runs. True means it is gone from the table, with its wait
// status, or -1 if it could not be waited for.
bool pollChild(pid_t pid, int &status)
{
    pid_t got;
    do
        got = waitpid(pid, &status, WNOHANG);
    while (got < 0 && errno == EINTR);
    if (got == 0)
        return false;
    if (got < 0)
        status = -1;
    forget(pid);
    return true;
}

// Collects the child's standard output in `out`; its error output is discarded. Returns what
// waitChild returns, or -1 with `why` set if it never started.
int runChild(const std::vector<std::string> &args, std::string &out, std::string &why)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        why = "cannot start " + args[0] + ": " + strerror(errno);
        return -1;
    }
    pid_t pid = spawn(args, -1, fds[1], -1, false, why);
    // While this copy of the write end is open, the read loop cannot reach the end of the output.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return -1;
    }
    out.clear();
    char buffer[4096];
    // The output is read to its end before the wait: a child facing a full pipe would block and
    // never exit.
    for (;;) {
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR && !capture_stop_signal)
            continue;
        if (n < 0 && errno == EINTR)
            kill(pid, SIGKILL);
        if (n <= 0)
            break;
        out.append(buffer, (size_t)n);
    }
    close(fds[0]);
    return waitChild(pid);
}

// The program name is left out, as openFfmpeg puts it in front. Options before "-i" describe the
// raw frames arriving on standard input, those after it the encoding.
std::vector<std::string> ffmpegArguments(const VideoSettings &s, const std::string &path)
{
    char size[32], rate[32], crf[16];
    snprintf(size, sizeof size, "%dx%d", s.width, s.height);
    snprintf(rate, sizeof rate, "%.6g", s.fps);
    snprintf(crf, sizeof crf, "%d", s.quality.crf);
    return {"-hide_banner", "-loglevel", "error",    "-nostdin", "-y",
            "-f",           "rawvideo",  "-pix_fmt", "rgba",     "-s",
            size,           "-r",        rate,       "-i",       "-",
            "-an",          "-c:v",      "libx264",  "-preset",  s.quality.preset,
            "-crf",         crf,         "-pix_fmt", "yuv420p",  "-f",
            "mp4",          path};
}

// Turns a time span into whole blocks. At 44100 Hz, start 10 and 1 second give samples 441000 to
// 485100, so blocks 431 up to but excluding 474: keep is 43, and the last packet lasts 485100 -
// 473 * 1024 = 748 samples.
SoundCut cutSound(double start, double seconds, int rate)
{
    SoundCut c;
    c.rate = rate;
    const long double s0 = (long double)start * rate, s1 = ((long double)start + seconds) * rate;
    // A hair below the block boundary counts as on it: times come from
    // frame numbers divided by the rate.
    auto block = [](long double s) { return (long)std::ceil(s / 1024 - 1e-6L); };
    c.first_block = s0 <= 0 ? 0 : block(s0);
    // Even a span shorter than a block keeps one packet.
    c.end_block = std::max(c.first_block + 1, block(s1));
    c.priming = c.first_block == 0;
    // Up to four earlier blocks are encoded as a lead-in and dropped again. In the example the
    // input starts at block 427 and skip is 5: the priming packet and four blocks.
    const long before = std::min(c.first_block, 4L);
    c.input_start = 1024 * (c.first_block - before);
    c.input_end = 1024 * (c.end_block + 2);
    c.skip = c.priming ? 0 : 1 + (int)before;
    c.keep = c.end_block - c.first_block + (c.priming ? 1 : 0);
    // Where the first kept packet lies relative to the start of the pictures, in seconds: 344 /
    // 44100 in the example, or -1024 / 44100 for a cut from 0, whose priming packet is kept.
    c.offset = (double)(((c.priming ? -1024.0L : 1024.0L * c.first_block) - s0) / rate);
    c.last_duration = std::clamp((long)std::llround(s1 - 1024.0L * (c.end_block - 1)), 1L, 1024L);
    return c;
}

// Returns 0 when the track cannot be opened as Ogg Vorbis.
int trackRate(const std::string &track)
{
    OggVorbis_File f;
    if (ov_fopen(track.c_str(), &f) != 0)
        return 0;
    vorbis_info *info = ov_info(&f, -1);
    const int rate = info ? (int)info->rate : 0;
    ov_clear(&f);
    return rate;
}

// The padding adds silence when the track ends before input_end, so the encoder still gets enough
// samples for the packets selectSoundPackets counts on.
std::vector<std::string> soundArguments(const SoundCut &c, const std::string &track, const std::string &path)
{
    const std::string filter = "atrim=start_sample=" + std::to_string(c.input_start) +
                               ":end_sample=" + std::to_string(c.input_end) +
                               ",asetpts=N/SR/TB,apad=whole_len=" + std::to_string(c.input_end - c.input_start);
    return {
        "ffmpeg", "-hide_banner", "-loglevel",     "error", "-nostdin", "-y",   "-f",  "ogg",  "-protocol_whitelist",
        "file",   "-i",           "file:" + track, "-af",   filter,     "-c:a", "aac", "-b:a", "192k",
        "-f",     "adts",         "file:" + path};
}

// Rewrites the encoder's file in place, leaving only the `keep` packets after the first `skip`.
// Nothing is written unless the whole file parses and holds enough packets.
bool selectSoundPackets(const SoundCut &c, const std::string &path, std::string &why)
{
    std::vector<unsigned char> data;
    {
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            why = "the sound encoder left nothing";
            return false;
        }
        unsigned char buffer[1 << 16];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0)
                data.insert(data.end(), buffer, buffer + n);
        close(fd);
    }
    // ADTS: a 7-byte header (9 with a checksum) holding the frame's length.
    std::vector<std::pair<size_t, size_t>> packets;
    for (size_t i = 0; i + 7 <= data.size();) {
        // The length has 13 bits spread over three bytes and includes the header: 0x80, 0x2e, 0x7f
        // give 0 + 46 * 8 + 3 = 371.
        const size_t length = ((size_t)(data[i + 3] & 3) << 11) | ((size_t)data[i + 4] << 3) | (data[i + 5] >> 5);
        // The mask passes over the bits for the MPEG version and the checksum. A length below 7 is
        // refused, as a 0 would keep the loop in place forever.
        if (data[i] != 0xff || (data[i + 1] & 0xf6) != 0xf0 || length < 7 || i + length > data.size()) {
            why = "the sound encoder wrote something other than AAC";
            return false;
        }
        packets.push_back({i, length});
        i += length;
    }
    if ((long)packets.size() < c.skip + c.keep) {
        why = "the sound encoder gave " + std::to_string(packets.size()) + " blocks of " +
              std::to_string(c.skip + c.keep);
        return false;
    }
    // Packets lie back to back, so the kept ones form a single byte range.
    const size_t from = packets[(size_t)c.skip].first;
    const size_t to = packets[(size_t)(c.skip + c.keep - 1)].first + packets[(size_t)(c.skip + c.keep - 1)].second;
    int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    bool ok = fd >= 0;
    for (size_t i = from; ok && i < to;) {
        ssize_t n = write(fd, data.data() + i, to - i);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        i += n > 0 ? (size_t)n : 0;
    }
    if (fd >= 0 && close(fd) != 0)
        ok = false;
    if (!ok)
        why = std::string("cannot write the sound: ") + strerror(errno);
    return ok;
}

std::vector<std::string> muxArguments(const SoundCut &c, const std::string &video, const std::string &sound,
                                      const std::string &path)
{
    // Durations in samples of the track's rate; only the last packet's changes.
    const std::string durations = "setts=duration=if(eq(N\\," + std::to_string(c.keep - 1) + ")\\," +
                                  std::to_string(c.last_duration) + "\\,DURATION):time_base=1/" +
                                  std::to_string(c.rate);
    // "-itsoffset" applies to the input that follows it, here the sound. Both streams are copied,
    // not encoded again.
    return {"ffmpeg",
            "-hide_banner",
            "-loglevel",
            "error",
            "-nostdin",
            "-y",
            "-protocol_whitelist",
            "file",
            "-i",
            "file:" + video,
            "-itsoffset",
            decimal(c.offset, "%.9f"),
            "-f",
            "aac",
            "-protocol_whitelist",
            "file",
            "-i",
            "file:" + sound,
            "-map",
            "0:v",
            "-map",
            "1:a",
            "-c",
            "copy",
            "-bsf:a",
            durations,
            "-movflags",
            "+faststart",
            "-movie_timescale",
            std::to_string(c.rate),
            "-f",
            "mp4",
            "file:" + path};
}

// `last_packet` is the index of the last sound packet counted over all joined pieces, from 0.
std::vector<std::string> joinArguments(const std::string &list, const std::string &path, int rate, long last_packet,
                                       long last_duration)
{
    // The concat demuxer gives the last packet a whole block: its duration
    // is set again, to where the pictures end.
    const std::string durations = "setts=duration=if(eq(N\\," + std::to_string(last_packet) + ")\\," +
                                  std::to_string(last_duration) + "\\,DURATION):time_base=1/" + std::to_string(rate);
    return {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "concat", "-safe", "0",
            "-protocol_whitelist", "file", "-i", "file:" + list, "-map", "0", "-c", "copy", "-bsf:a", durations,
            "-movflags", "+faststart", "-movie_timescale", std::to_string(rate), "-f", "mp4", "file:" + path};
}

// Fields that ffprobe does not report keep the caller's values, and a value that is no number,
// such as "N/A", reads as 0.
bool probeVideo(const std::string &path, VideoProbe &p, std::string &why)
{
    std::string out;
    const int status =
        runChild({"ffprobe", "-v", "error", "-count_packets", "-show_entries",
                  "stream=codec_type,nb_read_packets,duration:format=duration", "-of", "default", "file:" + path},
                 out, why);
    if (status != 0) {
        if (why.empty())
            why = "ffprobe cannot read it";
        return false;
    }
    // Sections [STREAM] ... [/STREAM], then [FORMAT]: key=value lines.
    std::string type, section;
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? out.size() : end + 1;
        if (line.size() > 2 && line[0] == '[') {
            section = line;
            // Cleared so that a stream's numbers are never credited to the stream before it; they
            // count only after its own codec_type line.
            type.clear();
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        const double v = atof(value.c_str());
        if (section == "[FORMAT]") {
            if (key == "duration")
                p.seconds = v;
        } else if (key == "codec_type") {
            type = value;
        } else if (type == "video" || type == "audio") {
            if (key == "nb_read_packets")
                (type == "video" ? p.video_packets : p.audio_packets) = std::lround(v);
            else if (key == "duration")
                (type == "video" ? p.video_seconds : p.audio_seconds) = v;
        }
    }
    return true;
}

bool openVideo(VideoWriter &v, const VideoSettings &s, const std::string &path, std::string &why)
{
    return openFfmpeg(v, ffmpegArguments(s, "file:" + path), why);
}

// `v` is filled in only on success. ffmpeg's messages go to this program's standard error.
bool openFfmpeg(VideoWriter &v, const std::vector<std::string> &arguments, std::string &why)
{
    std::vector<std::string> args = arguments;
    args.insert(args.begin(), "ffmpeg");
    int pipefd[2];
    if (pipe2(pipefd, O_CLOEXEC) != 0) {
        why = std::string("cannot start ffmpeg: ") + strerror(errno);
        return false;
    }
    pid_t pid = spawn(args, pipefd[0], -1, 2, false, why);
    // With the read end held by ffmpeg alone, its death makes the next write fail.
    close(pipefd[0]);
    if (pid < 0) {
        close(pipefd[1]);
        return false;
    }
    // A vanished ffmpeg must show as a failed write, not kill the renderer.
    signal(SIGPIPE, SIG_IGN);
    // A frame is megabytes: a larger pipe wakes ffmpeg and the writer less
    // often (the system's limit is taken when it is lower; it still works).
    fcntl(pipefd[1], F_SETPIPE_SZ, 1 << 20);
    v.pid = pid;
    v.fd = pipefd[1];
    v.frames = 0;
    return true;
}

// A pipe may take part of a frame at a time, so the loop goes on from where the last write ended.
// Only a complete frame is counted.
bool writeVideoFrame(VideoWriter &v, const unsigned char *rgba, size_t bytes)
{
    while (bytes > 0) {
        ssize_t n = write(v.fd, rgba, bytes);
        if (n < 0 && errno == EINTR && !capture_stop_signal)
            continue;
        if (n <= 0)
            return false;
        rgba += n;
        bytes -= (size_t)n;
    }
    v.frames++;
    return true;
}

// True only if ffmpeg exited with 0 and no stop came. A second call returns false and does no
// harm, since fd and pid are reset.
bool closeVideo(VideoWriter &v)
{
    // Closing the pipe tells ffmpeg that the frames are over; waiting before that would never end.
    if (v.fd >= 0)
        close(v.fd);
    v.fd = -1;
    if (v.pid <= 0)
        return false;
    const int status = waitChild(v.pid);
    v.pid = -1;
    return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && !capture_stop_signal;
}

// Leaves pid and fd in place, so closeVideo must still follow to reap the process.
void killVideo(VideoWriter &v)
{
    if (v.pid > 0)
        kill(v.pid, SIGKILL);
}

void abortVideo(VideoWriter &v)
{
    // Killed before the pipe closes, or ffmpeg could take the end of input as a normal finish.
    killVideo(v);
    closeVideo(v);
}

// Each buffer goes round from free_buffers to the caller (`filling`), to `queued`, to the thread's
// write and back. The mutex guards these lists and flags, and `changed` wakes both sides.
VideoFeed::VideoFeed(VideoWriter &video, size_t frame_bytes, int buffers) : video(video), bytes(frame_bytes)
{
    for (int i = 0; i < buffers; i++) {
        pool.emplace_back(frame_bytes);
        free_buffers.push_back(i);
    }
    // The thread starts with the stop signals blocked and keeps them so.
    sigset_t stops, before;
    sigemptyset(&stops);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&stops, sig);
    pthread_sigmask(SIG_BLOCK, &stops, &before);
    thread = std::thread(&VideoFeed::run, this);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

VideoFeed::~VideoFeed()
{
    stop();
}

// The buffer is the caller's to fill until send(). There is room for one index in `filling`, so
// each next() needs its send() before another.
unsigned char *VideoFeed::next()
{
    std::unique_lock<std::mutex> lock(m);
    // Timed, so that a stop signal is seen while ffmpeg takes nothing.
    while (!changed.wait_for(lock, std::chrono::milliseconds(50), [&] { return failed || !free_buffers.empty(); }))
        if (capture_stop_signal)
            return nullptr;
    if (failed)
        return nullptr;
    filling = free_buffers.back();
    free_buffers.pop_back();
    return pool[(size_t)filling].data();
}

bool VideoFeed::send()
{
    std::lock_guard<std::mutex> lock(m);
    if (filling >= 0) {
        queued.push_back(filling);
        filling = -1;
    }
    changed.notify_all();
    return !failed;
}

// `writing` is tested too, because the thread takes a buffer off the queue before it writes it.
bool VideoFeed::drain()
{
    std::unique_lock<std::mutex> lock(m);
    while (
        !changed.wait_for(lock, std::chrono::milliseconds(50), [&] { return failed || (queued.empty() && !writing); }))
        if (capture_stop_signal)
            return false;
    return !failed;
}

// Frames still queued are dropped, so drain() comes first when they matter. The join waits for a
// write under way, which ends when ffmpeg reads on or has been killed.
void VideoFeed::stop()
{
    {
        std::lock_guard<std::mutex> lock(m);
        stopping = true;
        changed.notify_all();
    }
    if (thread.joinable())
        thread.join();
}

void VideoFeed::run()
{
    std::unique_lock<std::mutex> lock(m);
    for (;;) {
        changed.wait(lock, [&] { return stopping || (!queued.empty() && !failed); });
        if (stopping)
            return;
        const int buffer = queued.front();
        queued.pop_front();
        writing = true;
        // Unlocked during the write, so the caller can fill and queue other frames meanwhile;
        // `buffer` is in neither list and nobody else touches it.
        lock.unlock();
        const bool ok = writeVideoFrame(video, pool[(size_t)buffer].data(), bytes);
        lock.lock();
        writing = false;
        free_buffers.push_back(buffer);
        if (!ok) {
            // After a failure the thread writes nothing more and sleeps until stop(), while
            // next(), send() and drain() report it.
            failed = true;
            queued.clear();
        }
        changed.notify_all();
    }
}
