// vesperlume-capture: plays the real demo with a controlled clock and writes
// chosen frames as PNG files, or a contact sheet of the whole timeline.
//
// The demo's own InitQuillox and PlayQuillox run unchanged: this program only
// hands the frame loop's frame (vlDrawFrame) the instant it wants and reads
// each frame back before the swap.

// Before Xlib, whose None macro would clash with the number checks' enum.
#include "assetfile.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <getopt.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "capture_image.h"
#include "frame_target.h"
#include "headless.h"
#include "output.h"
#include "replay.h"
#include "video.h"
#include "quillox.h"
#include "quillox_timeline.h"
#include "vl_args.h"
#include "vl_frameloop.h"
#include "vl_paths.h"
#include "vl_present.h"
#include "vl_start.h"
#include "vl_x11.h"

#ifndef VL_VERSION
#define VL_VERSION "unknown"
#endif

namespace {

const char *usage =
    "usage: vesperlume-capture [--size WxH] [--out DIR] [--at T1,T2,...] [--fps N]\n"
    "                          [--from A --to B --fps N] [--contact-sheet FILE]\n"
    "       vesperlume-capture --video FILE.mp4 [--size WxH] [--fps N] [--from A --to B]\n"
    "                          [--quality draft|final] [--part K/N | --jobs N]\n"
    "       vesperlume-capture --video FILE.mp4 [--from A --to B --fps N] --join PART...\n"
    "       (all also take [--supersample N] and [--headless])\n"
    "       vesperlume-capture --bench [--frames N] [--size WxH] [--present WxH] [--samples N]\n"
    "       vesperlume-capture --bench --from A --to B --fps N [--size WxH] [--supersample N]\n"
    "       vesperlume-capture --help | --version\n"
    "\n"
    "Renders frames of the demo at chosen clock times (seconds on the demo's\n"
    "timeline) and writes them as DIR/tSSSS.mmm.png (t0070.200.png for 70.2 s).\n"
    "  --size WxH            window and frame size (default 640x480)\n"
    "  --out DIR             directory for the frames (default .), made when missing\n"
    "  --at LIST             single times, comma separated (--fps N alone: the\n"
    "                        rate of the run they are frames of, see below)\n"
    "  --from A --to B --fps N   every frame from A to B at N frames per second\n"
    "  --contact-sheet FILE  one labelled frame from the middle of each of the\n"
    "                        24 timeline rows, on one PNG image\n"
    "  --video FILE.mp4      every frame at a fixed rate (default 60 fps, 1920x1080,\n"
    "                        from 0 to 5 s into the closing scene), piped to ffmpeg\n"
    "                        and muxed with data/anotherworld.ogg as H.264/AAC\n"
    "  --quality Q           with --video: final (the default) draws each frame at\n"
    "                        twice the size and encodes with x264's medium preset;\n"
    "                        draft draws at the frame's size and encodes with the\n"
    "                        ultrafast preset, several times sooner, for checking\n"
    "                        timing and cuts\n"
    "  --part K/N            with --video: part K of N of the frames, split by\n"
    "                        frame index; the N parts joined with ffmpeg's concat\n"
    "                        demuxer are the whole, pictures and sound\n"
    "  --jobs N              with --video: the N parts by N processes at once,\n"
    "                        joined into FILE.mp4\n"
    "  --join PART...        with --video: joins finished parts into FILE.mp4\n"
    "                        without new encoding, checking frames and sound\n"
    "  --headless            draw through EGL without a display server (the\n"
    "                        default when DISPLAY is not set)\n"
    "  --supersample N       draw each frame at N times the size (N = 1..4; default\n"
    "                        2 with --video at final quality, else 1) and filter it\n"
    "                        down on the GPU, for smooth edges on any driver\n"
    "  --bench               frame times per timeline row: N frames (default 20)\n"
    "                        spread over each row, drawn and finished (glFinish),\n"
    "                        median and 95th percentile in milliseconds, and the\n"
    "                        median processor time of the process per frame;\n"
    "                        with --from/--to/--fps: every frame of the range drawn\n"
    "                        and finished as an export draws it (at the\n"
    "                        supersampled size, not filtered or read back)\n"
    "  --present WxH         with --bench: a window of WxH showing the picture of\n"
    "                        --size scaled as fullscreen does, and each row timed\n"
    "                        both drawn 1:1 and through the scaling blit\n"
    "  --samples N           with --bench: frames drawn with N samples per pixel\n"
    "                        (2..8) into the demo's multisampled target, resolved\n"
    "                        onto the window as the demo does\n"
    "\n"
    "The files are read from data/ and shaders/ in the working directory, beside\n"
    "the executable or in the installed share/vesperlume; relative output names\n"
    "are taken from the directory the tool was started in.\n"
    "\n"
    "Times go up to 86400 s and rates up to 10000 frames per second; above 500\n"
    "per second the names carry more decimals (t0010.0005.png), so that no two\n"
    "frames share a name. Every file is written under a hidden temporary name\n"
    "and renamed when complete; Ctrl-C stops after the frame in hand.\n"
    "\n"
    "Every frame is the one a single run from 0 at the rate (--fps; 60 when\n"
    "only --at or --contact-sheet is given) draws at that instant, however it\n"
    "is reached: the scenes that keep state between frames (the rat's head\n"
    "pose, the phage crowd's jumping camera, the cell colony) are first\n"
    "replayed through that run's frames of their row. So --at T alone, a range\n"
    "from A and a whole export show the same frame at T, and --video exports of\n"
    "consecutive ranges (--from A --to B, then --from B + 1/fps) join into the\n"
    "whole with ffmpeg's concat demuxer, picture for picture.\n"
    "\n"
    "--video says before the first frame how many frames there are and about\n"
    "how long they will take, from three frames drawn and encoded first; the\n"
    "progress bar refines it as it goes.\n";

// Limits checked before anything is allocated or rendered.
constexpr double max_time = 86400;  // a day: the demo lasts six minutes
constexpr double max_fps = 10000;
constexpr long max_sheet_side = 16384;  // the contact sheet, in pixels

struct Options {
    int width = 640, height = 480;
    std::string out = ".";
    std::vector<double> times;  // --at, sorted, each once
    bool range = false;         // --from/--to/--fps
    long count = 0;             // frames of the range
    int decimals = 3;           // of the seconds in frame names
    std::string sheet;
    std::string video;
    double from = 0, to = 0, fps = 0;
    bool bench = false;
    int frames = 20;
    int present_w = 0, present_h = 0;
    int supersample = 0;  // 0: the default of the mode
    int samples = 0;
    bool headless = false;     // EGL without a display server, also the default without DISPLAY
    long part = 0, parts = 0;  // --part K/N (0: the whole)
    int jobs = 1;              // --jobs N
    bool join = false;         // --join PART...
    std::vector<std::string> join_parts;
    VideoQuality quality = kFinalQuality;
    bool quality_given = false;
    // The run from 0 whose frames every frame equals (see replay.h), and the
    // first frame of the range on it.
    FrameGrid grid;
    long first_frame = 0;
    // With --video: the frames of the range this run exports (a part's, or all).
    long part_first = 0, part_count = 0;
    bool video_needs_extension = false;  // a file name that does not end in .mp4, .m4v or .mov
};

// The default video runs through the timeline and a few seconds of the close.
constexpr double video_end = kEndeStart + 5;

[[noreturn]] void fail(const char *what, const char *arg = "")
{
    warning("vesperlume-capture", 0, "%s%s (see --help)", what, arg);
    exit(2);
}

double number(const char *s)
{
    char *end = nullptr;
    double v = strtod(s, &end);
    if (end == s || *end || !std::isfinite(v))
        fail("not a number: ", s);
    return v;
}

// Clock times start at 0: the demo has nothing before its clock starts.
double instant(const char *s)
{
    double v = number(s);
    if (v < 0)
        fail("a time before the start: ", s);
    if (v > max_time)
        fail("a time past 86400 s (a day): ", s);
    return v;
}

// One side of a size: decimal digits only, 16 to 8192, read without overflow.
bool side(const char *&p, int &v)
{
    if (*p < '0' || *p > '9')
        return false;
    char *end;
    errno = 0;
    unsigned long n = strtoul(p, &end, 10);
    if (errno == ERANGE || n < 16 || n > 8192)
        return false;
    v = (int)n;
    p = end;
    return true;
}

void size(const char *v, int &w, int &h)
{
    const char *p = v;
    if (!side(p, w) || *p++ != 'x' || !side(p, h) || *p)
        fail("bad size (16 to 8192 a side): ", v);
}

// Output names are fixed before the tool moves to its data directory.
std::string fromStartDir(const std::string &path)
{
    if (path.empty() || path[0] == '/')
        return path;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd))
        fail("cannot read the working directory");
    return std::string(cwd) + "/" + path;
}

