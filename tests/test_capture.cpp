// The capture tool writes frames of the requested size at the requested
// times, named after the clock, and a boundary instant shows only the clear.
#include <gtest/gtest.h>

#include <signal.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "texture.h"

#ifndef CAPTURE_TOOL
#error "CAPTURE_TOOL must name the capture executable"
#endif

namespace {

// $VL_CAPTURE_TOOL runs these tests against another build of the tool.
std::string tool()
{
    const char *other = getenv("VL_CAPTURE_TOOL");
    return other && *other ? other : CAPTURE_TOOL;
}

int run(const std::string &args)
{
    std::string cmd = tool() + " " + args + " >/dev/null 2>&1";
    return system(cmd.c_str());
}

std::string scratch()
{
    char dir[] = "/tmp/vl-capture-XXXXXX";
    EXPECT_NE(mkdtemp(dir), nullptr);
    return dir;
}

std::string slurp(const std::string &path)
{
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

struct Ran {
    int status;
    std::string out, err;
};

// The tool run by a shell: `prefix` goes before it (a cd, a variable).
Ran runIn(const std::string &prefix, const std::string &args)
{
    static const std::string dir = scratch();
    std::string cmd = prefix + " " + tool() + " " + args + " >" + dir + "/out 2>" + dir + "/err";
    int st = system(cmd.c_str());
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, slurp(dir + "/out"), slurp(dir + "/err")};
}

// Fraction of pixels that are not the clear colour (black).
double litFraction(const PNGImage &img)
{
    size_t lit = 0, n = (size_t)img.width * img.height;
    for (size_t i = 0; i < n; i++) {
        const unsigned char *p = img.pixels + i * img.channels;
        lit += (p[0] | p[1] | p[2]) != 0;
    }
    return (double)lit / n;
}

}  // namespace

TEST(Capture, WritesFramesOfTheRequestedSizeNamedByTime)
{
    std::string dir = scratch();
    ASSERT_EQ(run("--size 320x240 --out " + dir + " --at 3.5,72.5,130.25"), 0);
    for (const char *name : {"/t0003.500.png", "/t0072.500.png", "/t0130.250.png"}) {
        SCOPED_TRACE(name);
        PNGImage img = {};
        ASSERT_EQ(decodePNG((dir + name).c_str(), &img), 0);
        EXPECT_EQ(img.width, 320u);
        EXPECT_EQ(img.height, 240u);
        double lit = litFraction(img);
        if (std::string(name) == "/t0072.500.png")
            EXPECT_EQ(lit, 0.0) << "72.5 lies on a boundary: nothing but the clear";
        else
            EXPECT_GT(lit, 0.2) << "a scene fills the frame";
        freePNGImage(&img);
    }
}

TEST(Capture, RangeAtAFixedRateAndContactSheet)
{
    std::string dir = scratch();
    ASSERT_EQ(run("--size 160x120 --out " + dir + " --from 10 --to 10.5 --fps 4 --contact-sheet " + dir + "/sheet.png"),
              0);
    for (const char *name : {"/t0010.000.png", "/t0010.250.png", "/t0010.500.png", "/sheet.png"}) {
        FILE *f = fopen((dir + name).c_str(), "rb");
        EXPECT_NE(f, nullptr) << name;
        if (f)
            fclose(f);
    }
    PNGImage sheet = {};
    ASSERT_EQ(decodePNG((dir + "/sheet.png").c_str(), &sheet), 0);
    EXPECT_EQ(sheet.width, 6u * 80);  // six columns of half-size frames
    EXPECT_EQ(sheet.height, 4u * (60 + 22));
    freePNGImage(&sheet);
}

TEST(Capture, RefusesBadArgumentsInOneLine)
{
    for (const char *args : {"--size 0x0 --at 1", "--from 3 --to 1 --fps 10", "--at abc", "", "--at 1,-0.5",
                             "--from -2 --to 1 --fps 10", "--present 800x600 --at 1", "--size",
                             "--quality best --video /nonexistent/v.mp4", "--quality draft --at 1"}) {
        SCOPED_TRACE(args);
        Ran r = runIn("", args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        ASSERT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_NE(r.err.find("(see --help)"), std::string::npos) << r.err;
    }
    Ran v = runIn("", "--version");
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, std::string("vesperlume-capture ") + VL_VERSION + "\n");
}

// Relative names count from where the tool was started, wherever its data
// is found; a missing output directory is made; the last line says what was written.
TEST(Capture, MakesTheOutputDirectoryAndNamesWhatItWrote)
{
    std::string dir = scratch();
    Ran r = runIn("cd " + dir + " &&", "--size 64x48 --out new/frames --at 1,2");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "vesperlume-capture: wrote 2 frames to " + dir + "/new/frames\n");
    for (const char *name : {"/new/frames/t0001.000.png", "/new/frames/t0002.000.png"}) {
        PNGImage img = {};
        EXPECT_EQ(decodePNG((dir + name).c_str(), &img), 0) << name;
        freePNGImage(&img);
    }
}

