// Export benchmark: the same window of the demo exported by vesperlume-capture
// --video, against its two parts measured alone in the same run: the
// drawing at the size the export draws at (capture --bench over the range:
// every frame drawn and finished, nothing filtered, read back or encoded)
// and the encoding of the very frames by ffmpeg with the export's own
// arguments (fed from a file of raw frames made beforehand). Once at final
// quality and once at draft. Prints wall-clock and processor time (the
// processes and all they started) and the ratios.
//
//   bench_export [--from A] [--to B] [--fps N] [--size WxH] [--repeat N]
//   (defaults 100 to 102 s, 60 fps, 1920x1080, one run of each; with
//   --repeat every figure is the median of N runs, taken in turn)
//
// Needs an X display (scripts/harness.sh run ...) and ffmpeg; runs the tool
// in the stage directory it was built for.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "video.h"

#ifndef CAPTURE_TOOL
#error "CAPTURE_TOOL must name the capture executable"
#endif
#ifndef STAGE_DIR
#error "STAGE_DIR must name the directory with data/ and shaders/"
#endif

namespace {

struct Window {
    double from = 100, to = 102, fps = 60;
    int width = 1920, height = 1080;
    int repeat = 1;
    long frames() const { return (long)std::floor((to - from) * fps + 1e-9) + 1; }
};

double seconds(std::chrono::steady_clock::time_point a)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

// Processor time of every child process finished so far, their own
// children (ffmpeg, the renderer's threads) included.
double childCpu()
{
    rusage r;
    getrusage(RUSAGE_CHILDREN, &r);
    return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

struct Cost {
    double wall = -1, cpu = 0;
};

// Runs a shell command; its wall-clock and processor time (wall -1 when it failed).
Cost timed(const std::string &cmd)
{
    const double cpu = childCpu();
    const auto a = std::chrono::steady_clock::now();
    const int status = system(cmd.c_str());
    Cost c{seconds(a), childCpu() - cpu};
    if (status != 0) {
        fprintf(stderr, "bench_export: failed (%d): %s\n", status, cmd.c_str());
        c.wall = -1;
    }
    return c;
}

std::string range(const Window &w)
{
    char text[160];
    snprintf(text, sizeof text, "--from %.9g --to %.9g --fps %.9g --size %dx%d", w.from, w.to, w.fps, w.width,
             w.height);
    return text;
}

// The tool's frames of the window as one file of raw RGBA frames, top row first.
bool rawFrames(const Window &w, const std::string &work, const std::string &supersample, const std::string &raw)
{
    const std::string dir = work + "/frames" + supersample;
    const std::string cmd = "mkdir -p " + dir + " && rm -f " + dir + "/*.png && " CAPTURE_TOOL " " + range(w) +
                            " --supersample " + supersample + " --out " + dir + " >/dev/null && " +
                            "ffmpeg -hide_banner -loglevel error -y -pattern_type glob -i '" + dir +
                            "/*.png' -f rawvideo -pix_fmt rgba " + raw;
    return system(cmd.c_str()) == 0;
}

// ffmpeg alone on the frames, with the arguments the export gives it.
Cost encodeAlone(const Window &w, const VideoQuality &quality, const std::string &raw, const std::string &out)
{
    VideoSettings s;
    s.width = w.width;
    s.height = w.height;
    s.fps = w.fps;
    s.from = w.from;
    s.frames = w.frames();
    s.audio = std::string(STAGE_DIR) + "/data/anotherworld.ogg";
    s.quality = quality;
    FILE *f = fopen(raw.c_str(), "rb");
    if (!f)
        return {};
    std::vector<unsigned char> frame((size_t)w.width * w.height * 4);
    const double cpu = childCpu();
    const auto a = std::chrono::steady_clock::now();
    VideoWriter v;
    std::string why;
    if (!openVideo(v, s, out, why)) {
        fprintf(stderr, "bench_export: %s\n", why.c_str());
        fclose(f);
        return {};
    }
    bool ok = true;
    while (ok && fread(frame.data(), 1, frame.size(), f) == frame.size())
        ok = writeVideoFrame(v, frame.data(), frame.size());
    ok = closeVideo(v) && ok;
    fclose(f);
    // Reading the file and writing the pipe here is the export's handing over.
    return ok ? Cost{seconds(a), childCpu() - cpu} : Cost{};
}

Cost median(std::vector<Cost> v)
{
    std::sort(v.begin(), v.end(), [](const Cost &a, const Cost &b) { return a.wall < b.wall; });
    return v.empty() ? Cost{} : v[v.size() / 2];
}

void line(const char *what, Cost c, long frames)
{
    printf("  %-46s %7.2f s %7.1f ms a frame %7.2f s cpu\n", what, c.wall, 1000 * c.wall / frames, c.cpu);
}

}  // namespace

int main(int argc, char **argv)
{
    Window w;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--from")
            w.from = atof(argv[i + 1]);
        else if (a == "--to")
            w.to = atof(argv[i + 1]);
        else if (a == "--fps")
            w.fps = atof(argv[i + 1]);
        else if (a == "--repeat")
            w.repeat = std::max(1, atoi(argv[i + 1]));
        else if (a == "--size" && sscanf(argv[i + 1], "%dx%d", &w.width, &w.height) == 2)
            continue;
        else {
            fprintf(stderr, "usage: bench_export [--from A] [--to B] [--fps N] [--size WxH] [--repeat N]\n");
            return 2;
        }
    }
    if (!getenv("DISPLAY")) {
        fprintf(stderr, "bench_export: no X display (run it with scripts/harness.sh run)\n");
        return 2;
    }
    if (chdir(STAGE_DIR) != 0) {
        perror(STAGE_DIR);
        return 1;
    }
    char work[] = "/tmp/vl-bench-export-XXXXXX";
    if (!mkdtemp(work)) {
        perror("mkdtemp");
        return 1;
    }
    const std::string dir = work;
    const long frames = w.frames();
    printf("vesperlume-capture --video, %ld frames of %dx%d, %g s to %g s at %g fps (wall clock, %s)\n", frames,
           w.width, w.height, w.from, w.to, w.fps,
           w.repeat > 1 ? (std::to_string(w.repeat) + " runs each, medians").c_str() : "one run each");
    fflush(stdout);

