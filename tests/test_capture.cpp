// The capture tool writes frames of the requested size at the requested
// times, named after the clock, and a boundary instant shows only the clear.
#include <gtest/gtest.h>

#include <sys/wait.h>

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

int run(const std::string &args)
{
    std::string cmd = std::string(CAPTURE_TOOL) + " " + args + " >/dev/null 2>&1";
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
    std::string cmd = prefix + " " + CAPTURE_TOOL + " " + args + " >" + dir + "/out 2>" + dir + "/err";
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
                             "--from -2 --to 1 --fps 10", "--present 800x600 --at 1", "--size"}) {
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
    EXPECT_NE(wav.err.find("ffmpeg failed to write"), std::string::npos) << wav.err;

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