// mkdir -p: true when dir exists as a directory afterwards.
bool makeDirectories(const std::string &dir)
{
    for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        std::string part = dir.substr(0, slash);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Frame n of the range, computed from n so that no error accumulates, on
// the grid of a run from 0 whenever the range starts on it.
double rangeTime(const Options &o, long n)
{
    return o.grid.time(o.first_frame + n);
}

// The grid of a range (or export) from `from` at `fps`.
void setGrid(Options &o, double from, double fps)
{
    o.grid = FrameGrid::from(from, fps);
    o.first_frame = o.grid.origin == 0 ? std::lround(from * fps) : 0;
}

std::string frameFile(double t, int decimals)
{
    char name[64];
    snprintf(name, sizeof name, "t%0*.*f.png", 5 + decimals, decimals, t);
    return name;
}

std::string frameName(const std::string &dir, double t, int decimals)
{
    return dir + "/" + frameFile(t, decimals);
}

[[noreturn]] void clash(const std::string &a, const std::string &b, double t, int decimals)
{
    std::string what = a + " and " + b + " would both be written as " + frameFile(t, decimals) + ": ";
    fail(what.c_str(), "give times further apart");
}

// No two different times may share a file name: --at times are compared
// with each other and with the nearest frames of the range, after rounding
// to the names' decimals. The same time given twice is one frame.
void checkNames(Options &o, std::vector<std::pair<double, std::string>> &at)
{
    std::sort(at.begin(), at.end());
    for (size_t i = 0; i < at.size(); i++) {
        if (i > 0 && at[i].first == at[i - 1].first)
            continue;
        if (i > 0 && frameFile(at[i].first, o.decimals) == frameFile(at[i - 1].first, o.decimals))
            clash("--at " + at[i - 1].second, at[i].second, at[i].first, o.decimals);
        o.times.push_back(at[i].first);
    }
    if (!o.range)
        return;
    for (const auto &[t, text] : at) {
        long n = (long)std::floor((t - o.from) * o.fps);
        for (long k : {n - 1, n, n + 1}) {
            if (k < 0 || k >= o.count || rangeTime(o, k) == t ||
                frameFile(rangeTime(o, k), o.decimals) != frameFile(t, o.decimals))
                continue;
            char at_frame[64];
            snprintf(at_frame, sizeof at_frame, "the frame at %.9g s of --from/--to/--fps", rangeTime(o, k));
            clash("--at " + text, at_frame, t, o.decimals);
        }
    }
}

Options parse(int argc, char **argv)
{
    Options o;
    double from = NAN, to = NAN, fps = NAN;
    std::vector<std::pair<double, std::string>> atItems;  // time, as written
    bool sized = false;
    enum {
        kSize = 256,
        kPresent,
        kOut,
        kAt,
        kFrom,
        kTo,
        kFps,
        kBench,
        kFrames,
        kSupersample,
        kSamples,
        kQuality,
        kVideo,
        kSheet,
        kHeadless,
        kPart,
        kJobs,
        kJoin,
        kHelp,
        kVersion
    };
    static const option longs[] = {{"size", required_argument, nullptr, kSize},
                                   {"present", required_argument, nullptr, kPresent},
                                   {"out", required_argument, nullptr, kOut},
                                   {"at", required_argument, nullptr, kAt},
                                   {"from", required_argument, nullptr, kFrom},
                                   {"to", required_argument, nullptr, kTo},
                                   {"fps", required_argument, nullptr, kFps},
                                   {"bench", no_argument, nullptr, kBench},
                                   {"frames", required_argument, nullptr, kFrames},
                                   {"supersample", required_argument, nullptr, kSupersample},
                                   {"samples", required_argument, nullptr, kSamples},
                                   {"quality", required_argument, nullptr, kQuality},
                                   {"video", required_argument, nullptr, kVideo},
                                   {"contact-sheet", required_argument, nullptr, kSheet},
                                   {"headless", no_argument, nullptr, kHeadless},
                                   {"part", required_argument, nullptr, kPart},
                                   {"jobs", required_argument, nullptr, kJobs},
                                   {"join", no_argument, nullptr, kJoin},
                                   {"help", no_argument, nullptr, kHelp},
                                   {"version", no_argument, nullptr, kVersion},
                                   {nullptr, 0, nullptr, 0}};
    opterr = 0;  // our own one-line messages
    optind = 1;
    int c;
    // "+": options end at the first plain argument (the parts of --join).
    while ((c = getopt_long(argc, argv, "+:h", longs, nullptr)) != -1) {
        const char *v = optarg;
        switch (c) {
        case kHelp:
        case 'h':
            standardArg("--help", "vesperlume-capture", VL_VERSION, usage);
            exit(0);
        case kVersion:
            standardArg("--version", "vesperlume-capture", VL_VERSION, usage);
            exit(0);
        case kSize:
            size(v, o.width, o.height);
            sized = true;
            break;
        case kPresent:
            size(v, o.present_w, o.present_h);
            break;
        case kOut:
            o.out = v;
            break;
        case kAt: {
            std::string list = v;
            size_t start = 0;
            while (start <= list.size()) {
                size_t comma = list.find(',', start);
                std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                atItems.push_back({instant(item.c_str()), item});
                if (comma == std::string::npos)
                    break;
                start = comma + 1;
            }
            break;
        }
        case kFrom:
            from = instant(v);
            break;
        case kTo:
            to = instant(v);
            break;
        case kFps:
            fps = number(v);
            if (fps <= 0 || fps > max_fps)
                fail("--fps takes a rate above 0 and up to 10000: ", v);
            break;
        case kBench:
            o.bench = true;
            break;
        case kFrames:
            o.frames = (int)number(v);
            if (o.frames < 1 || o.frames > 100000)
                fail("bad frame count");
            break;
        case kSupersample: {
            double n = number(v);
            if (n != std::floor(n) || n < 1 || n > 4)
                fail("--supersample takes 1, 2, 3 or 4");
            o.supersample = (int)n;
            break;
        }
        case kSamples: {
            double n = number(v);
            if (n != std::floor(n) || n < 2 || n > 8)
                fail("--samples takes 2 to 8");
            o.samples = (int)n;
            break;
        }
        case kQuality:
            if (!strcmp(v, "draft"))
                o.quality = kDraftQuality;
            else if (!strcmp(v, "final"))
                o.quality = kFinalQuality;
            else
                fail("--quality takes draft or final: ", v);
            o.quality_given = true;
            break;
        case kVideo:
            o.video = v;
            break;
        case kSheet:
            o.sheet = v;
            break;
        case kHeadless:
            o.headless = true;
            break;
        case kPart: {
            char *end = nullptr;
            errno = 0;
            long k = strtol(v, &end, 10), n = 0;
            if (end != v && *end == '/') {
                const char *rest = end + 1;
                n = strtol(rest, &end, 10);
                if (end == rest)
                    n = 0;
            }
            if (errno || *end || k < 1 || n < 1 || k > n || n > 10000)
                fail("--part takes K/N with 1 <= K <= N <= 10000: ", v);
            o.part = k;
            o.parts = n;
            break;
        }
        case kJobs: {
            double n = number(v);
            if (n != std::floor(n) || n < 1 || n > 256)
                fail("--jobs takes 1 to 256: ", v);
            o.jobs = (int)n;
            break;
        }
        case kJoin:
            o.join = true;
            break;
        case ':':
            fail("missing value after ", argv[optind - 1]);
        default:
            fail("unknown argument: ", argv[optind - 1]);
        }
    }
    for (int i = optind; i < argc; i++)
        o.join_parts.push_back(argv[i]);
    if (!o.join && !o.join_parts.empty())
        fail("unknown argument: ", argv[optind]);
    if (o.join && o.join_parts.empty())
        fail("--join needs the parts' files after the options");
    if ((o.part || o.jobs > 1 || o.join) && o.video.empty())
        fail("--part, --jobs and --join go with --video");
    if (o.part && o.jobs > 1)
        fail("--part and --jobs do not mix: --jobs runs the parts itself");
    if (o.present_w && !o.bench)
        fail("--present goes with --bench");
    if (o.samples && (!o.bench || o.present_w))
        fail("--samples goes with --bench alone");
    if (o.present_w && o.supersample > 1)
        fail("--supersample does not mix with --present");
    if (o.quality_given && o.video.empty())
        fail("--quality goes with --video");
    if (!o.supersample)
        o.supersample = o.video.empty() || o.bench ? 1 : o.quality.supersample;
    if (o.width * o.supersample > 8192 || o.height * o.supersample > 8192)
        fail("the supersampled frame would be larger than 8192 pixels a side");
    if (!o.sheet.empty()) {
        long w, h;
        contactSheetSize((int)contactShots().size(), o.width, o.height, w, h);
        if (w > max_sheet_side || h > max_sheet_side) {
            char what[160];
            snprintf(what, sizeof what, "the contact sheet would be %ldx%ld pixels, more than %ld a side: ", w, h,
                     max_sheet_side);
            fail(what, "give a smaller --size");
        }
    }
    o.out = fromStartDir(o.out);
    o.video = fromStartDir(o.video);
    o.sheet = fromStartDir(o.sheet);
    if (!o.video.empty()) {
        if (!o.times.empty() || !o.sheet.empty() || o.bench)
            fail("--video does not mix with --at, --contact-sheet or --bench");
        o.from = std::isnan(from) ? 0 : from;
        o.to = std::isnan(to) ? video_end : to;
        o.fps = std::isnan(fps) ? 60 : fps;
        if (o.fps <= 0 || o.to < o.from || o.from < 0)
            fail("--video needs 0 <= from <= to and fps > 0");
        if (!sized) {
            o.width = 1920;
            o.height = 1080;
        }
        // What x264 and the MP4 file refuse, refused here before anything is drawn.
        if (o.width % 2 || o.height % 2)
            fail("--video needs an even width and height (H.264 in 4:2:0): ",
                 (std::to_string(o.width) + "x" + std::to_string(o.height)).c_str());
        // Below a hundredth the MP4 file's durations overflow.
        if (o.fps < 0.01)
            fail("--video takes 0.01 to 10000 frames per second");
        if (!o.join) {
            std::string ext = o.video.substr(std::min(o.video.size(), o.video.rfind('.') + 1));
            for (char &ch : ext)
                ch = (char)tolower((unsigned char)ch);
            std::string why;
            const OutputKind kind = outputKind(o.video, why);
            if (kind == OutputKind::kRefuse)
                fail(why.c_str(), "");
            o.video_needs_extension = kind == OutputKind::kReplace && ext != "mp4" && ext != "m4v" && ext != "mov";
        }
        setGrid(o, o.from, o.fps);
        const long total = (long)std::floor((o.to - o.from) * o.fps + 1e-9) + 1;
        o.part_first = 0;
        o.part_count = total;
        if (o.parts) {
            // By frame index: part K holds frames (K-1)*T/N up to K*T/N.
            o.part_first = (o.part - 1) * total / o.parts;
            o.part_count = o.part * total / o.parts - o.part_first;
        }
        const long parts = o.parts ? o.parts : o.jobs;
        // Each part holds at least one of the sound's blocks (1024 samples, 23 ms).
        if (parts > 1 && (total / parts) / o.fps < 1024 / 44100.0 * 1.05)
            fail("too many parts for the range: each needs at least 25 ms of it");
        return o;
    }
    // Without a range, --fps alone is the rate of the run the frames belong to.
    setGrid(o, 0, std::isnan(fps) ? 60 : fps);
    if (!std::isnan(from) || !std::isnan(to)) {
        if (std::isnan(from) || std::isnan(to) || std::isnan(fps) || fps <= 0 || to < from)
            fail("--from, --to and --fps go together, with from <= to and fps > 0");
        // Frame n at from + n/fps (see rangeTime), while it is not past `to`.
        o.range = true;
        o.from = from;
        o.to = to;
        o.fps = fps;
        setGrid(o, from, fps);
        o.count = (long)std::floor((to - from) * fps) + 1;
        while (o.from + o.count / fps <= to + 1e-9)
            o.count++;
        while (o.count > 1 && o.from + (o.count - 1) / fps > to + 1e-9)
            o.count--;
        // Frames at least two name steps apart always round to different names.
        while (std::pow(10.0, o.decimals) < 2 * fps)
            o.decimals++;
    }
    if (o.bench) {
        if (!atItems.empty() || !o.sheet.empty())
            fail("--bench takes a range (--from/--to/--fps) or none, and no --at or --contact-sheet");
        if (o.range && (o.present_w || o.samples))
            fail("--present and --samples go with the benchmark of the rows, not of a range");
        return o;
    }
    checkNames(o, atItems);
    if (o.times.empty() && !o.range && o.sheet.empty())
        fail("nothing to render: give --at, --from/--to/--fps or --contact-sheet");
    return o;
}

// The end of a benchmark pass: the window's buffers swapped, or the pbuffer's.
void swapBuffers()
{
    vl_host->frame.swap(0);
}

void drainEvents()
{
    if (!vl_display)
        return;
    XEvent e;
    while (XPending(vl_display) > 0)
        XNextEvent(vl_display, &e);
}

// Draws frames as the run from 0 on the options' grid draws them: a frame
// that does not follow the one drawn last, on the grid and in its row, is
// replayed to first (see replay.h). The scenes draw into the frame target;
// with supersampling it is filtered down there too.
class Drawer {
public:
    Drawer(FrameTarget &target, const FrameGrid &grid) : target(target), grid(grid) {}

    // `filter` false leaves a supersampled frame unfiltered (the benchmark
    // of the drawing alone).
    void draw(double t, bool filter = true)
    {
        drainEvents();
        long k = 0;
        const bool on_grid = grid.frameAt(t, k);
        const int row = timelineRowAt(t);
        if (!(on_grid && have_last && k == last + 1 && row == last_row))
            replayTo(t, grid);
        have_last = on_grid;
        last = k;
        last_row = row;
        // The demo's frame as the frame loop draws it; no presentation target
        // is in use here, so the picture stays in the frame target.
        vlDrawFrame(t);
        if (filter)
            target.resolve();
    }

    // The frame at t, top row first.
    Image frameAt(double t)
    {
        draw(t);
        Image frame(target.width, target.height);
        target.read(frame.pixels.data());
        return frame;
    }

private:
    FrameTarget &target;
    FrameGrid grid;
    bool have_last = false;
    long last = 0;
    int last_row = -1;
};

// On a terminal a bar that redraws itself; into a file or a pipe a plain
// line at each tenth, so a log holds no carriage returns.
void progress(long done, long total, double elapsed)
{
    static const bool terminal = isatty(2);
    static int tenth_shown = 0;
    const int width = 30;
    int filled = total ? (int)(width * done / total) : width;
    double left = done ? elapsed / done * (total - done) : 0;
    if (terminal) {
        fprintf(stderr, "\r[%.*s%*s] %ld/%ld frames, %d:%02d left ", filled, "##############################",
                width - filled, "", done, total, (int)left / 60, (int)left % 60);
        return;
    }
    const int tenth = total ? (int)(10 * done / total) : 10;
    if (tenth > tenth_shown) {
        tenth_shown = tenth;
        fprintf(stderr, "vesperlume-capture: %ld/%ld frames, %d:%02d left\n", done, total, (int)left / 60,
                (int)left % 60);
    }
}

// Ends the bar's line on a terminal.
void endProgress()
{
    if (isatty(2))
        fputc('\n', stderr);
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    size_t i = (size_t)std::min<double>(v.size() - 1, std::floor(p * (v.size() - 1) + 0.5));
    return v[i];
}

// Processor time of the whole process, the driver's rendering threads
// included: on a shared machine it says more than the wall clock.
double processMilliseconds()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Frame times per row, in the order the demo meets them; the drawing is
// finished with glFinish so the figure is the whole frame's cost.
int runBench(const Options &o)
{
    printf("%-4s %-22s %10s %10s %10s   (%dx%d, %d frames per row)\n", "row", "scene", "median ms", "p95 ms", "cpu ms",
           o.width, o.height, o.frames);
    for (const ContactShot &row : contactShots()) {
        std::vector<double> ms, cpu;
        for (int n = 0; n < o.frames; n++) {
            double t = row.start + (row.end - row.start) * (n + 0.5) / o.frames;
            drainEvents();
            double c0 = processMilliseconds();
            auto a = std::chrono::steady_clock::now();
            vlDrawFrame(t);
            glFinish();
            auto b = std::chrono::steady_clock::now();
            cpu.push_back(processMilliseconds() - c0);
            swapBuffers();
            ms.push_back(std::chrono::duration<double, std::milli>(b - a).count());
        }
        printf("%-4d %-22s %10.1f %10.1f %10.1f\n", row.row, row.scene, percentile(ms, 0.5), percentile(ms, 0.95),
               percentile(cpu, 0.5));
        fflush(stdout);
    }
    return 0;
}

// The drawing alone of a range's frames, as an export draws them (replayed
// state included) at the size they are drawn at, each finished (glFinish),
// without the filter, the read back or the encoding.
int runRangeBench(const Options &o, FrameTarget &target)
{
    Drawer drawer(target, o.grid);
    std::vector<double> ms;
    for (long n = 0; n < o.count; n++) {
        const auto a = std::chrono::steady_clock::now();
        drawer.draw(rangeTime(o, n), false);
        glFinish();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count());
    }
    double sum = 0;
    for (double m : ms)
        sum += m;
    printf("vesperlume-capture: %ld frames from %g s to %g s drawn at %dx%d: %.3f s, %.1f ms a frame (median %.1f)\n",
           o.count, o.from, o.to, o.width * o.supersample, o.height * o.supersample, sum / 1000, sum / o.count,
           percentile(ms, 0.5));
    return 0;
}

