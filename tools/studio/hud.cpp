/*
 * Collects text panels as textured quads during a frame and draws them in one batch, and measures
 * GPU time and primitive count per frame with queries. queueText only appends vertices to a shared
 * array; drawQueuedText uploads that array, draws it and empties it, so text has to be queued
 * again for each frame. beginGpuFrame and endGpuFrame bracket the work to be measured, and
 * latestGpuFrame hands back the last figures that arrived, which belong to an earlier frame.
 * hudLines turns such figures into strings that can go to queueText. initHud has to run with a GL
 * context before anything is drawn or measured.
 */
#include "hud.h"

#include <algorithm>

#include "hud_atlas.h"
#include "overlay.h"
#include "texture.h"

namespace {

GLuint text_program, text_vao, text_vbo, atlas_texture;
GLint text_screen;
// Per vertex: x, y in pixels, u, v in the atlas (u < 0: a solid panel), r, g, b, a.
constexpr int kFloats = 8;
std::vector<float> queued;

// Positions arrive in pixels from the top left corner, so y is flipped on the way to clip space:
// on a screen 800 wide and 600 high, (200, 0) becomes (-0.5, 1).
const char *kTextVertex =
    "#version 150\n"
    "uniform vec2 screen;\n"
    "in vec2 position;\n"
    "in vec2 uv;\n"
    "in vec4 colour;\n"
    "out vec2 v_uv;\n"
    "out vec4 v_colour;\n"
    "void main() {\n"
    "  v_uv = uv;\n"
    "  v_colour = colour;\n"
    "  gl_Position = vec4(2.0 * position.x / screen.x - 1.0, 1.0 - 2.0 * position.y / screen.y, 0.0, 1.0);\n"
    "}\n";
const char *kTextFragment =
    "#version 150\n"
    "uniform sampler2D atlas;\n"
    "in vec2 v_uv;\n"
    "in vec4 v_colour;\n"
    "out vec4 fragment;\n"
    "void main() {\n"
    "  float cover = v_uv.x < 0.0 ? 1.0 : texture(atlas, v_uv).r;\n"
    "  fragment = vec4(v_colour.rgb, v_colour.a * cover);\n"
    "}\n";

// Appends two triangles, 6 vertices of 8 floats, so 48 floats per quad. The order written here has
// to match the attribute offsets set in initHud.
void quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, const float rgba[4])
{
    const float corners[6][4] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x1, y1, u1, v1},
                                 {x0, y0, u0, v0}, {x1, y1, u1, v1}, {x0, y1, u0, v1}};
    for (const auto &c : corners) {
        queued.insert(queued.end(), c, c + 4);
        queued.insert(queued.end(), rgba, rgba + 4);
    }
}

// GPU queries in a ring: a query is read once it is this many frames old
// and its result is there, never before.
constexpr int kQueryRing = 4;
GLuint time_queries[kQueryRing], prim_queries[kQueryRing];
// True once a slot's queries have been ended and not yet collected, which keeps beginGpuFrame from
// asking for the result of a query that never ran.
bool query_pending[kQueryRing];
int query_next;
GpuFrameStats latest;

}  // namespace

int initHud()
{
    text_program = overlayProgram("the text program", kTextVertex, kTextFragment, {"position", "uv", "colour"});
    if (!text_program)
        return -1;
    text_screen = glGetUniformLocation(text_program, "screen");
    glUseProgram(text_program);
    glUniform1i(glGetUniformLocation(text_program, "atlas"), 0);
    glUseProgram(0);

    // Atlas rows are one byte per texel with no padding, while GL's default alignment of 4 would
    // expect padded rows for a width that is not a multiple of 4. The former setting is put back
    // after the upload.
    GLint unpack = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glGenTextures(1, &atlas_texture);
    glBindTexture(GL_TEXTURE_2D, atlas_texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlasWidth, kAtlasHeight, 0, GL_RED, GL_UNSIGNED_BYTE, kAtlas);
    setTextureSampling(GL_NEAREST, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpack);

    glGenVertexArrays(1, &text_vao);
    glGenBuffers(1, &text_vbo);
    glBindVertexArray(text_vao);
    glBindBuffer(GL_ARRAY_BUFFER, text_vbo);
    const GLsizei stride = kFloats * sizeof(float);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, (void *)(2 * sizeof(float)));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, (void *)(4 * sizeof(float)));
    for (GLuint i = 0; i < 3; i++)
        glEnableVertexAttribArray(i);
    glBindVertexArray(0);

    glGenQueries(kQueryRing, time_queries);
    glGenQueries(kQueryRing, prim_queries);
    return 0;
}

