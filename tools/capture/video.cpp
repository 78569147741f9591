#include "video.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

bool openVideo(VideoWriter &v, const std::string &path, int width, int height, double fps, double from,
               const std::string &audio, std::string &why)
{
    char size[32], rate[32], start[32];
    snprintf(size, sizeof size, "%dx%d", width, height);
    snprintf(rate, sizeof rate, "%.6g", fps);
    snprintf(start, sizeof start, "%.6f", from);
    std::vector<std::string> args = {"ffmpeg",
                                     "-hide_banner",
                                     "-loglevel",
                                     "error",
                                     "-y",
                                     "-f",
                                     "rawvideo",
                                     "-pix_fmt",
                                     "rgba",
                                     "-s",
                                     size,
                                     "-r",
                                     rate,
                                     "-i",
                                     "-",
                                     "-ss",
                                     start,
                                     "-f",
                                     "ogg",
                                     "-protocol_whitelist",
                                     "file",
                                     "-i",
                                     "file:" + audio,
                                     "-map",
                                     "0:v",
                                     "-map",
                                     "1:a",
                                     "-c:v",
                                     "libx264",
                                     "-preset",
                                     "medium",
                                     "-crf",
                                     "18",
                                     "-pix_fmt",
                                     "yuv420p",
                                     "-c:a",
                                     "aac",
                                     "-b:a",
                                     "192k",
                                     "-shortest",
                                     "-movflags",
                                     "+faststart",
                                     "file:" + path};
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // A second pipe, closed by a successful exec, carries the errno of a failed one.
    int pipefd[2], execfd[2];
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
        _exit(127);
    }
    close(pipefd[0]);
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
    v.pid = pid;
    v.fd = pipefd[1];
    v.frames = 0;
    return true;
}

bool writeVideoFrame(VideoWriter &v, const unsigned char *rgba, size_t bytes)
{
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

void abortVideo(VideoWriter &v)
{
    if (v.pid > 0)
        kill(v.pid, SIGKILL);
    closeVideo(v);
}
