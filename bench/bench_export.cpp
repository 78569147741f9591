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
// Then the export at final quality spread over processes: one process,
// --jobs 4, and a 4-part job array on a one-node Slurm cluster started for
// the purpose (tests/slurm/export_cluster.sh; skipped without Slurm), all
// with the machine's cores, and one process and --jobs 2 held to two cores;
// from them, the whole demo's export at 1080p60 (the default range, 19,255
// frames) on two cores and on this machine.
//
// Needs ffmpeg; draws on the X display when there is one, else headless.
// Runs the tool in the stage directory it was built for.
#include <sched.h>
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

// ffmpeg alone on the frames, with the arguments the export gives it for
// the pictures (its sound is encoded beside them, in well under a second).
Cost encodeAlone(const Window &w, const VideoQuality &quality, const std::string &raw, const std::string &out)
{
    VideoSettings s;
    s.width = w.width;
    s.height = w.height;
    s.fps = w.fps;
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

// The two first cores this process may run on, for taskset.
std::string twoCores()
{
    cpu_set_t set;
    std::string cores;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int c = 0, n = 0; c < CPU_SETSIZE && n < 2; c++)
            if (CPU_ISSET(c, &set))
                cores += (n++ ? "," : "") + std::to_string(c);
    return cores;
}

int coreCount()
{
    cpu_set_t set;
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// The final export spread over processes, and what the whole demo costs.
void farm(const Window &w, const std::string &dir)
{
    const long frames = w.frames();
    const std::string export_args = CAPTURE_TOOL " " + range(w) + " --video " + dir + "/farm.mp4";
    const std::string two = "taskset -c " + twoCores() + " ";
    std::vector<Cost> one, jobs, one2, jobs2;
    double slurm = -1, slurm_one = -1;
    for (int r = 0; r < w.repeat; r++) {
        one.push_back(timed(export_args + " >/dev/null 2>&1"));
        jobs.push_back(timed(export_args + " --jobs 4 >/dev/null 2>&1"));
        one2.push_back(timed(two + export_args + " >/dev/null 2>&1"));
        jobs2.push_back(timed(two + export_args + " --jobs 2 >/dev/null 2>&1"));
    }
    // The cluster script times its own one-process run beside the array.
    const std::string cluster = "VL_SLURM_RANGE='" + range(w) +
                                "' bash " SOURCE_DIR "/tests/slurm/export_cluster.sh " SOURCE_DIR " " STAGE_DIR
                                " " CAPTURE_TOOL " " +
                                dir + "/slurm 2>&1";
    if (FILE *p = popen(cluster.c_str(), "r")) {
        char text[512];
        while (fgets(text, sizeof text, p)) {
            double v;
            if (sscanf(text, "one process: %lf s", &v) == 1)
                slurm_one = v;
            else if (sscanf(text, "the 4-part export on the cluster: status 0 after %lf s", &v) == 1)
                slurm = v;
        }
        pclose(p);
    }
    const int cores = coreCount();
    printf("final quality spread over processes (%d cores here; wall clock, %s):\n", cores,
           w.repeat > 1 ? "medians" : "one run each");
    const Cost o = median(one), j = median(jobs), o2 = median(one2), j2 = median(jobs2);
    line("one process", o, frames);
    line("--jobs 4", j, frames);
    if (slurm > 0)
        printf("  %-46s %7.2f s %7.1f ms a frame   (one process there: %.2f s)\n",
               "4-part Slurm array, one-node cluster", slurm, 1000 * slurm / frames, slurm_one);
    else
        printf("  4-part Slurm array: not measured (no Slurm here: scripts/deps.sh test installs it)\n");
    line(("one process, 2 cores (" + twoCores() + ")").c_str(), o2, frames);
    line("--jobs 2, 2 cores", j2, frames);
    const long whole = (long)std::floor(320.915 * 60 + 1e-9) + 1;  // the default export: 0 s to 5 s into the close
    const double best_here = std::min(o.wall, j.wall), best_two = std::min(o2.wall, j2.wall);
    printf("the whole demo at 1920x1080, 60 fps, final quality (%ld frames), at these rates:\n", whole);
    printf("  on 2 cores: %.0f min; on these %d cores: %.0f min (one process %.0f min)\n",
           best_two / frames * whole / 60, cores, best_here / frames * whole / 60, o.wall / frames * whole / 60);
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
        fflush(stdout);
        farm(w, dir);
    }
    if (system(("rm -rf " + dir).c_str()) != 0)
        fprintf(stderr, "bench_export: could not remove %s\n", dir.c_str());
    return ok ? 0 : 1;
}