// The scaled presentation's cost: every frame of a row drawn twice in the
// same window, once 1:1 into the window's corner and once into the
// presentation target and blitted over the whole window, both finished.
int runPresentBench(const Options &o)
{
    GLuint target = PresentTarget(o.width, o.height, o.present_w, o.present_h);
    printf("%-4s %-22s %10s %10s %8s   (%dx%d shown on %dx%d, %d frames per row)\n", "row", "scene", "1:1 ms",
           "scaled ms", "extra", o.width, o.height, o.present_w, o.present_h, o.frames);
    double sum_direct = 0, sum_scaled = 0;
    for (const ContactShot &row : contactShots()) {
        std::vector<double> direct, scaled;
        for (int n = 0; n < o.frames; n++) {
            const double t = row.start + (row.end - row.start) * (n + 0.5) / o.frames;
            for (int pass = 0; pass < 2; pass++) {
                drainEvents();
                screenframebuffer = pass ? target : 0;
                auto a = std::chrono::steady_clock::now();
                // The 1:1 pass is the scenes alone, onto the window.
                if (pass)
                    vlDrawFrame(t);
                else
                    PlayQuillox(t);
                glFinish();
                auto b = std::chrono::steady_clock::now();
                swapBuffers();
                (pass ? scaled : direct).push_back(std::chrono::duration<double, std::milli>(b - a).count());
            }
        }
        double d = percentile(direct, 0.5), s = percentile(scaled, 0.5);
        sum_direct += d;
        sum_scaled += s;
        printf("%-4d %-22s %10.2f %10.2f %7.1f%%\n", row.row, row.scene, d, s, 100.0 * (s - d) / d);
        fflush(stdout);
    }
    printf("%-27s %10.2f %10.2f %7.1f%%\n", "all rows (sum of medians)", sum_direct, sum_scaled,
           100.0 * (sum_scaled - sum_direct) / sum_direct);
    screenframebuffer = 0;
    FreePresent();
    return 0;
}