    struct Mode {
        const VideoQuality &quality;
        std::string raw;
        std::vector<Cost> draw, encode, video;
    } modes[] = {{kFinalQuality, dir + "/final.raw", {}, {}, {}}, {kDraftQuality, dir + "/draft.raw", {}, {}, {}}};
    bool ok = true;
    for (Mode &m : modes)
        ok = ok && rawFrames(w, dir, std::to_string(m.quality.supersample), m.raw);
    std::string estimate;
    for (int r = 0; r < w.repeat && ok; r++)
        for (Mode &m : modes) {
            const std::string ss = std::to_string(m.quality.supersample);
            m.draw.push_back(timed(CAPTURE_TOOL " --bench " + range(w) + " --supersample " + ss + " >/dev/null"));
            m.encode.push_back(encodeAlone(w, m.quality, m.raw, dir + "/alone.mp4"));
            m.video.push_back(timed(CAPTURE_TOOL " " + range(w) + " --quality " + m.quality.name + " --video " + dir +
                                    "/export.mp4 >/dev/null 2>" + dir + "/export.err"));
            if (m.quality.supersample == kFinalQuality.supersample && estimate.empty()) {
                FILE *f = fopen((dir + "/export.err").c_str(), "r");
                char text[512];
                while (f && fgets(text, sizeof text, f))
                    if (strstr(text, ": about "))
                        estimate = strstr(text, "about ");
                if (f)
                    fclose(f);
            }
            for (const Cost &c : {m.draw.back(), m.encode.back(), m.video.back()})
                ok = ok && c.wall > 0;
        }
    if (ok) {
        double final_video = 0, draft_video = 0;
        for (Mode &m : modes) {
            const Cost draw = median(m.draw), encode = median(m.encode), video = median(m.video);
            printf("%s quality (x264 %s, crf %d, drawn at %dx%d):\n", m.quality.name, m.quality.preset, m.quality.crf,
                   w.width * m.quality.supersample, w.height * m.quality.supersample);
            line("drawing alone (capture --bench over the range)", draw, frames);
            line("encoding alone (ffmpeg on the same frames)", encode, frames);
            line("export (capture --video)", video, frames);
            printf("  %-46s %7.2f   (processor time %.2f)\n", "export / (drawing + encoding)",
                   video.wall / (draw.wall + encode.wall), video.cpu / (draw.cpu + encode.cpu));
            (m.quality.supersample > 1 ? final_video : draft_video) = video.wall;
        }
        printf("final / draft: %.2f\n", final_video / draft_video);
        if (!estimate.empty())
            printf("the final export's own estimate before its first frame: %s", estimate.c_str());
    }
    if (system(("rm -rf " + dir).c_str()) != 0)
        fprintf(stderr, "bench_export: could not remove %s\n", dir.c_str());
    return ok ? 0 : 1;
}
