// Frame times of the bacteria and phage scenes, measured on the real scene
// functions with only this act's resources loaded. Each scene is rendered at
// evenly spaced times over its window; a frame is timed from the clear to the
// end of glFinish. Prints the median and the worst frame per scene.
// With --frames DIR it also writes the first, middle and last frame of every
// shot as binary PPM files to look at.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <ctime>
#include <vector>

#include "matrix.h"
#include "quillox.h"
#include "shader.h"
#include "vl_x11.h"

namespace {

constexpr int width = 640, height = 480;

struct Scene {
    const char *name;
    void (*draw)(double);
    double length;
};

const Scene scenes[] = {
    {"came_from_microscope", came_from_microscope, 3.544}, {"flying_phage_0", flying_phage_0, 0.467},
    {"flying_phage_1", flying_phage_1, 3.142},             {"flying_phage_2", flying_phage_2, 3.457},
    {"lots_of_phage", lots_of_phage, 9.958},               {"lissajou_phage", lissajou_phage, 7.107},
    {"torusknot_phage", torusknot_phage, 13.875},          {"phagefield", phagefield, 13.675},
};

bool loadColiScene(const char *path)
{
    FILE *f = fopen(path, "r");
    if (!f)
        return false;
    int n = 0;
    for (; n < 127; n++) {
        float *b = &coliscene[6 * n];
        if (fscanf(f, "%f %f %f %f %f %f", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) != 6)
            break;
    }
    fclose(f);
    return n == 127;
}

// The start-up draws of the phage paths, in the order InitQuillox makes them,
// so the phage block that follows gets the same speeds as in the demo.
void fillPhageScene()
{
    for (int i = 0; i < 80; i++) {
        float *p = &phagescene[6 * i];
        for (int e = 0; e < 6; e++) {
            double r = drand48();
            p[e] = (float)(e % 3 == 0 ? 10 * r - 5 : e % 3 == 1 ? 8 * r - 1 : 1.34 + 3 * r);
        }
    }
    randomSpeed();
    generateFractal(0, 0, 0, 9);
}

void writePPM(const std::string &path)
{
    std::vector<unsigned char> px(width * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return;
    fprintf(f, "P6\n%d %d\n255\n", width, height);
    for (int y = height - 1; y >= 0; y--)
        fwrite(&px[y * width * 3], 1, width * 3, f);
    fclose(f);
}

double cpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Wall time of one frame; `cpu` gets the processor time of all the process's
// threads (the rasteriser's included), which a busy machine does not inflate.
double frame(const Scene &s, double t, double *cpu = nullptr)
{
    double c0 = cpuMs();
    auto a = std::chrono::steady_clock::now();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    s.draw(t);
    glFinish();
    auto b = std::chrono::steady_clock::now();
    if (cpu)
        *cpu = cpuMs() - c0;
    return std::chrono::duration<double, std::milli>(b - a).count();
}

}  // namespace

int main(int argc, char **argv)
{
    const char *frames = argc == 3 && !strcmp(argv[1], "--frames") ? argv[2] : nullptr;
    if (CreateScene(width, height, 0) != 0) {
        printf("no window: %s\n", vl_scene_error ? vl_scene_error : "?");
        return 1;
    }
    glClearColor(0, 0, 0, 0);
    glEnable(GL_DEPTH_TEST);
    perspectiveMatrix(perspectivematrix, 35, (float)width / (float)height, 0.1f, 1500);
    tube = loadOBJ("data/tube.obj");
    phage = loadOBJ("data/bacteriophage.obj");
    ecoli = loadOBJ("data/coli2.obj");
    if (!tube || !phage || !ecoli || !loadColiScene("data/coliscene.txt")) {
        printf("act two assets missing in data/\n");
        return 1;
    }
    fillPhageScene();
    dnatwist_src[0] = loadShader(GL_VERTEX_SHADER, "shaders/dnatwist.vs");
    dnatwist_src[1] = loadShader(GL_FRAGMENT_SHADER, "shaders/dnatwist.fs");
    dnatwist_shader = createProgram(2, dnatwist_src);
    if (!dnatwist_shader)
        return 1;
    for (Mesh3D *m : {tube, ecoli, phage}) {
        glBindVertexArray(m->vao);
        bindVarToBuff(dnatwist_shader, "vertex", m->vbo[0], 3);
        bindVarToBuff(dnatwist_shader, "normal", m->vbo[1], 3);
    }
    glBindVertexArray(0);

    const int samples = 24;
    printf("%-22s %10s %10s %10s  (ms per frame, %dx%d, %d frames)\n", "scene", "median", "worst", "cpu median",
           width, height, samples);
    for (const Scene &s : scenes) {
        std::vector<double> ms, cpu;
        for (int i = 0; i < samples; i++) {
            // The window is half-open: the last frame falls just before its end.
            double t = s.length * i / samples, c = 0;
            ms.push_back(frame(s, t, &c));
            cpu.push_back(c);
            glXSwapBuffers(vl_display, vl_window);
        }
        if (frames) {
            const double at[3] = {0.0, s.length / 2, s.length - 0.001};
            const char *tag[3] = {"start", "middle", "end"};
            for (int k = 0; k < 3; k++) {
                frame(s, at[k]);
                writePPM(std::string(frames) + "/" + s.name + "_" + tag[k] + ".ppm");
                glXSwapBuffers(vl_display, vl_window);
            }
        }
        std::sort(ms.begin(), ms.end());
        std::sort(cpu.begin(), cpu.end());
        printf("%-22s %10.1f %10.1f %10.1f\n", s.name, ms[ms.size() / 2], ms.back(), cpu[cpu.size() / 2]);
    }
    RestoreScene();
    return 0;
}