// SIGINT, SIGTERM or SIGHUP received: the handler notes the first and ends
// every program the tool started (ffmpeg cannot hold it then: a write to it
// or a wait for it returns at once), and the loops look between frames. A
// backstop ends the process 0.8 s later, the temporaries removed, should
// anything still hold it.
volatile sig_atomic_t &stop_signal = capture_stop_signal;

void onBackstop(int)
{
    killChildren(true);
    removeRegisteredTemporaries();
    static const char text[] = "vesperlume-capture: interrupted: nothing more was written\n";
    ssize_t ignored = write(2, text, sizeof text - 1);
    (void)ignored;
    _exit(128 + stop_signal);
}

void onStopSignal(int sig)
{
    if (stop_signal)
        return;
    stop_signal = sig;
    terminateJobChildren();  // the processes of --jobs end themselves, their files removed
    killChildren(false);
    struct sigaction sa = {};
    sa.sa_handler = onBackstop;
    sigaction(SIGALRM, &sa, nullptr);
    itimerval in = {};
    in.it_value.tv_usec = 800000;
    setitimer(ITIMER_REAL, &in, nullptr);
}

void catchStopSignals()
{
    struct sigaction sa = {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART: a write or a wait under way returns with EINTR.
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old;
        // A signal ignored by whoever started us (nohup, a background job) stays ignored.
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        sigaction(sig, &sa, nullptr);
    }
}

