// Frame times of the nine kitchen shots, measured on the real scene functions
// after the real start-up. The shots run in timeline order, so the rat's head
// pose left by the close-up carries into the later shots as in the demo. A
// frame is timed from the clear to the end of glFinish; the median and the
// worst frame of each shot are printed, with the median processor time the
// frame took over all threads (llvmpipe's workers included), which tells
// apart a slow frame from a machine busy with other work. With --frames DIR the first, middle
// and last frame of every shot are written as PNG files to look at.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <ctime>
#include <vector>

#include <png.h>

#include "quillox.h"
#include "vl_x11.h"

namespace {

constexpr int width = 640, height = 480;
constexpr int timedFrames = 40;

struct Shot {
    const char *name;
    void (*draw)(double);
    double length;
};

const Shot shots[] = {
    {"kitchen_stage1", kitchen_stage1, 6.927},         {"kitchen_stage2", kitchen_stage2, 6.834},
    {"kitchen_ratview", kitchen_ratview, 13.359},      {"kitchen_lampblink", kitchen_lampblink, 6.995},
    {"kitchen_lampblink2", kitchen_lampblink2, 7.197}, {"kitchen_fisheye", kitchen_fisheye, 6.94},
    {"kitchen_in_green1", kitchen_in_green1, 6.828},   {"kitchen_in_green2", kitchen_in_green2, 9.948},
    {"go_to_microscope", go_to_microscope, 3.461},
};

void frame(const Shot &s, double t)
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    s.draw(t);
    glFinish();
}

bool writePNG(const std::string &path)
{
    std::vector<unsigned char> px(width * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = height - 1; y >= 0; y--)
        png_write_row(png, &px[size_t(y) * width * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return fclose(f) == 0;
}

}  // namespace

int main(int argc, char **argv)
{
    const char *framesDir = nullptr;
    for (int i = 1; i + 1 < argc; i++)
        if (!strcmp(argv[i], "--frames"))
            framesDir = argv[++i];
    if (CreateScene(width, height, 0) != 0) {
        fprintf(stderr, "no window: %s\n", vl_scene_error ? vl_scene_error : "?");
        return 1;
    }
    InitQuillox(width, height);
    if (quillox_load_error) {
        RestoreScene();
        return 1;
    }
    printf("%-20s %10s %10s %12s\n", "shot", "median ms", "worst ms", "cpu ms/frame");
    for (const Shot &s : shots) {
        if (framesDir) {
            // the last frame sits just inside the window, as the timeline would show it
            const double at[3] = {0.0, s.length / 2, s.length - 0.001};
            const char *tag[3] = {"start", "middle", "end"};
            for (int k = 0; k < 3; k++) {
                frame(s, at[k]);
                writePNG(std::string(framesDir) + "/" + s.name + "_" + tag[k] + ".png");
            }
        }
        std::vector<double> ms, cpu;
        for (int i = 0; i < timedFrames; i++) {
            double t = s.length * i / (timedFrames - 1) * 0.9999;
            timespec c0, c1;
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c0);
            auto t0 = std::chrono::steady_clock::now();
            frame(s, t);
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c1);
            cpu.push_back((c1.tv_sec - c0.tv_sec) * 1e3 + (c1.tv_nsec - c0.tv_nsec) / 1e6);
        }
        std::sort(ms.begin(), ms.end());
        std::sort(cpu.begin(), cpu.end());
        printf("%-20s %10.2f %10.2f %12.2f\n", s.name, ms[ms.size() / 2], ms.back(), cpu[cpu.size() / 2]);
        fflush(stdout);
    }
    FreeQuillox();
    RestoreScene();
    return 0;
}
