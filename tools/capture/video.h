// Video export: raw frames piped to Debian's ffmpeg, muxed with the soundtrack
// into an H.264/AAC MP4. ffmpeg is started without a shell, arguments as a list.
#pragma once
#include <sys/types.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// What an export trades: the x264 preset and the supersampling. Final is the
// default, the quality to publish; draft draws at the frame's size and
// encodes with a fast preset, for checking timing and cuts.
struct VideoQuality {
    const char *name;
    const char *preset;
    int crf;
    int supersample;
};
constexpr VideoQuality kFinalQuality = {"final", "medium", 18, 2};
constexpr VideoQuality kDraftQuality = {"draft", "ultrafast", 18, 1};

struct VideoSettings {
    int width = 0, height = 0;
    double fps = 60;
    double from = 0;    // demo time of the first frame: where the sound starts
    long frames = 0;    // the sound is cut to these frames' length (0: not cut)
    std::string audio;  // the Ogg track
    VideoQuality quality = kFinalQuality;
};

// ffmpeg's arguments (after the program's name) for an export of RGBA frames
// on standard input into `path`. With an empty `audio` the video goes alone
// (the start-up estimate's trial encode uses that, into "-f null").
std::vector<std::string> ffmpegArguments(const VideoSettings &s, const std::string &path);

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
bool openVideo(VideoWriter &v, const VideoSettings &s, const std::string &path, std::string &why);
// The same with arguments of the caller's.
bool openFfmpeg(VideoWriter &v, const std::vector<std::string> &args, std::string &why);
// Writes one RGBA frame, top row first. false when ffmpeg has gone away.
bool writeVideoFrame(VideoWriter &v, const unsigned char *rgba, size_t bytes);
// Closes the pipe and waits; true when ffmpeg finished cleanly.
bool closeVideo(VideoWriter &v);
// Stops ffmpeg at once (SIGKILL) and waits for it: the export is abandoned.
void abortVideo(VideoWriter &v);
// Only the SIGKILL: a write to ffmpeg that is under way then fails at once.
void killVideo(VideoWriter &v);

// Frames handed to ffmpeg by a thread of its own, so that drawing and
// reading back go on while ffmpeg takes the frames before. A few frame
// buffers go round: the drawing side fills a free one and queues it, the
// thread writes the queue in order and frees each buffer after its write.
// When all buffers are queued the drawing side waits; when a write fails
// (ffmpeg has gone away) every later call says so and nothing more is written.
// The thread takes none of the stop signals: they reach the drawing side.
class VideoFeed {
public:
    VideoFeed(VideoWriter &video, size_t frame_bytes, int buffers);
    ~VideoFeed();
    VideoFeed(const VideoFeed &) = delete;
    VideoFeed &operator=(const VideoFeed &) = delete;

    // A free buffer for the next frame, or nullptr once a write has failed.
    unsigned char *next();
    // Queues the buffer next() gave; false once a write has failed.
    bool send();
    // Waits until everything queued is written; false when a write failed.
    bool drain();
    // Stops the thread (ffmpeg must have been stopped, or the pipe closed,
    // if a write may be pending); queued frames are dropped.
    void stop();

private:
    void run();

    VideoWriter &video;
    size_t bytes;
    std::vector<std::vector<unsigned char>> pool;
    std::vector<int> free_buffers;
    std::deque<int> queued;
    int filling = -1;
    bool writing = false, failed = false, stopping = false;
    std::mutex m;
    std::condition_variable changed;
    std::thread thread;
};
