// The warm-up before the clock starts (see quillox_warm.h).
#include "quillox_warm.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "celldivide.h"
#include "quillox.h"
#include "quillox_timeline.h"

namespace {

// The colony's first cell divides once its timer of 1 s has run out; before
// that its steps draw nothing from the random stream.
constexpr double kColonyQuiet = 0.5;
// Past the first instant of a row, which a frame at any rate can land on.
constexpr double kFirstFrame = 1e-3;
constexpr int kWarmWidth = 256, kWarmHeight = 192;

// The GL state that outlives a frame and that a scene may meet before it sets
// it: taken before the warm-up and put back after it.
struct GlState {
    GLint program, active, vao, arraybuffer, framebuffer;
    GLint textures[4];
    GLint viewport[4];
    GLboolean blend, depthtest, depthmask;
    GLint blendsrc, blenddst, blendsrca, blenddsta;
    GLfloat blendcolour[4];

    void save()
    {
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arraybuffer);
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        for (int i = 0; i < 4; i++) {
            glActiveTexture(GL_TEXTURE0 + i);
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &textures[i]);
        }
        glActiveTexture(active);
        glGetIntegerv(GL_VIEWPORT, viewport);
        blend = glIsEnabled(GL_BLEND);
        depthtest = glIsEnabled(GL_DEPTH_TEST);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthmask);
        glGetIntegerv(GL_BLEND_SRC_RGB, &blendsrc);
        glGetIntegerv(GL_BLEND_DST_RGB, &blenddst);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendsrca);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &blenddsta);
        glGetFloatv(GL_BLEND_COLOR, blendcolour);
    }

    void restore() const
    {
        for (int i = 0; i < 4; i++) {
            glActiveTexture(GL_TEXTURE0 + i);
            glBindTexture(GL_TEXTURE_2D, textures[i]);
        }
        glActiveTexture(active);
        glUseProgram(program);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, arraybuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        depthtest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        glDepthMask(depthmask);
        glBlendFuncSeparate(blendsrc, blenddst, blendsrca, blenddsta);
        glBlendColor(blendcolour[0], blendcolour[1], blendcolour[2], blendcolour[3]);
    }
};

// The colony's texture, read through a framebuffer of its own (the one way
// WebGL reads a texture back), as RGBA of which red is the texture's one channel.
struct ColonyTexture {
    std::vector<unsigned char> red;

    void save()
    {
        red.clear();
        if (!celltexture)
            return;
        std::vector<unsigned char> rgba(4 * CELLS_MAX * CELLS_TEXTURE_ROWS);
        GLuint fb = 0;
        glGenFramebuffers(1, &fb);
        glBindFramebuffer(GL_FRAMEBUFFER, fb);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, celltexture, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
            glReadPixels(0, 0, CELLS_MAX, CELLS_TEXTURE_ROWS, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
            red.resize(CELLS_MAX * CELLS_TEXTURE_ROWS);
            for (size_t i = 0; i < red.size(); i++)
                red[i] = rgba[4 * i];
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fb);
    }

    void restore() const
    {
        if (red.empty() || !celltexture)
            return;
        // The rows are packed: loading set the unpack alignment to 1 for good.
        GLint unpack = 0;
        glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpack);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        glBindTexture(GL_TEXTURE_2D, celltexture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, CELLS_MAX, CELLS_TEXTURE_ROWS, GL_RED, GL_UNSIGNED_BYTE, red.data());
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, unpack);
    }
};

}  // namespace

static_assert(kWarmTimes == 2 * kTimelineRows + 2, "two instants a row and two of the closing scene");

int warmTimes(double *times, int max)
{
    int n = 0;
    auto add = [&](double t) {
        if (n < max)
            times[n++] = t;
    };
    for (int i = 0; i < kTimelineRows; i++) {
        const TimelineRow &row = kTimeline[i];
        add(row.start + kFirstFrame);
        const bool colony = i == static_cast<int>(Scene::celldivide);
        add(colony ? row.start + kColonyQuiet : (row.start + row.end) / 2);
    }
    add(kEndeStart + kFirstFrame);
    add(kEndeStart + 10);
    return n;
}

int WarmQuillox()
{
    unsigned short probe[3] = {0, 0, 0};
    unsigned short random_state[3];
    // seed48 hands back the state it replaces; put it back at once.
    memcpy(random_state, seed48(probe), sizeof random_state);
    seed48(random_state);

    GlState gl;
    gl.save();
    ColonyTexture colony;
    colony.save();
    glBindFramebuffer(GL_FRAMEBUFFER, gl.framebuffer);

    // The driver compiles what a draw needs whatever its size: a small
    // viewport spares the filling of full frames (some 15 ms a scene on two cores).
    glViewport(gl.viewport[0], gl.viewport[1], std::min(gl.viewport[2], kWarmWidth),
               std::min(gl.viewport[3], kWarmHeight));
    double times[kWarmTimes];
    const int n = warmTimes(times, kWarmTimes);
    for (int i = 0; i < n; i++)
        PlayQuillox(times[i]);

    resetRatPose();
    resetLotsOfPhage();
    restartCells();
    colony.restore();
    seed48(random_state);
    gl.restore();
    // The driver's queued work is done before the clock starts.
    glFinish();
    return n;
}