// Zeroing text_program also makes a later drawQueuedText drop its queue instead of drawing with
// deleted objects.
void freeHud()
{
    if (text_program)
        glDeleteProgram(text_program);
    glDeleteTextures(1, &atlas_texture);
    glDeleteBuffers(1, &text_vbo);
    glDeleteVertexArrays(1, &text_vao);
    glDeleteQueries(kQueryRing, time_queries);
    glDeleteQueries(kQueryRing, prim_queries);
    text_program = text_vao = text_vbo = atlas_texture = 0;
}

int textLineHeight()
{
    return kAtlasCellHeight;
}

// Returns the height of the panel in pixels, padding included, so a caller can place something
// below it, or 0 when nothing was queued.
int queueText(const std::vector<std::string> &lines, int x, int y, const float rgb[3], int width, int height)
{
    constexpr int kPad = 4;
    // The same margin on the right as on the left.
    const int columns = std::max(1, (width - 2 * x - 2 * kPad) / kAtlasCellWidth);
    std::vector<std::string> wrapped;
    for (const std::string &line : lines) {
        size_t at = 0;
        // The body runs at least once, so an empty line still takes up a row. With 10 columns, 25
        // characters give rows of 10, 10 and 5, and 20 characters give exactly two rows. Lines
        // break at the column, not between words.
        do {
            wrapped.push_back(line.substr(at, (size_t)columns));
            at += (size_t)columns;
        } while (at < line.size());
    }
    // Rows that would run past the bottom of the window are dropped from the end.
    const int fit = std::max(0, (height - y - 2 * kPad) / kAtlasCellHeight);
    if ((int)wrapped.size() > fit)
        wrapped.resize((size_t)fit);
    if (wrapped.empty())
        return 0;
    size_t longest = 0;
    for (const std::string &w : wrapped)
        longest = std::max(longest, w.size());

    const float panel[4] = {0.05f, 0.05f, 0.07f, 0.75f};
    const float w = (float)(longest * kAtlasCellWidth + 2 * kPad),
                h = (float)(wrapped.size() * kAtlasCellHeight + 2 * kPad);
    // Queued ahead of its glyphs, because quads are blended in queue order without a depth test.
    // The negative u at every corner marks it as solid for the fragment shader.
    quad((float)x, (float)y, x + w, y + h, -1, -1, -1, -1, panel);
    const float ink[4] = {rgb[0], rgb[1], rgb[2], 1};
    const float du = (float)kAtlasCellWidth / kAtlasWidth, dv = (float)kAtlasCellHeight / kAtlasHeight;
    for (size_t l = 0; l < wrapped.size(); l++) {
        const float top = (float)(y + kPad + (int)l * kAtlasCellHeight);
        for (size_t i = 0; i < wrapped[l].size(); i++) {
            int c = (unsigned char)wrapped[l][i];
            if (c == ' ')
                continue;
            // Wrapping and drawing both work on bytes, so each byte outside the atlas range shows
            // as its own '?'.
            if (c < kAtlasFirst || c > kAtlasLast)
                c = '?';
            // Cells run left to right, then down: with 16 columns, cell 35 would be column 3 of
            // row 2.
            const int cell = c - kAtlasFirst;
            const float u = (float)(cell % kAtlasColumns) * du, v = (float)(cell / kAtlasColumns) * dv;
            const float left = (float)(x + kPad + (int)i * kAtlasCellWidth);
            quad(left, top, left + kAtlasCellWidth, top + kAtlasCellHeight, u, v, u + du, v + dv, ink);
        }
    }
    return (int)h;
}