// ffmpeg must take an output name as a file even when it reads like an
// option, read the sound only as an Ogg file, and be named when missing.
TEST(Capture, VideoNamesAreFilesAndTheSoundIsOnlyOgg)
{
    std::string dir = scratch();
    const char *video = "--size 64x48 --fps 5 --from 1 --to 1.4 --video ";
    Ran dash = runIn("cd " + dir + " &&", std::string(video) + "-report.mp4");
    EXPECT_EQ(dash.status, 0) << dash.err;
    EXPECT_EQ(dash.out, "vesperlume-capture: wrote " + dir + "/-report.mp4 (3 frames)\n");
    // How much there is to do is said before the first frame.
    EXPECT_NE(dash.err.find("vesperlume-capture: 3 frames of 64x48 (drawn at 128x96)"), std::string::npos) << dash.err;
    EXPECT_FALSE(slurp(dir + "/-report.mp4").empty());
    EXPECT_NE(system(("ls " + dir + "/ffmpeg-*.log >/dev/null 2>&1").c_str()), 0) << "-report was read as an option";

    // A stage whose track is a WAV file under the Ogg name: refused, not muxed.
    std::string stage = dir + "/stage";
    std::string make = "mkdir -p " + stage + "/data && ln -s \"$PWD/shaders\" " + stage + "/shaders && " +
                       "for f in data/*; do ln -s \"$(readlink -f \"$f\")\" " + stage + "/$f; done && rm " + stage +
                       "/data/anotherworld.ogg && ffmpeg -loglevel error -f lavfi -i sine=d=3 -f wav " + stage +
                       "/data/anotherworld.ogg";
    ASSERT_EQ(system(make.c_str()), 0);
    Ran wav = runIn("cd " + stage + " &&", std::string(video) + dir + "/wav.mp4");
    EXPECT_EQ(wav.status, 1);
    EXPECT_NE(wav.err.find("cannot read the sound track"), std::string::npos) << wav.err;
    EXPECT_EQ(wav.err.find("frames of"), std::string::npos) << "refused only after drawing: " << wav.err;

    Ran missing = runIn("PATH=/nonexistent", std::string(video) + dir + "/none.mp4");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("ffmpeg not found"), std::string::npos) << missing.err;
}

namespace {

std::vector<short> decodeAudio(const std::string &input, double from, double seconds)
{
    char cmd[512];
    snprintf(cmd, sizeof cmd,
             "ffmpeg -hide_banner -loglevel error -ss %.3f -t %.3f -i '%s' -f s16le -ac 1 -ar 44100 - 2>/dev/null",
             from, seconds, input.c_str());
    std::vector<short> out;
    FILE *p = popen(cmd, "r");
    if (!p)
        return out;
    short buf[4096];
    size_t n;
    while ((n = fread(buf, sizeof(short), 4096, p)) > 0)
        out.insert(out.end(), buf, buf + n);
    pclose(p);
    return out;
}

double meanDifference(const PNGImage &a, const PNGImage &b)
{
    double sum = 0;
    size_t n = (size_t)a.width * a.height;
    for (size_t i = 0; i < n; i++)
        for (int k = 0; k < 3; k++)
            sum += std::abs(a.pixels[i * a.channels + k] - b.pixels[i * b.channels + k]);
    return sum / (n * 3);
}

}  // namespace

TEST(Capture, VideoKeepsPictureAndSoundInStep)
{
    std::string dir = scratch();
    // Across the 72.5 s boundary: frame 5 of this video is the cleared frame.
    ASSERT_EQ(run("--video " + dir + "/v.mp4 --size 160x120 --fps 10 --from 72.0 --to 73.0"), 0);
    ASSERT_EQ(run("--size 160x120 --out " + dir + " --at 72.0,72.3,72.5,72.8"), 0);
    const struct {
        int frame;
        const char *capture;
    } pairs[] = {{0, "/t0072.000.png"}, {3, "/t0072.300.png"}, {5, "/t0072.500.png"}, {8, "/t0072.800.png"}};
    for (const auto &p : pairs) {
        SCOPED_TRACE(p.capture);
        std::string decoded = dir + "/frame" + std::to_string(p.frame) + ".png";
        std::string cmd = "ffmpeg -hide_banner -loglevel error -i " + dir + "/v.mp4 -vf 'select=eq(n\\," +
                          std::to_string(p.frame) + ")' -vframes 1 " + decoded + " >/dev/null 2>&1";
        ASSERT_EQ(system(cmd.c_str()), 0);
        PNGImage a = {}, b = {};
        ASSERT_EQ(decodePNG(decoded.c_str(), &a), 0);
        ASSERT_EQ(decodePNG((dir + p.capture).c_str(), &b), 0);
        ASSERT_EQ(a.width, b.width);
        EXPECT_LT(meanDifference(a, b), 8.0) << "the video frame is not the captured frame at the same time";
        freePNGImage(&a);
        freePNGImage(&b);
    }

    // The sound in the video is the track from 72.0 s: find the lag of best match.
    std::vector<short> video = decodeAudio(dir + "/v.mp4", 0.2, 0.5);
    std::vector<short> track = decodeAudio("data/anotherworld.ogg", 72.0, 1.0);
    ASSERT_GT(video.size(), 20000u);
    ASSERT_GT(track.size(), 40000u);
    long best = 0;
    double bestScore = -1e300;
    const long base = (long)(0.2 * 44100);
    for (long lag = -2205; lag <= 2205; lag += 5) {  // +-50 ms
        double s = 0;
        for (size_t i = 0; i < 8192; i++)
            s += (double)video[i] * track[base + lag + i];
        if (s > bestScore) {
            bestScore = s;
            best = lag;
        }
    }
    EXPECT_LE(std::abs(best), 441) << "sound is off by " << best / 44.1 << " ms";
    double ev = 0, et = 0;
    for (size_t i = 0; i < 8192; i++) {
        ev += (double)video[i] * video[i];
        et += (double)track[base + best + i] * track[base + best + i];
    }
    EXPECT_GT(bestScore / std::sqrt(ev * et), 0.8) << "the video's sound is not the track at this time";
}