// The exit status of a run stopped by a signal, as the shell would show it.
int stopStatus()
{
    return 128 + stop_signal;
}

const char *signalName(int sig)
{
    return sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : sig == SIGHUP ? "SIGHUP" : "a signal";
}

// The files this run reads; no output may be one of them.
InputFiles readInputs()
{
    InputFiles in;
    in.addDirectory("data");
    in.addDirectory("shaders");
    in.add(contactLabelFont());
    in.add("/proc/self/exe");
    return in;
}

// Refuses an output that is one of the inputs, naming both.
bool refusedOutput(const InputFiles &in, const std::string &path)
{
    std::string input = in.clash(path);
    if (input.empty())
        return false;
    warning("vesperlume-capture", 0, "%s is %s, which the demo reads: refused to write over it", path.c_str(),
            input.c_str());
    return true;
}

std::string slurpFile(const std::string &path)
{
    std::string text;
    FILE *f = fopen(path.c_str(), "r");
    if (!f)
        return text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    fclose(f);
    return text;
}

std::string duration(double seconds)
{
    char text[64];
    const long s = std::lround(seconds);
    if (s < 90)
        snprintf(text, sizeof text, "%ld s", std::max(1L, s));
    else if (s < 5400)
        snprintf(text, sizeof text, "%ld min", (s + 30) / 60);
    else
        snprintf(text, sizeof text, "%ld h %02ld min", s / 3600, s / 60 % 60);
    return text;
}

// What a frame of the export costs here, measured before it starts: at nine
// places spread evenly, three frames drawn, filtered and read back (see
// below);
// then encoded by ffmpegs of the export's settings into nothing, once the
// first frame alone and once all nine twice over, so that what an ffmpeg costs
// whatever its frames (x264's start and its flush at the end) drops out.
// The ffmpegs start before the drawing, so their start is not counted.
struct FrameCost {
    double draw = 0, encode = 0;  // seconds a frame; encode 0 when unknown
    Image first;                  // the export's first frame, kept for it
};

// The probes, in turn, `count` frames in all.
bool trialEncode(const std::vector<Image> &frames, size_t count, VideoWriter &trial, double &seconds)
{
    const auto a = std::chrono::steady_clock::now();
    bool ok = true;
    for (size_t i = 0; i < count; i++)
        ok = ok &&
             writeVideoFrame(trial, frames[i % frames.size()].pixels.data(), frames[i % frames.size()].pixels.size());
    ok = closeVideo(trial) && ok;
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
    return ok;
}

FrameCost measureFrameCost(const Options &o, Drawer &drawer, FrameTarget &target, long first, long count)
{
    VideoSettings settings{o.width, o.height, o.fps, o.quality};
    std::vector<std::string> args = ffmpegArguments(settings, "-");
    args[args.size() - 2] = "null";
    VideoWriter one, nine;
    std::string why;
    const bool encoding = openFfmpeg(one, args, why) && openFfmpeg(nine, args, why);
    std::vector<long> probes;
    // Nine places for a long export, where the scenes' costs differ most;
    // three for a short one or a part of a larger export, where the probes
    // would otherwise cost much of the export itself.
    const int spread = o.parts || count < 900 ? 3 : 9;
    for (int i = 0; i < spread; i++)
        probes.push_back(first + (count - 1) * i / (spread - 1));
    probes.erase(std::unique(probes.begin(), probes.end()), probes.end());
    // At each probe three frames in a row are timed, as the export draws
    // them: one after the other, the driver finishing each while the next is
    // built, the last read back. A frame drawn whole before them replays the
    // scenes' state and has the driver compile what the scene needs (drawn
    // into one pixel, the software renderer still compiled shaders for the
    // timed frame; timed one at a time with a wait for each, small frames
    // came out twice what the export's cost).
    std::vector<Image> frames;
    double draw = 0;
    long drawn = 0;
    for (long n : probes) {
        if (stop_signal)
            break;
        if (n == first) {
            frames.push_back(drawer.frameAt(rangeTime(o, n)));  // the export's own first frame
        } else {
            drawer.draw(rangeTime(o, n - 1));
        }
        glFinish();
        const auto a = std::chrono::steady_clock::now();
        // The frames that follow the one drawn last: no replay among them.
        const long next = n == first ? n + 1 : n;
        for (long k = next; k < next + 3; k++)
            drawer.draw(rangeTime(o, k));
        Image frame(target.width, target.height);
        target.read(frame.pixels.data());
        draw += std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
        drawn += 3;
        if (n != first)
            frames.push_back(std::move(frame));
    }
    FrameCost cost;
    if (frames.size() < probes.size()) {
        abortVideo(one);
        abortVideo(nine);
        return cost;
    }
    cost.draw = draw / std::max(1L, drawn);
    cost.first = frames.front();
    double t1 = 0, tn = 0;
    // Twice round the probes: x264 runs several frames at once, and its
    // pipeline fills only after a few of them.
    const size_t many = 2 * frames.size();
    if (encoding && trialEncode(frames, 1, one, t1) && trialEncode(frames, many, nine, tn)) {
        cost.encode = (tn - t1) / (many - 1);
        // Timing noise on a busy machine can make the difference small or
        // negative; a frame costs at least its share of the larger run.
        cost.encode = std::max(cost.encode, tn / many / 4);
    } else {
        abortVideo(one);
        abortVideo(nine);
    }
    return cost;
}

// A frame of the export: drawing and encoding overlap (see renderVideo),
// wholly with cores to spare and not at all on two, where they share the
// same processor (measured: on 2 cores the export takes the sum, on 12 a
// little more than the larger of the two).
double exportSeconds(const FrameCost &cost)
{
    cpu_set_t set;
    const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    const double overlap = std::clamp(2.0 / cores, 0.0, 1.0);
    return std::max(cost.draw, cost.encode) + overlap * std::min(cost.draw, cost.encode);
}

// The files of an export that are not yet the video: the video's own
// temporary, the pictures alone and the sound alone. Removed unless the
// video was committed.
struct ExportFiles {
    std::string video, pictures, sound;
    bool make(const std::string &final, std::string &why)
    {
        for (auto [path, ext] :
             {std::pair<std::string *, const char *>{&video, ".mp4"}, {&pictures, ".mp4"}, {&sound, ".aac"}}) {
            int fd = createTemporary(final, *path, why, ext);
            if (fd < 0) {
                remove();
                return false;
            }
            close(fd);
            registerTemporary(*path);
        }
        return true;
    }
    void remove()
    {
        for (std::string *path : {&video, &pictures, &sound})
            if (!path->empty()) {
                unlink(path->c_str());
                forgetTemporary(*path);
                path->clear();
            }
    }
    ~ExportFiles() { remove(); }
};

int interrupted(const std::string &what)
{
    warning("vesperlume-capture", 0, "interrupted by %s: %s was not written", signalName(stop_signal), what.c_str());
    return stopStatus();
}

