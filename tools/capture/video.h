// Video export: raw frames piped to Debian's ffmpeg, muxed with the soundtrack
// into an H.264/AAC MP4. ffmpeg is started without a shell, arguments as a list.
#pragma once
#include <sys/types.h>

#include <string>

struct VideoWriter {
    pid_t pid = -1;
    int fd = -1;
    long frames = 0;
};

// Starts ffmpeg; the audio starts at demo time `from` so that picture and
// sound keep the demo's own alignment. Both file names go to ffmpeg with the
// "file:" protocol, so no name is read as an option or another protocol, and
// the sound is read as Ogg whatever its content looks like. false, with the
// reason in `why`, when ffmpeg cannot be started (not installed, say).
// ffmpeg runs in a process group of its own, so a Ctrl-C at the terminal
// reaches only this program, which then decides what becomes of the file.
bool openVideo(VideoWriter &v, const std::string &path, int width, int height, double fps, double from,
               const std::string &audio, std::string &why);
// Writes one RGBA frame, top row first. false when ffmpeg has gone away.
bool writeVideoFrame(VideoWriter &v, const unsigned char *rgba, size_t bytes);
// Closes the pipe and waits; true when ffmpeg finished cleanly.
bool closeVideo(VideoWriter &v);
// Stops ffmpeg at once (SIGKILL) and waits for it: the export is abandoned.
void abortVideo(VideoWriter &v);