// Mean absolute Laplacian of the luma inside a box (x0, y0 from the top):
// the energy of pixel-sized detail, which aliased thin lines are made of.
double detail(const PNGImage &img, int x0, int y0, int x1, int y1)
{
    auto luma = [&](int x, int y) {
        const unsigned char *p = img.pixels + ((size_t)(img.height - 1 - y) * img.width + x) * img.channels;
        return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
    };
    double sum = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            sum += std::fabs(4 * luma(x, y) - luma(x - 1, y) - luma(x + 1, y) - luma(x, y - 1) - luma(x, y + 1));
    return sum / ((x1 - x0) * (y1 - y0));
}

// Supersampling draws the same picture with its thin lines (whiskers, phage
// fibres) filtered instead of broken into single pixels.
TEST(Capture, SupersampledFramesKeepThePictureAndSmoothItsThinLines)
{
    struct Case {
        const char *at, *file;
        int x0, y0, x1, y1;  // where the thin lines are, at 320x240
    } cases[] = {{"20", "/t0020.000.png", 40, 40, 240, 80}, {"84", "/t0084.000.png", 1, 1, 319, 239}};
    std::string dir = scratch();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.at);
        ASSERT_EQ(run("--size 320x240 --out " + dir + "/plain --at " + c.at), 0);
        ASSERT_EQ(run("--size 320x240 --supersample 3 --out " + dir + "/fine --at " + c.at), 0);
        PNGImage plain = {}, fine = {};
        ASSERT_EQ(decodePNG((dir + "/plain" + c.file).c_str(), &plain), 0);
        ASSERT_EQ(decodePNG((dir + "/fine" + c.file).c_str(), &fine), 0);
        ASSERT_EQ(fine.width, 320u);
        ASSERT_EQ(fine.height, 240u);
        double a = detail(plain, c.x0, c.y0, c.x1, c.y1), b = detail(fine, c.x0, c.y0, c.x1, c.y1);
        printf("%s s: detail %.2f plain, %.2f supersampled; mean difference %.2f\n", c.at, a, b,
               meanDifference(plain, fine));
        // Measured 0.54 and 0.61 of the plain frame's detail.
        EXPECT_LT(b, 0.75 * a);
        EXPECT_LT(meanDifference(plain, fine), 6.0) << "not the same picture";
        freePNGImage(&plain);
        freePNGImage(&fine);
    }
}

// ---- Hostile arguments, files and signals --------------------------------

namespace {

std::vector<std::string> entries(const std::string &dir)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// `text` with every "{}" replaced by `dir`.
std::string withDir(std::string text, const std::string &dir)
{
    for (size_t at; (at = text.find("{}")) != std::string::npos;)
        text.replace(at, 2, dir);
    return text;
}

bool decodes(const std::string &path)
{
    PNGImage img = {};
    bool ok = decodePNG(path.c_str(), &img) == 0;
    freePNGImage(&img);
    return ok;
}

// Every name in `dir` is a frame that decodes completely: no partial file
// under a final name, and no temporary left behind.
void expectOnlyCompleteFrames(const std::string &dir)
{
    for (const std::string &name : entries(dir)) {
        EXPECT_NE(name[0], '.') << "a temporary file was left: " << name;
        if (name[0] != '.') {
            EXPECT_TRUE(decodes(dir + "/" + name)) << name << " is not a complete PNG";
        }
    }
}

}  // namespace

// A ceiling of about 3 GB on what a run may take. AddressSanitizer reserves
// terabytes of address space for its shadow at start, so a sanitizer build
// is held by the sanitizer's own resident-memory limit instead of ulimit -v.
#if defined(__SANITIZE_ADDRESS__)
#define VL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VL_TEST_ASAN 1
#endif
#endif
#ifdef VL_TEST_ASAN
constexpr const char *kMemoryCeiling = "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}hard_rss_limit_mb=3000\"";
#else
constexpr const char *kMemoryCeiling = "ulimit -v 3000000 &&";
#endif

// Arguments the tool must refuse at once, before any frame list, window or
// sheet is made: each case once overflowed, allocated without bound or wrote
// two frames to one name. Run with a memory ceiling, so that a regression
// fails here instead of exhausting the machine.
TEST(Capture, RefusesHostileArgumentsBeforeRendering)
{
    const struct {
        const char *args, *says;
    } cases[] = {
        {"--size 4294967312x480 --at 1", "bad size"},
        {"--size 64x-48 --at 1", "bad size"},
        {"--size 64x48 --at 1e70", "past 86400 s"},
        {"--size 64x48 --at 1,nan", "not a number"},
        {"--size 64x48 --from 0 --to 300 --fps 1e9", "--fps takes"},
        {"--size 64x48 --video {}/v.mp4 --fps 1e9", "--fps takes"},
        {"--size 64x48 --from 0 --to 1e30 --fps 30", "past 86400 s"},
        {"--size 8192x8192 --contact-sheet {}/s.png", "contact sheet would be 24576x16472 pixels"},
        {"--size 64x48 --at 5,5.0000001", "--at 5 and 5.0000001 would both be written as t0005.000.png"},
        {"--size 64x48 --at 10.2501 --from 10 --to 10.5 --fps 4", "would both be written as t0010.250.png"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args);
        std::string dir = scratch();
        Ran r = runIn(std::string(kMemoryCeiling) + " timeout 20", withDir(c.args, dir) + " --out " + dir + "/frames");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(entries(dir), std::vector<std::string>{}) << "something was written";
    }
}

