// Frame times of act three's scenes, split into their parts.
//
//   bench_dna [--size WxH] [--frames N]
//
// Loads the demo's resources as the demo does, then draws each scene N times
// spread over its window, waits for each frame with glFinish and prints the
// median and the slowest frame in milliseconds, on the wall clock and in CPU
// time of the whole process (the rasteriser's threads included), which stays
// meaningful on a busy machine; the least CPU time of the frames is the
// figure closest to what an idle machine would see. Three extra rows take the scenes apart: the
// compositor alone, the columns alone and the molecule alone (each drawn into
// the offscreen target without the composite).
// Run in the build directory (its data/ and shaders/ are the stage) with
// $DISPLAY set, e.g. under scripts/harness.sh.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "quillox.h"
#include "quillox_dna.h"
#include "vl_x11.h"

namespace {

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

void compositeOnly(double)
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, simplemessage);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, rendertexture);
    glUseProgram(twist_shader);
    glUniform1i(glGetUniformLocation(twist_shader, "still"), 0);
    glUniform1i(glGetUniformLocation(twist_shader, "geometry"), 1);
    glBindVertexArray(square);
    glBindBuffer(GL_ARRAY_BUFFER, squarevbo);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
}

void columnsOnly(double time)
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(dnatwist_shader);
    glUniformMatrix4fv(glGetUniformLocation(dnatwist_shader, "perspective"), 1, GL_FALSE, perspectivematrix);
    GLuint uniloc = glGetUniformLocation(dnatwist_shader, "modelmatrix");
    for (float offset = 0; offset < dnaSegmentsPerColumn; offset++)
        for (int c = 0; c < 4; c++)
            drawspiral(uniloc, offset, dnaTorsion(c, time), dnaColumns[c].x, dnaColumns[c].z);
}

void moleculeOnly(double time)
{
    float modelmatrix[16];
    realdnaModelView(time, modelmatrix);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(dnatwist_shader);
    glUniformMatrix4fv(glGetUniformLocation(dnatwist_shader, "perspective"), 1, GL_FALSE, perspectivematrix);
    glUniformMatrix4fv(glGetUniformLocation(dnatwist_shader, "modelmatrix"), 1, GL_FALSE, modelmatrix);
    drawPDB(dna);
}

void columnsThenComposite(double time)
{
    columnsOnly(time);
    compositeOnly(time);
}

struct Scene {
    const char *name;
    double from, to;  // the argument the scene gets over its window
    void (*draw)(double);
};

const Scene kScenes[] = {
    {"dnatwist", 123.714, 137.284, dnatwist},
    {"realdna", 137.284, 150.855, realdna},
    {"overthedna", 0.0, 55.095, overthedna},
    {"composite", 123.714, 137.284, compositeOnly},
    {"columns", 123.714, 137.284, columnsOnly},
    {"molecule", 137.284, 150.855, moleculeOnly},
    {"both", 123.714, 137.284, columnsThenComposite},
};

}  // namespace

int main(int argc, char **argv)
{
    int w = 640, h = 480, frames = 30;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--size"))
            sscanf(argv[i + 1], "%dx%d", &w, &h);
        else if (!strcmp(argv[i], "--frames"))
            frames = std::max(3, atoi(argv[i + 1]));
    }
    if (CreateScene(w, h, 0) != 0) {
        fprintf(stderr, "no window: %s\n", vl_scene_error ? vl_scene_error : "?");
        return 1;
    }
    InitQuillox(w, h);
    if (quillox_load_error) {
        FreeQuillox();
        RestoreScene();
        return 1;
    }
    glViewport(0, 0, w, h);
    printf("molecule: %lu atoms, %u triangles; column segment: %u triangles\n", (unsigned long)dna.atomnum,
           dna.icount / 3, dnasegment->icount / 3);
    // The first frames of a program compile its shader variants: draw every
    // scene a few times before timing any.
    for (const Scene &s : kScenes)
        for (int i = 0; i < 3; i++) {
            s.draw(s.from + (s.to - s.from) * i / 2);
            glFinish();
        }
    printf("scene        median ms   slowest ms   median cpu ms   least cpu ms   (%dx%d, %d frames)\n", w, h, frames);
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
            glXSwapBuffers(vl_display, vl_window);
        }
        printf("%-12s %9.1f %12.1f %15.1f %14.1f\n", s.name, median(ms), *std::max_element(ms.begin(), ms.end()),
               median(cpu), *std::min_element(cpu.begin(), cpu.end()));
    }
    FreeQuillox();
    RestoreScene();
    return 0;
}