int ffmpegFailed(const std::string &video, const std::string &why)
{
    if (stop_signal)
        return interrupted(video);
    warning("vesperlume-capture", 0, "ffmpeg failed to write %s (%s)", video.c_str(), why.c_str());
    return 1;
}

// The written file holds what it should: `frames` pictures, sound, and a
// length that is theirs. Checked before it takes the final name.
bool checkWritten(const std::string &path, long frames, double fps, std::string &why)
{
    VideoProbe p;
    if (!probeVideo(path, p, why)) {
        why = "the file does not read back: " + why;
        return false;
    }
    char text[200];
    const double seconds = frames / fps;
    if (p.video_packets != frames) {
        snprintf(text, sizeof text, "it holds %ld frames of %ld", std::max(0L, p.video_packets), frames);
    } else if (p.audio_packets <= 0) {
        snprintf(text, sizeof text, "it holds no sound");
    } else if (std::fabs(p.seconds - seconds) > 0.5 / fps + 0.03 ||
               std::fabs(p.audio_seconds - seconds) > 0.5 / fps + 0.03) {
        snprintf(text, sizeof text, "it lasts %.3f s (its sound %.3f s) where the frames last %.3f s", p.seconds,
                 p.audio_seconds, seconds);
    } else {
        return true;
    }
    why = text;
    return false;
}

