/*
 * Exports video by starting ffmpeg as a child process and feeding it raw frames through a pipe on
 * its standard input. openVideo builds the argument list and openFfmpeg does the fork and exec,
 * leaving the process id and the pipe's write end in VideoWriter. Frames go in through
 * writeVideoFrame, and closeVideo ends the stream and collects the exit status. VideoFeed puts a
 * thread between the drawing side and that pipe: buffer indices travel from free_buffers through
 * `filling` and `queued` and back, guarded by one mutex and one condition variable. The
 * VideoWriter must stay open for as long as the feed's thread may write to it.
 */
#include "video.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

std::vector<std::string> ffmpegArguments(const VideoSettings &s, const std::string &path)
{
    char size[32], rate[32], start[32], length[32], crf[16];
    snprintf(size, sizeof size, "%dx%d", s.width, s.height);
    snprintf(rate, sizeof rate, "%.6g", s.fps);
    snprintf(start, sizeof start, "%.6f", s.from);
    snprintf(crf, sizeof crf, "%d", s.quality.crf);
    // The sound exactly as long as the pictures, so that exports of
    // consecutive ranges join without a gap (AAC would pad to its next block).
    snprintf(length, sizeof length, "%.6f", s.frames / s.fps);
    // ffmpeg applies options to the next file named, so the raw format, size and rate must stand
    // before "-i -", and the sound's -ss and -t before its own -i.
    std::vector<std::string> args = {"-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt",
                                     "rgba",         "-s",        size,    "-r", rate, "-i",       "-"};
    if (!s.audio.empty()) {
        args.insert(args.end(), {"-ss", start});
        if (s.frames > 0)
            args.insert(args.end(), {"-t", length});
        args.insert(args.end(), {"-f", "ogg", "-protocol_whitelist", "file", "-i", "file:" + s.audio, "-map", "0:v",
                                 "-map", "1:a"});
    }
    args.insert(args.end(), {"-c:v", "libx264", "-preset", s.quality.preset, "-crf", crf, "-pix_fmt", "yuv420p"});
    if (!s.audio.empty())
        args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k", "-shortest", "-movflags", "+faststart"});
    args.push_back(path);
    return args;
}

bool openVideo(VideoWriter &v, const VideoSettings &s, const std::string &path, std::string &why)
{
    return openFfmpeg(v, ffmpegArguments(s, "file:" + path), why);
}

bool openFfmpeg(VideoWriter &v, const std::vector<std::string> &arguments, std::string &why)
{
    // argv holds pointers into these strings, so `args` must not change once they are taken. Both
    // are built before the fork, which leaves the child nothing to allocate.
    std::vector<std::string> args = arguments;
    args.insert(args.begin(), "ffmpeg");
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // A second pipe, closed by a successful exec, carries the errno of a failed one.
    int pipefd[2], execfd[2];
    // Close-on-exec keeps ffmpeg from inheriting the write end; holding it, ffmpeg would never see
    // its input end. The copy dup2 makes on descriptor 0 does not carry the flag.
    if (pipe2(pipefd, O_CLOEXEC) != 0) {
        why = std::string("cannot start ffmpeg: ") + strerror(errno);
        return false;
    }
    if (pipe2(execfd, O_CLOEXEC) != 0) {
        why = std::string("cannot start ffmpeg: ") + strerror(errno);
        close(pipefd[0]);
        close(pipefd[1]);
        return false;
    }
    pid_t pid = fork();
    if (pid < 0) {
        why = std::string("cannot start ffmpeg: ") + strerror(errno);
        for (int fd : {pipefd[0], pipefd[1], execfd[0], execfd[1]})
            close(fd);
        return false;
    }
    if (pid == 0) {
        setpgid(0, 0);
        dup2(pipefd[0], 0);
        execvp("ffmpeg", argv.data());
        int err = errno;
        ssize_t ignored = write(execfd[1], &err, sizeof err);
        (void)ignored;
        // _exit skips the exit handlers and the stdio buffers copied from the parent, which would
        // otherwise run or be flushed twice.
        _exit(127);
    }
    close(pipefd[0]);
    // The parent's copy of the write end must be closed first, or the read below would never see
    // the end of the pipe. No bytes then means that exec succeeded, a whole int that it failed.
    close(execfd[1]);
    int err = 0;
    ssize_t got;
    do
        got = read(execfd[0], &err, sizeof err);
    while (got < 0 && errno == EINTR);
    close(execfd[0]);
    if (got == (ssize_t)sizeof err) {
        waitpid(pid, nullptr, 0);
        close(pipefd[1]);
        why = err == ENOENT ? "ffmpeg not found: install it (Debian package ffmpeg) to export video"
                            : std::string("cannot run ffmpeg: ") + strerror(err);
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

bool writeVideoFrame(VideoWriter &v, const unsigned char *rgba, size_t bytes)
{
    // A pipe may take only part of a frame, so the loop goes on from where the last write stopped.
    // The frame is counted once its last byte is in.
    while (bytes > 0) {
        ssize_t n = write(v.fd, rgba, bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        rgba += n;
        bytes -= (size_t)n;
    }
    v.frames++;
    return true;
}

bool closeVideo(VideoWriter &v)
{
    // Closing the pipe is what tells ffmpeg that the stream is over, so it has to come before the
    // wait. Both fields are then reset, and a second call returns false without touching a reused
    // descriptor or process id.
    if (v.fd >= 0)
        close(v.fd);
    v.fd = -1;
    int status = 0;
    if (v.pid > 0 && waitpid(v.pid, &status, 0) == v.pid) {
        v.pid = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return false;
}

void killVideo(VideoWriter &v)
{
    if (v.pid > 0)
        kill(v.pid, SIGKILL);
}

// The kill comes first: closing the pipe first would let ffmpeg finish the file as if the export
// were complete.
void abortVideo(VideoWriter &v)
{
    killVideo(v);
    closeVideo(v);
}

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
    // Started last, when the pool and the free list are filled, because run() may use them at
    // once. A new thread inherits its creator's signal mask, hence the block before and the
    // restore after.
    thread = std::thread(&VideoFeed::run, this);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

VideoFeed::~VideoFeed()
{
    stop();
}

// Only one index is remembered in `filling`, so send() must follow before next() is called again.
// The buffer is in neither list meanwhile, and the caller can fill it without the lock.
unsigned char *VideoFeed::next()
{
    std::unique_lock<std::mutex> lock(m);
    changed.wait(lock, [&] { return failed || !free_buffers.empty(); });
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

bool VideoFeed::drain()
{
    std::unique_lock<std::mutex> lock(m);
    // An empty queue is not enough: run() takes the last buffer off before writing it, and
    // `writing` covers that gap.
    changed.wait(lock, [&] { return failed || (queued.empty() && !writing); });
    return !failed;
}

void VideoFeed::stop()
{
    {
        // The lock is released before the join, since the thread needs the mutex to wake and see
        // `stopping`. A second call, as from the destructor, finds nothing to join.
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
        // The write can block for long, so the lock is dropped to let next() and send() go on. The
        // buffer is in no list at this point, so nobody else can reuse it.
        lock.unlock();
        const bool ok = writeVideoFrame(video, pool[(size_t)buffer].data(), bytes);
        lock.lock();
        writing = false;
        free_buffers.push_back(buffer);
        if (!ok) {
            // After a failure the wait above lets the thread pass only for `stopping`, so it
            // sleeps until stop() is called.
            failed = true;
            queued.clear();
        }
        changed.notify_all();
    }
}
