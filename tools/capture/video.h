// Video export: raw frames piped to Debian's ffmpeg, muxed with the soundtrack
// into an H.264/AAC MP4. ffmpeg is started without a shell, arguments as a list.
#pragma once
#include <signal.h>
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

// The first stop signal (SIGINT, SIGTERM, SIGHUP) the tool received, 0
// before; every wait of the export looks at it at least every 50 ms.
extern volatile sig_atomic_t capture_stop_signal;

// Programs the tool starts (ffmpeg, ffprobe, the processes of --jobs) are
// registered while they run, so that a stop signal or a lost display ends
// them at once. Both calls are safe in a signal handler.
void killChildren(bool jobs);  // SIGKILL to all of them, those of --jobs with `jobs`
void terminateJobChildren();   // SIGTERM to the processes of --jobs
// Starts `args` (args[0] found on PATH) without a shell, in a process group
// of its own, standard input from `in` and standard output and error to
// `out` and `err` (-1: /dev/null); -1 with the reason in `why`.
pid_t spawn(const std::vector<std::string> &args, int in, int out, int err, bool job, std::string &why);
// Waits for a started program and forgets it: its wait status, or -1. A
// stop signal meanwhile kills it (SIGKILL; SIGTERM first for a job) and
// the wait goes on until it is reaped.
int waitChild(pid_t pid);
// Whether it has ended (then forgotten, its wait status in `status`).
bool pollChild(pid_t pid, int &status);
// Runs a program to its end, its standard output returned in `out`; the
// wait status.
int runChild(const std::vector<std::string> &args, std::string &out, std::string &why);

struct VideoSettings {
    int width = 0, height = 0;
    double fps = 60;
    VideoQuality quality = kFinalQuality;
};

// ffmpeg's arguments (after the program's name) for the pictures alone,
// RGBA frames on standard input encoded as H.264 into `path`.
std::vector<std::string> ffmpegArguments(const VideoSettings &s, const std::string &path);

// The sound of an export, cut on the track's own grid of AAC blocks (1024
// samples from the track's first sample). Every export keeps the blocks
// that start within its time, so consecutive exports (the parts of one, or
// ranges that follow each other) hold consecutive blocks, and joined without
// a new encoding they are the very stream one export would hold: no block
// twice, none missing. The last block ends past the pictures; its duration
// says where they end, so the next export starts right after. An export's
// blocks are encoded with four blocks of the track before them and two
// after, so the encoder's state at the seam is what it would be in one
// export; the blocks before are then dropped. The first block of an export
// from 0 follows the encoder's priming, as always; a later one follows the
// block before it, which is in the export before (alone, the export starts
// its sound with a fade over 23 ms). Past the track's end the sound is
// silence.
struct SoundCut {
    int rate = 44100;
    long first_block = 0, end_block = 0;  // blocks [first, end) kept
    bool priming = false;                 // the encoder's priming packet kept (an export from 0)
    long input_start = 0, input_end = 0;  // track samples fed to the encoder
    int skip = 0;                         // packets dropped before the first kept
    long keep = 0;                        // packets kept
    double offset = 0;                    // seconds from the first frame to the first kept packet
    long last_duration = 1024;            // samples of the last packet that count
};
// The cut for pictures from `start` for `seconds` (demo time).
SoundCut cutSound(double start, double seconds, int rate);
// The track's sample rate, 0 when it cannot be read.
int trackRate(const std::string &track);
// ffmpeg's arguments for the cut's sound, encoded as AAC in ADTS into `path`.
std::vector<std::string> soundArguments(const SoundCut &cut, const std::string &track, const std::string &path);
// Keeps the cut's packets of the ADTS file `path` (rewritten in place).
bool selectSoundPackets(const SoundCut &cut, const std::string &path, std::string &why);
// ffmpeg's arguments that put the pictures of `video` and the packets of
// `sound` together into `path` without encoding anything again.
std::vector<std::string> muxArguments(const SoundCut &cut, const std::string &video, const std::string &sound,
                                      const std::string &path);
// ffmpeg's arguments that join finished exports with the concat demuxer
// (list: an ffconcat file naming them) into `path`, without new encoding.
// The edit lists (where the sound starts) are written in the sound's own
// samples, not in the default milliseconds (`rate`, that of the sound); the
// last of the sound's packets (`last_packet`, from 0) lasts `last_duration`
// samples, as in the last export.
std::vector<std::string> joinArguments(const std::string &list, const std::string &path, int rate, long last_packet,
                                       long last_duration);

// What ffprobe finds in a written video.
struct VideoProbe {
    long video_packets = -1, audio_packets = -1;
    double video_seconds = 0, audio_seconds = 0, seconds = 0;
};
bool probeVideo(const std::string &path, VideoProbe &probe, std::string &why);

struct VideoWriter {
    pid_t pid = -1;
    int fd = -1;
    long frames = 0;
};

// Starts ffmpeg for the pictures. File names go to ffmpeg with the "file:"
// protocol, so no name is read as an option or another protocol, and the
// sound is read as Ogg whatever its content looks like. false, with the
// reason in `why`, when ffmpeg cannot be started (not installed, say).
// ffmpeg runs in a process group of its own, so a Ctrl-C at the terminal
// reaches only this program, which then decides what becomes of the file.
bool openVideo(VideoWriter &v, const VideoSettings &s, const std::string &path, std::string &why);
// The same with arguments of the caller's.
bool openFfmpeg(VideoWriter &v, const std::vector<std::string> &args, std::string &why);
// Writes one RGBA frame, top row first. false when ffmpeg has gone away or
// a stop signal came.
bool writeVideoFrame(VideoWriter &v, const unsigned char *rgba, size_t bytes);
// Closes the pipe and waits (see waitChild); true when ffmpeg finished cleanly.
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