// The export: frames drawn in order, read back through a ring of pixel
// buffers and handed to ffmpeg by a thread of their own (VideoFeed), so the
// GPU's work, the copy out and ffmpeg's encoding overlap the next drawing.
// The sound is encoded beside it by another ffmpeg, cut to its blocks (see
// SoundCut) and put together with the pictures at the end; the result is
// probed, then renamed over the final name.
int renderVideo(const Options &o, const InputFiles &inputs, FrameTarget &target)
{
    const long first = o.part_first, total = o.part_count;
    const double start_time = rangeTime(o, first);
    std::string why;
    const std::string track = fromStartDir("data/anotherworld.ogg");
    const int rate = trackRate(track);
    if (rate <= 0) {
        warning("vesperlume-capture", 0, "cannot read the sound track %s", track.c_str());
        return 1;
    }
    const SoundCut cut = cutSound(start_time, total / o.fps, rate);
    ExportFiles files;
    if (!files.make(o.video, why)) {
        warning("vesperlume-capture", 0, "%s", why.c_str());
        return 1;
    }
    const pid_t sound = spawn(soundArguments(cut, track, files.sound), -1, -1, 2, false, why);
    if (sound < 0) {
        warning("vesperlume-capture", 0, "%s", why.c_str());
        return 1;
    }
    VideoWriter video;
    const VideoSettings settings{o.width, o.height, o.fps, o.quality};
    if (!openVideo(video, settings, files.pictures, why)) {
        kill(sound, SIGKILL);
        waitChild(sound);
        warning("vesperlume-capture", 0, "%s", why.c_str());
        return 1;
    }
    // Before the first frame: how much there is to do. A whole demo at 1080p
    // is tens of thousands of frames, hours on a machine without a GPU.
    fprintf(stderr, "vesperlume-capture: %ld frames of %dx%d", total, o.width, o.height);
    if (o.supersample > 1)
        fprintf(stderr, " (drawn at %dx%d)", o.width * o.supersample, o.height * o.supersample);
    fprintf(stderr, ", %g s to %g s at %g fps", start_time, rangeTime(o, first + total - 1), o.fps);
    if (o.parts)
        fprintf(stderr, " (part %ld of %ld)", o.part, o.parts);
    fprintf(stderr, ", %s quality, into %s\n", o.quality.name, o.video.c_str());
    Drawer drawer(target, o.grid);
    FrameCost cost = measureFrameCost(o, drawer, target, first, total);
    if (stop_signal) {
        killVideo(video);
        abortVideo(video);
        waitChild(sound);
        return interrupted(o.video);
    }
    if (cost.encode > 0)
        fprintf(stderr, "vesperlume-capture: about %s (a frame takes %.3f s to draw and %.3f s to encode here)\n",
                duration(total * exportSeconds(cost)).c_str(), cost.draw, cost.encode);
    else
        fprintf(stderr, "vesperlume-capture: about %s for the drawing alone (a frame takes %.3f s to draw here)\n",
                duration(total * cost.draw).c_str(), cost.draw);

    const size_t frame_bytes = (size_t)o.width * o.height * 4;
    ReadbackRing ring;
    ring.create(o.width, o.height, 3);
    VideoFeed feed(video, frame_bytes, 3);
    // The oldest frame in flight, out of the ring and into the feed.
    auto handOn = [&]() {
        unsigned char *buffer = feed.next();
        if (!buffer)
            return false;
        ring.takeOldest(buffer);
        return feed.send();
    };
    // The first frame was drawn for the estimate; the next one is replayed to.
    bool fed = false;
    if (unsigned char *buffer = feed.next()) {
        memcpy(buffer, cost.first.pixels.data(), frame_bytes);
        fed = feed.send();
    }
    const auto started = std::chrono::steady_clock::now();
    for (long n = 1; n < total && !stop_signal && fed; n++) {
        drawer.draw(rangeTime(o, first + n));
        ring.start(target.readTarget());
        if (ring.full())
            fed = handOn();
        if (n % 10 == 0 || n + 1 == total)
            progress(n + 1, total, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
    while (fed && !stop_signal && ring.inFlight() > 0)
        fed = handOn();
    fed = fed && !stop_signal && feed.drain();
    ring.release();
    endProgress();
    if (!fed) {
        // ffmpeg quit early (it refused the output), or a stop signal came:
        // the writing thread is stopped with ffmpeg.
        killVideo(video);
        feed.stop();
        abortVideo(video);
        kill(sound, SIGKILL);
        waitChild(sound);
        return ffmpegFailed(o.video, "it stopped taking frames");
    }
    feed.stop();
    const bool pictures_ok = closeVideo(video);
    const int sound_status = waitChild(sound);
    if (!pictures_ok)
        return ffmpegFailed(o.video, "the pictures");
    if (sound_status != 0)
        return ffmpegFailed(o.video, "the sound");
    if (!selectSoundPackets(cut, files.sound, why))
        return ffmpegFailed(o.video, why);
    std::string ignored;
    if (runChild(muxArguments(cut, files.pictures, files.sound, files.video), ignored, why) != 0)
        return ffmpegFailed(o.video, "putting pictures and sound together");
    if (!checkWritten(files.video, total, o.fps, why))
        return ffmpegFailed(o.video, why);
    // Checked again: the name may have been made a link to an input meanwhile.
    if (refusedOutput(inputs, o.video))
        return 2;
    if (stop_signal)
        return interrupted(o.video);
    forgetTemporary(files.video);
    const std::string written = files.video;
    files.video.clear();
    if (!commitTemporary(written, o.video, why)) {
        warning("vesperlume-capture", 0, "%s", why.c_str());
        return 1;
    }
    printf("vesperlume-capture: wrote %s (%ld frames)\n", o.video.c_str(), total);
    return 0;
}

// The frames of a run in the order they are drawn: the --at times, the
// range and the contact sheet's shots merged by time, one at a time, so a
// long range costs no memory.
class FramePlan {
public:
    struct Item {
        double t;
        bool file;  // written as a frame
        int shot;   // cell of the contact sheet, or -1
    };

    FramePlan(const Options &o, const std::vector<ContactShot> &shots) : o(o), shots(shots) {}

    bool next(Item &item)
    {
        const double inf = INFINITY;
        double ta = ia < o.times.size() ? o.times[ia] : inf;
        double tr = ir < o.count ? rangeTime(o, ir) : inf;
        double ts = is < shots.size() ? shots[is].time : inf;
        double t = std::min({ta, tr, ts});
        if (t == inf)
            return false;
        item = {t, false, -1};
        if (ta == t) {
            item.file = true;
            ia++;
        }
        if (tr == t) {
            item.file = true;
            ir++;
        }
        if (ts == t)
            item.shot = (int)is++;
        return true;
    }

private:
    const Options &o;
    const std::vector<ContactShot> &shots;
    size_t ia = 0, is = 0;
    long ir = 0;
};

// What a run of frames wrote, for its last line.
std::string writtenSummary(const Options &o, long written, bool sheet)
{
    std::string what;
    if (written)
        what = std::to_string(written) + (written == 1 ? " frame to " : " frames to ") + o.out;
    if (sheet)
        what += (what.empty() ? "" : " and ") + std::string("the contact sheet ") + o.sheet;
    return what;
}

int renderFrames(const Options &o, const InputFiles &inputs, FrameTarget &target)
{
    Drawer drawer(target, o.grid);
    std::vector<ContactShot> shots;
    Image sheet;
    if (!o.sheet.empty()) {
        shots = contactShots();
        std::sort(shots.begin(), shots.end(),
                  [](const ContactShot &a, const ContactShot &b) { return a.time < b.time; });
        sheet = contactSheetFor((int)shots.size(), o.width, o.height);
    }
    FramePlan plan(o, shots);
    FramePlan::Item item;
    long written = 0;
    int status = 0;
    std::string why;
    while (!stop_signal && plan.next(item)) {
        Image frame = drawer.frameAt(item.t);
        if (item.file) {
            std::string path = frameName(o.out, item.t, o.decimals);
            if (refusedOutput(inputs, path)) {
                status = 2;
                break;
            }
            if (!frame.save(path, why)) {
                warning("vesperlume-capture", 0, "%s", why.c_str());
                status = 1;
                break;
            }
            written++;
        }
        if (item.shot >= 0)
            drawContactCell(sheet, shots[(size_t)item.shot].row - 1, shots[(size_t)item.shot], frame);
    }
    bool sheetWritten = false;
    if (!stop_signal && status == 0 && !shots.empty()) {
        if (refusedOutput(inputs, o.sheet)) {
            status = 2;
        } else if (!sheet.save(o.sheet, why)) {
            warning("vesperlume-capture", 0, "%s", why.c_str());
            status = 1;
        } else {
            sheetWritten = true;
        }
    }
    std::string what = writtenSummary(o, written, sheetWritten);
    if (stop_signal) {
        warning("vesperlume-capture", 0, "interrupted by %s: %s%s", signalName(stop_signal),
                what.empty() ? "nothing written" : "wrote ", what.c_str());
        return stopStatus();
    }
    if (!what.empty())
        printf("vesperlume-capture: wrote %s\n", what.c_str());
    return status;
}

// Joins finished exports (the parts, in order) with the concat demuxer,
// without new encoding, checks the whole's frame count and the length of
// its sound, and renames it over the final name.
int joinParts(const Options &o, const InputFiles &inputs, const std::vector<std::string> &parts)
{
    std::string why, list_file, joined;
    long frames = 0, sound_packets = 0;
    std::string list = "ffconcat version 1.0\n";
    for (size_t i = 0; i < parts.size(); i++) {
        VideoProbe p;
        const std::string part = fromStartDir(parts[i]);
        if (!probeVideo(part, p, why) || p.video_packets <= 0 || p.audio_packets <= 0) {
            warning("vesperlume-capture", 0, "part %zu of %zu (%s) is not a finished export%s%s: nothing joined", i + 1,
                    parts.size(), part.c_str(), why.empty() ? "" : ": ", why.c_str());
            return 1;
        }
        frames += p.video_packets;
        sound_packets += p.audio_packets;
        std::string quoted;
        for (char ch : part)
            quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
        list += "file '" + quoted + "'\n";
    }
    if (frames != o.part_count) {
        warning("vesperlume-capture", 0, "the parts hold %ld frames where the range has %ld: nothing joined", frames,
                o.part_count);
        return 1;
    }
    // The last block's duration depends only on where the range ends.
    const int rate = trackRate(fromStartDir("data/anotherworld.ogg"));
    if (rate <= 0) {
        warning("vesperlume-capture", 0, "cannot read the sound track");
        return 1;
    }
    const SoundCut last = cutSound(rangeTime(o, 0), o.part_count / o.fps, rate);
    int fd = createTemporary(o.video, list_file, why, ".txt");
    if (fd < 0) {
        warning("vesperlume-capture", 0, "%s", why.c_str());
        return 1;
    }
    registerTemporary(list_file);
    const bool listed = write(fd, list.data(), list.size()) == (ssize_t)list.size();
    close(fd);
    fd = listed ? createTemporary(o.video, joined, why, ".mp4") : -1;
    if (fd >= 0) {
        close(fd);
        registerTemporary(joined);
    }
    auto cleanUp = [&]() {
        for (const std::string *f : {&list_file, &joined})
            if (!f->empty()) {
                unlink(f->c_str());
                forgetTemporary(*f);
            }
    };
    std::string ignored;
    int status = 0;
    if (fd < 0) {
        warning("vesperlume-capture", 0, "%s", why.empty() ? "cannot write the list of parts" : why.c_str());
        status = 1;
    } else if (runChild(joinArguments(list_file, joined, rate, sound_packets - 1, last.last_duration), ignored, why) !=
               0) {
        status = ffmpegFailed(o.video, "joining the parts");
    } else if (!checkWritten(joined, o.part_count, o.fps, why)) {
        status = ffmpegFailed(o.video, why);
    } else if (refusedOutput(inputs, o.video)) {
        status = 2;
    } else if (stop_signal) {
        status = interrupted(o.video);
    } else {
        unlink(list_file.c_str());
        forgetTemporary(list_file);
        list_file.clear();
        forgetTemporary(joined);
        const std::string done = joined;
        joined.clear();
        if (!commitTemporary(done, o.video, why)) {
            warning("vesperlume-capture", 0, "%s", why.c_str());
            return 1;
        }
        printf("vesperlume-capture: wrote %s (%ld frames from %zu parts)\n", o.video.c_str(), o.part_count,
               parts.size());
        return 0;
    }
    cleanUp();
    return status;
}

// --jobs N: the parts exported by N processes of this program at once, each
// with --part K/N into a temporary beside the video, its messages in a log
// of its own; a part that fails is tried once more; then they are joined.
int runJobs(const Options &o, const InputFiles &inputs, int argc, char **argv)
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        warning("vesperlume-capture", 0, "cannot find this program to start its parts: %s", strerror(errno));
        return 1;
    }
    self[n] = 0;
    std::vector<std::string> common = {self};
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if ((a == "--jobs" || a == "--video") && i + 1 < argc)
            i++;
        else if (a.rfind("--jobs=", 0) != 0 && a.rfind("--video=", 0) != 0)
            common.push_back(a);
    }
    struct Job {
        std::string file, log;
        pid_t pid = -1;
        int tries = 0;
        bool done = false;
    };
    std::vector<Job> jobs((size_t)o.jobs);
    std::string why;
    auto cleanUp = [&]() {
        for (Job &j : jobs)
            for (std::string *f : {&j.file, &j.log})
                if (!f->empty()) {
                    unlink(f->c_str());
                    forgetTemporary(*f);
                }
    };
    for (Job &j : jobs)
        for (auto [path, ext] : {std::pair<std::string *, const char *>{&j.file, ".mp4"}, {&j.log, ".log"}}) {
            int fd = createTemporary(o.video, *path, why, ext);
            if (fd < 0) {
                warning("vesperlume-capture", 0, "%s", why.c_str());
                cleanUp();
                return 1;
            }
            close(fd);
            registerTemporary(*path);
        }
    auto startJob = [&](size_t k) {
        Job &j = jobs[k];
        std::vector<std::string> args = common;
        args.insert(args.end(),
                    {"--jobs", "1", "--part", std::to_string(k + 1) + "/" + std::to_string(o.jobs), "--video", j.file});
        int log = open(j.log.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        j.pid = spawn(args, -1, log, log, true, why);
        if (log >= 0)
            close(log);
        j.tries++;
        return j.pid > 0;
    };
    fprintf(stderr, "vesperlume-capture: %ld frames in %d parts, each exported by a process of its own, into %s\n",
            o.part_count, o.jobs, o.video.c_str());
    const auto started = std::chrono::steady_clock::now();
    for (size_t k = 0; k < jobs.size(); k++)
        if (!startJob(k)) {
            warning("vesperlume-capture", 0, "%s", why.c_str());
            stop_signal = stop_signal ? stop_signal : 0;
            for (Job &j : jobs)
                if (j.pid > 0) {
                    kill(j.pid, SIGKILL);
                    waitChild(j.pid);
                }
            cleanUp();
            return 1;
        }
    int status = 0;
    size_t left = jobs.size();
    while (left > 0 && !stop_signal && status == 0) {
        for (size_t k = 0; k < jobs.size() && status == 0; k++) {
            Job &j = jobs[k];
            int st = 0;
            if (j.done || j.pid <= 0 || !pollChild(j.pid, st))
                continue;
            j.pid = -1;
            const double at = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            if (WIFEXITED(st) && WEXITSTATUS(st) == 0) {
                j.done = true;
                left--;
                fprintf(stderr, "vesperlume-capture: part %zu of %d done after %.1f s\n", k + 1, o.jobs, at);
                continue;
            }
            if (stop_signal)
                break;
            const std::string log = slurpFile(j.log);
            if (j.tries < 2) {
                fprintf(stderr, "vesperlume-capture: part %zu of %d failed (%s); trying it once more\n", k + 1, o.jobs,
                        WIFEXITED(st) ? ("exit " + std::to_string(WEXITSTATUS(st))).c_str() : "killed");
                if (!startJob(k))
                    status = 1;
                continue;
            }
            warning("vesperlume-capture", 0, "part %zu of %d failed twice: nothing joined; its log:\n%s", k + 1, o.jobs,
                    log.c_str());
            status = 1;
        }
        usleep(20000);
    }
    // Stopped or failed: the other parts end themselves (SIGTERM), then are reaped.
    for (Job &j : jobs)
        if (j.pid > 0) {
            kill(j.pid, SIGTERM);
            if (!stop_signal) {
                for (int i = 0; i < 50 && !pollChild(j.pid, status); i++)
                    usleep(10000);
                kill(j.pid, SIGKILL);
            }
            waitChild(j.pid);
            j.pid = -1;
        }
    if (stop_signal) {
        cleanUp();
        return interrupted(o.video);
    }
    if (status != 0) {
        cleanUp();
        return status;
    }
    std::vector<std::string> files;
    for (const Job &j : jobs)
        files.push_back(j.file);
    status = joinParts(o, inputs, files);
    cleanUp();
    return status;
}