// Every frame gets a name of its own: above 500 frames per second the names
// carry more decimals; the same --at time twice is one frame.
TEST(Capture, FrameNamesNeverCollide)
{
    const struct {
        const char *args;
        int frames;
        const char *first, *last;
    } cases[] = {
        {"--from 10 --to 10.01 --fps 2000", 21, "t0010.0000.png", "t0010.0100.png"},
        {"--from 2 --to 2.001 --fps 10000", 11, "t0002.00000.png", "t0002.00100.png"},
        {"--at 5,5.000", 1, "t0005.000.png", "t0005.000.png"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args);
        std::string dir = scratch();
        Ran r = runIn("", std::string("--size 32x24 --out ") + dir + " " + c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> names = entries(dir);
        ASSERT_EQ((int)names.size(), c.frames);
        EXPECT_EQ(names.front(), c.first);
        EXPECT_EQ(names.back(), c.last);
        EXPECT_NE(r.out.find(" " + std::to_string(c.frames) + (c.frames == 1 ? " frame to" : " frames to")),
                  std::string::npos)
            << r.out;
    }
}

// No output is written onto a file the tool reads, however it is named, and
// a symlink at a final name is replaced, never written through. The stage
// holds copies of the files the cases aim at, so a regression harms no
// real data.
TEST(Capture, OutputsNeverLandOnInputsNorFollowLinks)
{
    std::string stage = scratch();
    std::string make = "mkdir -p " + stage + "/data " + stage + "/out && cp -r shaders " + stage +
                       "/ && for f in data/*; do ln -s \"$(readlink -f \"$f\")\" " + stage + "/$f; done && rm " +
                       stage + "/data/anotherworld.ogg && cp -L data/anotherworld.ogg " + stage + "/data/ && cd " +
                       stage + " && ln -s data/anotherworld.ogg track-link.mp4 && " +
                       "ln data/anotherworld.ogg hard.mp4 && ln -s ../shaders/kitchen.fs out/t0001.000.png";
    ASSERT_EQ(system(make.c_str()), 0);
    const std::string track = slurp(stage + "/data/anotherworld.ogg"), shader = slurp(stage + "/shaders/kitchen.fs");
    ASSERT_GT(track.size(), 100000u);

    const struct {
        const char *args, *input;
    } cases[] = {
        {"--video ./data/anotherworld.ogg", "data/anotherworld.ogg"},
        {"--video data/../data/anotherworld.ogg", "data/anotherworld.ogg"},
        {"--video track-link.mp4", "data/anotherworld.ogg"},
        {"--video hard.mp4", "data/anotherworld.ogg"},
        {"--contact-sheet shaders/kitchen.fs", "shaders/kitchen.fs"},
        {"--at 1 --out out", "shaders/kitchen.fs"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args);
        Ran r = runIn("cd " + stage + " &&", std::string("--size 64x48 --fps 5 --from 1 --to 1.4 ") + c.args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(std::string("is ") + c.input + ", which the demo reads"), std::string::npos) << r.err;
        EXPECT_TRUE(slurp(stage + "/data/anotherworld.ogg") == track) << "the soundtrack was changed";
        EXPECT_TRUE(slurp(stage + "/shaders/kitchen.fs") == shader) << "the shader was changed";
    }

    // A link to any other file is replaced by the frame; its target is untouched.
    std::string dir = scratch();
    ASSERT_EQ(system(("echo precious >" + dir + "/victim && mkdir " + dir + "/out && ln -s " + dir + "/victim " + dir +
                      "/out/t0003.500.png")
                         .c_str()),
              0);
    Ran r = runIn("", "--size 64x48 --at 3.5 --out " + dir + "/out");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(slurp(dir + "/victim") == "precious\n") << "the link's target was written";
    struct stat st;
    ASSERT_EQ(lstat((dir + "/out/t0003.500.png").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the frame was written through the link";
    EXPECT_TRUE(decodes(dir + "/out/t0003.500.png"));
}

// A write that fails (here: over the file size limit, EFBIG, which needs no
// privileges to provoke) ends the run at once with the reason in one line,
// and the complete frame already there under that name stays as it was.
TEST(Capture, StopsAtTheFirstWriteFailureAndKeepsEarlierFrames)
{
    std::string dir = scratch();
    ASSERT_EQ(run("--size 160x120 --at 1 --out " + dir), 0);
    const std::string before = slurp(dir + "/t0001.000.png");
    ASSERT_GT(before.size(), 2048u);
    Ran r = runIn("trap '' XFSZ; ulimit -f 1;", "--size 160x120 --from 1 --to 3 --fps 10 --out " + dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vesperlume-capture: cannot write " + dir + "/t0001.000.png: File too large\n");
    EXPECT_TRUE(slurp(dir + "/t0001.000.png") == before) << "the earlier frame was cut";
    EXPECT_EQ(entries(dir), std::vector<std::string>{"t0001.000.png"});
}

namespace {

// The tool in a process group of its own, as a terminal runs it; `sig` goes
// to the whole group after `delay_ms`, as Ctrl-C at the terminal does, so
// ffmpeg receives it too unless the tool keeps it apart.
Ran runSignalled(const std::string &args, int sig, int delay_ms)
{
    static const std::string dir = scratch();
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        std::string cmd = "exec " + tool() + " " + args + " >" + dir + "/out 2>" + dir + "/err";
        execl("/bin/sh", "sh", "-c", cmd.c_str(), (char *)nullptr);
        _exit(127);
    }
    setpgid(pid, pid);
    usleep(delay_ms * 1000);
    kill(-pid, sig);
    int st = 0;
    waitpid(pid, &st, 0);
    return {WIFEXITED(st) ? WEXITSTATUS(st) : 1000 + WTERMSIG(st), slurp(dir + "/out"), slurp(dir + "/err")};
}

}  // namespace

// Ctrl-C or SIGTERM finishes or drops the frame in hand, says what was
// written, leaves only complete files and exits with 128 + the signal; the
// export says it was interrupted and leaves no video behind.
TEST(Capture, InterruptedRunsSayWhatTheyWroteAndLeaveOnlyCompleteFiles)
{
    const struct {
        const char *args;
        int sig;
        const char *says;
    } cases[] = {
        {"--size 320x240 --from 0 --to 30 --fps 30 --out ", SIGINT, "interrupted by SIGINT: "},
        {"--size 320x240 --from 0 --to 30 --fps 30 --contact-sheet {}/sheet.png --out ", SIGTERM,
         "interrupted by SIGTERM: "},
        {"--size 64x48 --from 0 --to 60 --fps 30 --video {}/v.mp4 --out ", SIGINT,
         "interrupted by SIGINT: {}/v.mp4 was not written"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args);
        std::string dir = scratch();
        Ran r = runSignalled(withDir(c.args, dir) + dir, c.sig, 2000);
        EXPECT_EQ(r.status, 128 + c.sig) << r.err;
        EXPECT_NE(r.err.find(withDir(c.says, dir)), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("ffmpeg failed"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        expectOnlyCompleteFrames(dir);
    }
}

// ---- Supersampling, frames of a run from 0, the export's pipeline ----------

namespace {

// A frame as RGB bytes, top row first.
struct Rgb {
    int width = 0, height = 0;
    std::vector<unsigned char> px;
};

Rgb loadRgb(const std::string &path)
{
    Rgb out;
    PNGImage img = {};
    if (decodePNG(path.c_str(), &img) != 0)
        return out;
    out.width = (int)img.width;
    out.height = (int)img.height;
    for (int y = out.height - 1; y >= 0; y--)
        for (size_t i = (size_t)y * img.width; i < (size_t)(y + 1) * img.width; i++)
            for (unsigned k = 0; k < 3; k++)
                out.px.push_back(img.pixels[i * img.channels + k]);
    freePNGImage(&img);
    return out;
}

// Every frame of a video, decoded by ffmpeg to RGB.
std::vector<Rgb> decodeVideo(const std::string &path, int width, int height)
{
    std::vector<Rgb> frames;
    std::string cmd = "ffmpeg -hide_banner -loglevel error -i '" + path + "' -f rawvideo -pix_fmt rgb24 - 2>/dev/null";
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return frames;
    for (;;) {
        Rgb f{width, height, std::vector<unsigned char>((size_t)width * height * 3)};
        if (fread(f.px.data(), 1, f.px.size(), p) != f.px.size())
            break;
        frames.push_back(std::move(f));
    }
    pclose(p);
    return frames;
}

std::string commandOutput(const std::string &cmd)
{
    std::string out;
    if (FILE *p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

double psnr(const Rgb &a, const Rgb &b)
{
    double se = 0;
    for (size_t i = 0; i < a.px.size(); i++)
        se += (double)(a.px[i] - b.px[i]) * (a.px[i] - b.px[i]);
    return se == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 * a.px.size() / se);
}

double meanAbsolute(const Rgb &a, const Rgb &b)
{
    double sum = 0;
    for (size_t i = 0; i < a.px.size(); i++)
        sum += std::abs(a.px[i] - b.px[i]);
    return sum / a.px.size();
}

// The reference the GPU filter answers to, as the tool once ran it on the
// CPU: a separable triangle filter of radius `factor` source pixels, colour
// averaged in linear light, indices clamped at the edges, output rounded.
float toLinear(float c)
{
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float toDisplay(float l)
{
    return l <= 0.0031308f ? l * 12.92f : 1.055f * std::pow(l, 1 / 2.4f) - 0.055f;
}

Rgb triangleFilter(const Rgb &big, int factor)
{
    const int w = big.width / factor, h = big.height / factor;
    auto taps = [&](int o, std::vector<std::pair<int, float>> &out) {
        const float centre = (o + 0.5f) * factor;
        float sum = 0;
        out.clear();
        for (int i = (int)std::floor(centre - factor); i < centre + factor; i++) {
            const float wgt = std::max(0.0f, 1 - std::fabs(i + 0.5f - centre) / factor);
            out.push_back({i, wgt});
            sum += wgt;
        }
        for (auto &t : out)
            t.second /= sum;
    };
    std::vector<float> rows((size_t)big.height * w * 3);
    std::vector<std::pair<int, float>> t;
    for (int y = 0; y < big.height; y++)
        for (int x = 0; x < w; x++) {
            taps(x, t);
            for (int c = 0; c < 3; c++) {
                float acc = 0;
                for (auto [i, wgt] : t)
                    acc += wgt *
                           toLinear(big.px[((size_t)y * big.width + std::clamp(i, 0, big.width - 1)) * 3 + c] / 255.0f);
                rows[((size_t)y * w + x) * 3 + c] = acc;
            }
        }
    Rgb out{w, h, std::vector<unsigned char>((size_t)w * h * 3)};
    for (int y = 0; y < h; y++) {
        taps(y, t);
        for (int x = 0; x < w; x++)
            for (int c = 0; c < 3; c++) {
                float acc = 0;
                for (auto [i, wgt] : t)
                    acc += wgt * rows[((size_t)std::clamp(i, 0, big.height - 1) * w + x) * 3 + c];
                out.px[((size_t)y * w + x) * 3 + c] =
                    (unsigned char)std::clamp((int)std::lround(toDisplay(std::max(0.0f, acc)) * 255), 0, 255);
            }
    }
    return out;
}

std::string frameFile(double t)
{
    char name[32];
    snprintf(name, sizeof name, "/t%08.3f.png", t);
    return name;
}

}  // namespace

// The GPU's filter against the CPU reference, on frames from all four acts:
// the large frame drawn on its own at the supersampled size, filtered by the
// reference, and the supersampled frame as the tool filters it.
TEST(Capture, GpuFilterMatchesTheLinearLightTriangleFilter)
{
    const struct {
        int factor;
        const char *times;
    } cases[] = {
        {2, "20,45,84,100,130,180,212,250,290"},
        {3, "20,100,212"},
        {4, "130"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.factor);
        const std::string dir = scratch();
        const std::string big = std::to_string(160 * c.factor) + "x" + std::to_string(120 * c.factor);
        ASSERT_EQ(run("--size " + big + " --out " + dir + "/big --at " + c.times), 0);
        ASSERT_EQ(
            run("--size 160x120 --supersample " + std::to_string(c.factor) + " --out " + dir + "/gpu --at " + c.times),
            0);
        std::stringstream times(c.times);
        for (std::string t; std::getline(times, t, ',');) {
            const Rgb reference = triangleFilter(loadRgb(dir + "/big" + frameFile(std::stod(t))), c.factor);
            const Rgb gpu = loadRgb(dir + "/gpu" + frameFile(std::stod(t)));
            ASSERT_EQ(gpu.width, 160);
            ASSERT_EQ(reference.px.size(), gpu.px.size());
            const double db = psnr(reference, gpu);
            printf("factor %d, %s s: PSNR %.1f dB against the CPU filter\n", c.factor, t.c_str(), db);
            EXPECT_GE(db, 45.0) << t << " s";
        }
    }
}

// A frame at time t, however it is reached (alone, after other frames in one
// run), is the frame a single run from 0 at the rate draws at t, for the
// scenes that keep state: the rat after its close-up, the phage crowd's
// camera, the cell colony. At 2 frames per second the run from 0 costs
// seconds; the replay steps at whatever rate it is given.
TEST(Capture, StatefulFramesEqualARunFromZero)
{
    const char *instants = "20,25,30,60,85,88,112,230,250,270";
    const std::string dir = scratch();
    ASSERT_EQ(run("--size 64x48 --from 0 --to 270 --fps 2 --out " + dir + "/run"), 0);
    ASSERT_EQ(run("--size 64x48 --fps 2 --at " + std::string(instants) + " --out " + dir + "/list"), 0);
    for (const char *alone : {"85", "250"})
        ASSERT_EQ(run("--size 64x48 --fps 2 --at " + std::string(alone) + " --out " + dir + "/alone"), 0);
    std::stringstream list(instants);
    for (std::string t; std::getline(list, t, ',');) {
        SCOPED_TRACE(t + " s");
        const Rgb whole = loadRgb(dir + "/run" + frameFile(std::stod(t)));
        ASSERT_EQ(whole.width, 64);
        EXPECT_TRUE(loadRgb(dir + "/list" + frameFile(std::stod(t))).px == whole.px) << "in a list of --at times";
        if (t == "85" || t == "250") {
            EXPECT_TRUE(loadRgb(dir + "/alone" + frameFile(std::stod(t))).px == whole.px) << "alone";
        }
    }
}

namespace {

// Where the sound of a video stands against the track, around instant t of
// its pictures (seconds from the first frame): the lag in samples of the
// best match of 40 ms of it, searched over +-50 ms, and how well it matches.
struct SoundMatch {
    long lag;
    double correlation;
};

SoundMatch soundAt(const std::vector<short> &video, double audio_start, const std::vector<short> &track, double t)
{
    const long rate = 44100, window = 1764, reach = 2205;
    const long at = std::lround(t * rate);  // in the track (from the range's start)
    const long in_video = at - std::lround(audio_start * rate);
    SoundMatch best{0, -2};
    for (long lag = -reach; lag <= reach; lag++) {
        double vt = 0, vv = 0, tt = 0;
        for (long i = 0; i < window; i++) {
            const long a = in_video + lag + i, b = at + i;
            if (a < 0 || b < 0 || a >= (long)video.size() || b >= (long)track.size())
                continue;
            vt += (double)video[(size_t)a] * track[(size_t)b];
            vv += (double)video[(size_t)a] * video[(size_t)a];
            tt += (double)track[(size_t)b] * track[(size_t)b];
        }
        const double c = vt / std::sqrt(vv * tt + 1e-9);
        if (c > best.correlation)
            best = {lag, c};
    }
    return best;
}

double rms(const std::vector<short> &v, long from, long count)
{
    double sum = 0;
    long n = 0;
    for (long i = std::max(0L, from); i < from + count && i < (long)v.size(); i++, n++)
        sum += (double)v[(size_t)i] * v[(size_t)i];
    return n ? std::sqrt(sum / n) : 0;
}

double startOf(const std::string &path, const char *stream)
{
    return std::stod("0" + commandOutput(std::string("ffprobe -v error -select_streams ") + stream +
                                         " -show_entries stream=start_time -of csv=p=0 '" + path + "'"));
}

}  // namespace

// Exports of consecutive ranges (--from/--to), the parts of one (--part K/N)
// and --jobs joined with ffmpeg's concat demuxer, without encoding again,
// are the whole export: the same frames at the same times, each the same
// picture (up to what encoding the pieces apart changes), and the track's
// sound in step on both sides of every seam, without a dip at it. Cut in
// the cell colony, where a piece drawn from a fresh state would show
// another colony; the music is loud there (about 4800 RMS).
TEST(Capture, VideoPiecesJoinIntoTheWholeInPicturesAndSound)
{
    const std::string dir = scratch();
    const std::string common = " --size 64x48 --fps 30 --quality draft --from 229 --to 231 --video ";
    ASSERT_EQ(run(common + dir + "/whole.mp4"), 0);
    const struct {
        const char *name;
        std::vector<std::string> pieces;  // arguments of each export
        std::vector<double> seams;        // seconds from the first frame
    } cases[] = {
        {"halves by --from/--to", {"--from 229 --to 229.99", "--from 230 --to 231"}, {1.0}},
        {"quarters by --part",
         {"--part 1/4", "--part 2/4", "--part 3/4", "--part 4/4"},
         {15 / 30.0, 30 / 30.0, 45 / 30.0}},
        {"--jobs 4", {"--jobs 4"}, {15 / 30.0, 30 / 30.0, 45 / 30.0}},
    };
    const std::vector<Rgb> whole = decodeVideo(dir + "/whole.mp4", 64, 48);
    ASSERT_EQ(whole.size(), 61u);
    const std::vector<short> track = decodeAudio("data/anotherworld.ogg", 229, 3);
    const std::vector<short> whole_sound = decodeAudio(dir + "/whole.mp4", 0, 10);
    const double whole_start = startOf(dir + "/whole.mp4", "a") - startOf(dir + "/whole.mp4", "v");
    auto times = [&](const std::string &file) {
        std::stringstream text(
            commandOutput("ffprobe -v error -select_streams v -show_entries frame=pts_time -of "
                          "csv=p=0 " +
                          file));
        std::vector<long> ms;
        for (std::string line; std::getline(text, line);)
            if (!line.empty())
                ms.push_back(std::lround(std::stod(line) * 1000));
        for (size_t i = ms.size(); i-- > 0;)
            ms[i] -= ms[0];
        return ms;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string sub = dir + "/" + std::to_string(&c - cases);
        ASSERT_EQ(system(("mkdir -p " + sub).c_str()), 0);
        std::string list;
        for (size_t k = 0; k < c.pieces.size(); k++) {
            const std::string piece = sub + "/" + std::to_string(k) + ".mp4";
            std::string args = " --size 64x48 --fps 30 --quality draft " + c.pieces[k] + " --video " + piece;
            if (c.pieces[k].find("--from") == std::string::npos)
                args = " --from 229 --to 231" + args;
            ASSERT_EQ(run(args), 0) << args;
            list += "file '" + piece + "'\n";
        }
        std::string joined = sub + "/0.mp4";
        if (c.pieces.size() > 1) {
            joined = sub + "/joined.mp4";
            std::ofstream(sub + "/list.txt") << list;
            ASSERT_EQ(system(("ffmpeg -hide_banner -loglevel error -f concat -safe 0 -i " + sub +
                              "/list.txt -c copy -movie_timescale 44100 " + joined)
                                 .c_str()),
                      0);
        }
        const std::vector<Rgb> frames = decodeVideo(joined, 64, 48);
        ASSERT_EQ(frames.size(), whole.size());
        EXPECT_EQ(times(joined), times(dir + "/whole.mp4"));
        double worst = INFINITY;
        for (size_t i = 0; i < whole.size(); i++)
            worst = std::min(worst, psnr(whole[i], frames[i]));
        printf("%s: worst frame PSNR %.1f dB against the whole\n", c.name, worst);
        // A piece whose colony grew from a fresh state differs by 17 dB.
        EXPECT_GE(worst, 30.0);

        const std::vector<short> sound = decodeAudio(joined, 0, 10);
        const double start = startOf(joined, "a") - startOf(joined, "v");
        EXPECT_NEAR(start, whole_start, 1e-4) << "the sound starts elsewhere against the pictures";
        for (double seam : c.seams) {
            for (double t : {seam - 0.06, seam + 0.03}) {
                const SoundMatch m = soundAt(sound, start, track, t);
                printf("%s: at %.3f s the sound lags the track by %ld samples (correlation %.3f)\n", c.name, t, m.lag,
                       m.correlation);
                EXPECT_LE(std::abs(m.lag), 44) << "more than 1 ms out of step at " << t << " s";
                EXPECT_GT(m.correlation, 0.9) << "not the track at " << t << " s";
            }
            // The level in 5-ms steps around the seam against the whole's.
            for (double t = seam - 0.02; t < seam + 0.05; t += 0.005) {
                const long at = std::lround((t - start) * 44100), at_whole = std::lround((t - whole_start) * 44100);
                const double level = rms(sound, at, 220), expected = rms(whole_sound, at_whole, 220);
                EXPECT_GT(level, 0.6 * expected) << "a dip at " << t << " s: " << level << " against " << expected;
                EXPECT_LT(level, 1.6 * expected) << "a jump at " << t << " s: " << level << " against " << expected;
            }
        }
    }
}

// The export hands every frame to ffmpeg once and in order, though frames
// are read back and written while the next ones are drawn: each decoded
// frame is nearest to the frame captured at its own instant, of all of them.
TEST(Capture, VideoFramesComeInOrderAndNoneIsDropped)
{
    const std::string dir = scratch();
    // The phage in flight: every frame differs from its neighbours.
    const std::string range = " --size 64x48 --from 72.6 --to 76.6 --fps 5 ";
    ASSERT_EQ(run(range + "--quality draft --video " + dir + "/v.mp4"), 0);
    ASSERT_EQ(run(range + "--out " + dir + "/frames"), 0);
    std::vector<Rgb> captured;
    for (int n = 0; n <= 20; n++)
        captured.push_back(loadRgb(dir + "/frames" + frameFile((363 + n) / 5.0)));
    const std::vector<Rgb> video = decodeVideo(dir + "/v.mp4", 64, 48);
    ASSERT_EQ(video.size(), captured.size());
    for (size_t i = 0; i < video.size(); i++) {
        size_t nearest = 0;
        for (size_t j = 1; j < captured.size(); j++)
            if (meanAbsolute(video[i], captured[j]) < meanAbsolute(video[i], captured[nearest]))
                nearest = j;
        EXPECT_EQ(nearest, i) << "video frame " << i << " is the capture of frame " << nearest;
    }
}

// An ffmpeg that fails (here a stand-in on PATH: it refuses at once, stops
// reading after two frames, or takes everything and fails at the end) ends
// the export with status 1 and one line naming the video, and leaves
// neither the video nor a temporary file.
TEST(Capture, FfmpegFailureEndsTheExportInOneLine)
{
    const struct {
        const char *body;
        const char *says;
    } cases[] = {
        {"exit 1", "ffmpeg failed to write"},
        {"head -c 24576 >/dev/null; exit 1", "ffmpeg failed to write"},
        {"cat >/dev/null; exit 1", "ffmpeg failed to write"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        const std::string dir = scratch(), out = scratch();
        std::ofstream(dir + "/ffmpeg") << "#!/bin/sh\n" << c.body << "\n";
        ASSERT_EQ(chmod((dir + "/ffmpeg").c_str(), 0755), 0);
        Ran r = runIn("PATH=" + dir + ":$PATH", "--size 64x48 --fps 10 --from 1 --to 3 --video " + out + "/v.mp4");
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.out, "");
        size_t lines = 0;
        std::stringstream err(r.err);
        for (std::string line; std::getline(err, line);)
            lines += line.find("ffmpeg failed") != std::string::npos;
        EXPECT_EQ(lines, 1u) << r.err;
        EXPECT_NE(r.err.find(std::string(c.says) + " " + out + "/v.mp4"), std::string::npos) << r.err;
        EXPECT_EQ(entries(out), std::vector<std::string>{}) << "a video or a temporary file was left";
    }
}

// --quality: final draws at twice the size and encodes with x264's medium
// preset; draft draws at the frame's size with the ultrafast preset (which
// x264 records in the stream: no CABAC); --supersample still overrides.
TEST(Capture, QualityChoosesThePresetAndTheSupersampling)
{
    const struct {
        const char *args, *says, *x264;
    } cases[] = {
        {"", "3 frames of 64x48 (drawn at 128x96), 1 s to 1.4 s at 5 fps, final quality", "cabac=1"},
        {"--quality final", "final quality", "cabac=1"},
        {"--quality draft", "3 frames of 64x48, 1 s to 1.4 s at 5 fps, draft quality", "cabac=0"},
        {"--quality draft --supersample 3", "3 frames of 64x48 (drawn at 192x144)", "cabac=0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args);
        const std::string dir = scratch();
        Ran r =
            runIn("", std::string("--size 64x48 --fps 5 --from 1 --to 1.4 ") + c.args + " --video " + dir + "/v.mp4");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("vesperlume-capture: about "), std::string::npos) << "no estimate before the frames";
        EXPECT_NE(slurp(dir + "/v.mp4").find(c.x264), std::string::npos);
    }
}

// Without an X display (DISPLAY unset, or --headless) the tool draws through
// EGL alone, and its frames are byte for byte those drawn on a GLX window of
// the same size by the same renderer (compared when the test has a display).
TEST(Capture, HeadlessFramesAreTheWindowsFrames)
{
    const std::string dir = scratch();
    const std::string args = "--size 160x120 --at 3.5,130.25,200 --out ";
    Ran unset = runIn("env -u DISPLAY", args + dir + "/none");
    ASSERT_EQ(unset.status, 0) << unset.err;
    Ran asked = runIn("", "--headless " + args + dir + "/asked");
    ASSERT_EQ(asked.status, 0) << asked.err;
    const char *display = getenv("DISPLAY");
    const bool windowed = display && *display;
    if (windowed) {
        ASSERT_EQ(run(args + dir + "/window"), 0);
    }
    for (const char *name : {"/t0003.500.png", "/t0130.250.png", "/t0200.000.png"}) {
        SCOPED_TRACE(name);
        PNGImage img = {};
        ASSERT_EQ(decodePNG((dir + "/none" + name).c_str(), &img), 0);
        EXPECT_GT(litFraction(img), 0.2) << "a scene fills the frame";
        freePNGImage(&img);
        EXPECT_EQ(slurp(dir + "/asked" + name), slurp(dir + "/none" + name));
        if (windowed) {
            EXPECT_TRUE(slurp(dir + "/window" + name) == slurp(dir + "/none" + name))
                << "the headless frame differs from the window's";
        }
    }
    if (!windowed)
        printf("no X display here: the window's frames were not compared\n");
}

// Options the GNU way (--size=WxH as well as --size WxH), and a progress
// that writes no carriage return into a file.
TEST(Capture, GnuOptionsAndPlainProgressInALog)
{
    const std::string dir = scratch();
    Ran r = runIn("", "--size=64x48 --fps=5 --from=1 --to=3 --quality=draft --video=" + dir + "/v.mp4");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "vesperlume-capture: wrote " + dir + "/v.mp4 (11 frames)\n");
    EXPECT_EQ(r.err.find('\r'), std::string::npos) << "a carriage return in the log";
    EXPECT_NE(r.err.find("11/11 frames"), std::string::npos) << r.err;
    Ran bad = runIn("", "--size=64 --at 1");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("bad size"), std::string::npos) << bad.err;
}
