// Frame times of act four's scenes, and raw frames to look at.
//
//   bench_finale [--size WxH] [--frames N] [--dump DIR]
//
// Draws each scene N times across its window (the colony from 0 to 55 s in
// order, since its simulation only runs forward), waits for each frame with
// glFinish and prints the median and the slowest frame in milliseconds, on
// the wall clock and in CPU time of the whole process (the rasteriser's
// threads included), which stays meaningful on a busy machine.
// With --dump it writes the first, middle and last frame of each scene as
// DIR/<scene>_<n>.rgba (W x H, RGBA, bottom row first); convert with
//   ffmpeg -f rawvideo -pix_fmt rgba -s WxH -i F.rgba -vf vflip F.png
// Run in the build directory under scripts/harness.sh.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "../tests/test_finale_stage.h"
#include "vl_x11.h"

namespace {

struct Scene {
    const char *name;
    double from, to;
    void (*draw)(double);
};

void drawEnde(double t) { ende((float)t); }

const Scene kScenes[] = {
    {"credits", 205.95, 219.64, credits},
    {"celldivide", 0.0, 55.033, celldivide},
    // The line enters off-screen left and leaves off-screen right: the first
    // and last second of the window show only the backdrop.
    {"greetings", 1.0, 40.0, greetings},
    {"ende", 315.915, 340.0, drawEnde},
};

double cpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void dump(const std::string &dir, const char *scene, int n, int w, int h)
{
    std::vector<unsigned char> px(size_t(w) * h * 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    std::string path = dir + "/" + scene + "_" + std::to_string(n) + ".rgba";
    FILE *f = fopen(path.c_str(), "wb");
    if (!f || fwrite(px.data(), 1, px.size(), f) != px.size())
        fprintf(stderr, "cannot write %s\n", path.c_str());
    if (f)
        fclose(f);
}

}  // namespace

int main(int argc, char **argv)
{
    int w = 640, h = 480, frames = 60;
    std::string dir;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--size"))
            sscanf(argv[i + 1], "%dx%d", &w, &h);
        else if (!strcmp(argv[i], "--frames"))
            frames = std::max(3, atoi(argv[i + 1]));
        else if (!strcmp(argv[i], "--dump"))
            dir = argv[i + 1];
    }
    if (CreateScene(w, h, 0) != 0) {
        fprintf(stderr, "no window: %s\n", vl_scene_error ? vl_scene_error : "?");
        return 1;
    }
    if (!finale_stage::build(w, h, true)) {
        fprintf(stderr, "letters or logos missing from data/\n");
        return 1;
    }
    glViewport(0, 0, w, h);
    printf("scene        median ms   slowest ms   median cpu ms   (%dx%d, %d frames)\n", w, h, frames);
    for (const Scene &s : kScenes) {
        std::vector<double> ms, cpu;
        for (int i = 0; i < frames; i++) {
            double t = s.from + (s.to - s.from) * i / (frames - 1);
            auto t0 = std::chrono::steady_clock::now();
            double c0 = cpuMs();
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            s.draw(t);
            glFinish();
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            cpu.push_back(cpuMs() - c0);
            if (!dir.empty() && (i == 0 || i == frames / 2 || i == frames - 1))
                dump(dir, s.name, i == 0 ? 0 : i == frames - 1 ? 2 : 1, w, h);
            glXSwapBuffers(vl_display, vl_window);
        }
        printf("%-12s %9.1f %12.1f %15.1f\n", s.name, median(ms), *std::max_element(ms.begin(), ms.end()),
               median(cpu));
    }
    RestoreScene();
    return 0;
}