// Losing the display mid-run ends the tool, as it ends the demo, but never
// leaves the export's temporaries or its ffmpeg behind.
int onLostDisplay(Display *)
{
    killChildren(true);
    removeRegisteredTemporaries();
    static const char text[] = "vesperlume-capture: lost the connection to the X server: nothing more was written\n";
    ssize_t ignored = write(2, text, sizeof text - 1);
    (void)ignored;
    _exit(1);
}

}  // namespace

int main(int argc, char **argv)
{
    Options o = parse(argc, argv);
    // The benchmarks write nothing: Ctrl-C ends them at once, as before.
    if (!o.bench)
        catchStopSignals();
    std::string why;
    // Outputs the tool would refuse to write are refused before any drawing.
    for (const std::string &out : {o.sheet, o.video})
        if (!out.empty() && outputKind(out, why) == OutputKind::kRefuse)
            fail(why.c_str(), "");
    if (ChangeToDataDir("vesperlume-capture") != 0)
        return 1;
    const InputFiles inputs = readInputs();
    for (const std::string &out : {o.sheet, o.video})
        if (!out.empty() && refusedOutput(inputs, out))
            return 2;
    if (o.video_needs_extension)
        fail("--video writes an MP4 file (.mp4, .m4v or .mov): ", o.video.c_str());
    if (o.join)
        return joinParts(o, inputs, o.join_parts);
    if (o.jobs > 1)
        return runJobs(o, inputs, argc, argv);
    if (!o.bench && o.video.empty() && (!o.times.empty() || o.range) && !makeDirectories(o.out)) {
        warning("vesperlume-capture", 0, "cannot make the directory %s: %s", o.out.c_str(), strerror(errno));
        return 1;
    }

    VlStart start;
    start.program = "vesperlume-capture";
    start.width = o.present_w ? o.present_w : o.width;
    start.height = o.present_h ? o.present_h : o.height;
    start.render_width = o.width * o.supersample;
    start.render_height = o.height * o.supersample;
    // The row benchmark draws the demo's way: onto the window, or a larger
    // picture through the presentation target. Everything else draws into
    // the tool's own frame target.
    const bool rows = o.bench && !o.range;
    start.present = rows && o.supersample > 1;
    start.samples = o.samples;
    // Without an X display (a render node, a container) or when asked, the
    // frames are drawn through EGL without any window system.
    const char *display = getenv("DISPLAY");
    if (o.headless || !display || !*display) {
        vl_host = &vl_host_headless;
        // Headless runs are mostly an export's parts, many short processes:
        // they skip the warm-up (a quarter of a second each). The frames are
        // the same with it as without.
        start.warm = false;
    }
    if (vlStart(start) != VL_STARTED)
        return 1;
    if (vl_host != &vl_host_headless)
        XSetIOErrorHandler(onLostDisplay);
    keepReplayStart();

    int status = 0;
    if (rows) {
        status = o.present_w ? runPresentBench(o) : runBench(o);
    } else {
        FrameTarget target;
        if (!target.create(o.width, o.height, o.supersample, why)) {
            warning("vesperlume-capture", 0, "%s", why.c_str());
            vlStop();
            return 1;
        }
        screenframebuffer = target.drawTarget();
        glViewport(0, 0, o.width * o.supersample, o.height * o.supersample);
        status = o.bench           ? runRangeBench(o, target)
                 : o.video.empty() ? renderFrames(o, inputs, target)
                                   : renderVideo(o, inputs, target);
        screenframebuffer = 0;
        target.release();
    }
    vlStop();
    return status;
}