void drawQueuedText(int width, int height)
{
    // The queue is emptied even when there is no program, otherwise it would grow with every
    // frame.
    if (!text_program || queued.empty()) {
        queued.clear();
        return;
    }
    const SavedDrawState saved;
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, width, height);

    glUseProgram(text_program);
    glUniform2f(text_screen, (float)width, (float)height);
    glBindTexture(GL_TEXTURE_2D, atlas_texture);
    glBindVertexArray(text_vao);
    glBindBuffer(GL_ARRAY_BUFFER, text_vbo);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(queued.size() * sizeof(float)), queued.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, (GLsizei)(queued.size() / kFloats));
    queued.clear();
}

// Has to be paired with endGpuFrame, since only that call marks the slot pending and moves on to
// the next one. With four slots, a result is looked at four frames after it was measured.
void beginGpuFrame()
{
    // The slot about to be reused: its result is taken if it is in, else dropped.
    const int slot = query_next;
    if (query_pending[slot]) {
        GLuint ready = 0;
        // Asking for availability first avoids the wait that fetching an unfinished result would
        // cause. When the result is not in, `latest` keeps its older figures.
        glGetQueryObjectuiv(time_queries[slot], GL_QUERY_RESULT_AVAILABLE, &ready);
        if (ready) {
            GLuint64 ns = 0, prims = 0;
            glGetQueryObjectui64v(time_queries[slot], GL_QUERY_RESULT, &ns);
            glGetQueryObjectui64v(prim_queries[slot], GL_QUERY_RESULT, &prims);
            // Nanoseconds to milliseconds: 16600000 becomes 16.6.
            latest.gpu_ms = (double)ns / 1e6;
            latest.triangles = (long long)prims;
        }
        query_pending[slot] = false;
    }
    glBeginQuery(GL_TIME_ELAPSED, time_queries[slot]);
    glBeginQuery(GL_PRIMITIVES_GENERATED, prim_queries[slot]);
}

void endGpuFrame()
{
    glEndQuery(GL_PRIMITIVES_GENERATED);
    glEndQuery(GL_TIME_ELAPSED);
    query_pending[query_next] = true;
    query_next = (query_next + 1) % kQueryRing;
}

GpuFrameStats latestGpuFrame()
{
    return latest;
}

// Negative GPU time, triangle count or worst frame means there is no figure yet, and a dash is
// shown in its place. Each line is cut to 127 characters by snprintf, so a long scene name cannot
// overrun its buffer.
std::vector<std::string> hudLines(const HudFigures &f)
{
    char line[6][128];
    // Rows are counted from 1, as the contact sheet and the README count them.
    snprintf(line[0], sizeof line[0], "row %d  %s", f.row + 1, f.scene);
    char pace[16];
    if (f.paused)
        snprintf(pace, sizeof pace, "paused");
    else
        snprintf(pace, sizeof pace, "%gx", f.speed);
    snprintf(line[1], sizeof line[1], "time %.3f s  local %.3f s", f.time, f.local);
    snprintf(line[4], sizeof line[4], "%s%s", pace, f.loop >= 0 ? "  loop" : "");
    if (f.gpu.gpu_ms >= 0)
        snprintf(line[2], sizeof line[2], "cpu %.2f ms  gpu %.2f ms", f.cpu_ms, f.gpu.gpu_ms);
    else
        snprintf(line[2], sizeof line[2], "cpu %.2f ms  gpu -", f.cpu_ms);
    if (f.gpu.triangles >= 0)
        snprintf(line[3], sizeof line[3], "draws %ld  triangles %lld", f.draws, f.gpu.triangles);
    else
        snprintf(line[3], sizeof line[3], "draws %ld  triangles -", f.draws);
    if (f.worst_ms >= 0)
        snprintf(line[5], sizeof line[5], "worst frame %.1f ms in the last second", f.worst_ms);
    else
        snprintf(line[5], sizeof line[5], "worst frame -");
    // The display order differs from the buffer indexes: the pace line comes third and the draw
    // counts last.
    return {line[0], line[1], line[4], line[2], line[5], line[3]};
}
