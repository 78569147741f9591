/*
 * Draws the timeline as layers of flat rectangles, back to front, and maps window positions back
 * to times. initBar has to succeed first, since drawBar returns at once without a program. For
 * each layer drawBar collects triangles through rect, and fill uploads and draws them in one
 * colour; barTime inverts the same linear time scale.
 */
#include "bar.h"

#include <algorithm>
#include <vector>

#include "gl.h"
#include "overlay.h"

namespace {

GLuint bar_program, bar_vao, bar_vbo;
GLint bar_colour;

const char *kBarVertex =
    "#version 150\n"
    "in vec2 position;\n"
    "void main() { gl_Position = vec4(position, 0.0, 1.0); }\n";
const char *kBarFragment =
    "#version 150\n"
    "uniform vec4 colour;\n"
    "out vec4 fragment;\n"
    "void main() { fragment = colour; }\n";

// Pixel rectangle (x, y from the bottom) as two triangles in clip space.
void rect(std::vector<float> &v, float x0, float y0, float x1, float y1, int width, int height)
{
    // Maps 0..width to -1..1: in a window 800 pixels wide, x = 200 becomes -0.5.
    const float ax = 2 * x0 / width - 1, bx = 2 * x1 / width - 1;
    const float ay = 2 * y0 / height - 1, by = 2 * y1 / height - 1;
    const float quad[] = {ax, ay, bx, ay, bx, by, ax, ay, bx, by, ax, by};
    v.insert(v.end(), quad, quad + 12);
}

// Relies on the program, vertex array and buffer that drawBar has bound. Each call replaces the
// whole buffer, so the layers can share it. A vertex is two floats, so one rectangle's 12 floats
// draw 6 vertices.
void fill(const std::vector<float> &v, float r, float g, float b, float a)
{
    if (v.empty())
        return;
    glBufferData(GL_ARRAY_BUFFER, v.size() * sizeof(float), v.data(), GL_STREAM_DRAW);
    glUniform4f(bar_colour, r, g, b, a);
    glDrawArrays(GL_TRIANGLES, 0, (GLsizei)(v.size() / 2));
}

}  // namespace

int initBar()
{
    // The list puts position at location 0, the index drawBar uses for its vertex attribute.
    bar_program = overlayProgram("the bar's program", kBarVertex, kBarFragment, {"position"});
    if (!bar_program)
        return -1;
    bar_colour = glGetUniformLocation(bar_program, "colour");
    glGenVertexArrays(1, &bar_vao);
    glGenBuffers(1, &bar_vbo);
    return 0;
}

// A width of 0 yields time 0 instead of a division by zero. x is not clamped, so a position
// outside the window gives a time outside the timeline.
double barTime(int x, int width)
{
    return width > 0 ? kStudioEnd * x / width : 0;
}

void drawBar(const Transport &tr, int width, int height)
{
    if (!bar_program)
        return;
    // The scenes set their own state each frame; only what the bar changes is put back.
    const SavedDrawState saved;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glViewport(0, 0, width, height);

    glUseProgram(bar_program);
    glBindVertexArray(bar_vao);
    glBindBuffer(GL_ARRAY_BUFFER, bar_vbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);

    const float scale = (float)(width / kStudioEnd);
    std::vector<float> v;
    rect(v, 0, 0, (float)width, kBarHeight, width, height);
    fill(v, 0.12f, 0.12f, 0.14f, 1);
    v.clear();
    if (tr.loop >= 0) {
        // A loop index from kTimelineRows on is not passed to rowEnd; its highlight runs to the
        // end of the bar.
        const double end = tr.loop < kTimelineRows ? rowEnd(tr.loop) : kStudioEnd;
        rect(v, (float)(rowStart(tr.loop) * scale), 0, (float)(end * scale), kBarHeight, width, height);
        fill(v, 0.25f, 0.45f, 0.25f, 1);
        v.clear();
    }
    // Inset by 6 pixels above and below, so the loop highlight stays visible behind the time
    // played.
    rect(v, 0, 6, (float)(std::min(tr.time, kStudioEnd) * scale), kBarHeight - 6, width, height);
    fill(v, 0.45f, 0.55f, 0.8f, 1);
    v.clear();
    for (int row = 1; row < kStudioRows; row++) {
        const float x = (float)(rowStart(row) * scale);
        rect(v, x - 0.5f, 0, x + 0.5f, kBarHeight, width, height);
    }
    fill(v, 0.7f, 0.7f, 0.7f, 1);
    v.clear();
    const float now = (float)(std::min(tr.time, kStudioEnd) * scale);
    // Drawn last to lie over every other layer, 2 pixels wide and reaching 4 pixels above the bar.
    rect(v, now - 1, 0, now + 1, kBarHeight + 4, width, height);
    fill(v, tr.paused ? 1.0f : 0.95f, tr.paused ? 0.75f : 0.3f, 0.2f, 1);

    glDisableVertexAttribArray(0);
}

void freeBar()
{
    if (bar_program)
        glDeleteProgram(bar_program);
    glDeleteBuffers(1, &bar_vbo);
    glDeleteVertexArrays(1, &bar_vao);
    // With the program at 0 drawBar does nothing, and a second freeBar deletes nothing, since GL
    // ignores the name 0.
    bar_program = bar_vao = bar_vbo = 0;
}
