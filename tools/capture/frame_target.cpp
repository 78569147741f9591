#include "frame_target.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "quillox.h"
#include "shader.h"

namespace {

const char *kFilterVertex = R"(#version 150
// One triangle that covers the whole target.
void main()
{
    vec2 corner = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    gl_Position = vec4(corner, 0.0, 1.0);
}
)";

// Output pixel o is a weighted sum of bilinear samples at factor * o +
// place[i] on each axis (source pixels, the same for every o): each sample
// stands for two neighbouring taps of the triangle filter, its place between
// them set by their weights, or for one tap at its centre. The picture is an
// sRGB texture, so every texel is taken to linear light before it is
// filtered or summed; alpha is summed as it stands. The samples are written
// out one by one with their numbers (see filterSource): a software renderer
// runs a loop over uniforms several times slower.
const char *kFilterHead = R"(#version 150
uniform sampler2D picture;
out vec4 colour;

// Linear light to sRGB: above the linear toe, 1.055 * l^(1/2.4) - 0.055 as
// a polynomial in sqrt(l), within 0.04 of a step of 255 (a software
// renderer's pow costs several times as much).
vec3 display(vec3 l)
{
    l = max(l, 0.0);
    vec3 s = sqrt(l);
    vec3 p = -0.9425831151 * s + 3.401766841;
    p = p * s - 4.981628817;
    p = p * s + 3.885318408;
    p = p * s - 1.895573813;
    p = p * s + 1.574758007;
    p = p * s - 0.04220985913;
    return mix(p, l * 12.92, vec3(lessThanEqual(l, vec3(0.0031308))));
}

void main()
{
    vec2 scale = 1.0 / vec2(textureSize(picture, 0));
    vec2 base = floor(gl_FragCoord.xy) * FACTOR;
    vec4 sum = vec4(0.0);
)";

const char *kFilterTail = R"(    colour = vec4(display(sum.rgb), sum.a);
}
)";

// The triangle filter of radius `factor` around the centre of an output
// pixel, (o + 0.5) * factor in source pixels, as bilinear samples: the taps
// of non-zero weight (normalised) taken two by two, a pair (a, b) of taps i
// and i + 1 sampled at i + 0.5 + b / (a + b) with weight a + b. The places
// are relative to factor * o; the same for every o.
int filterSamples(int factor, float *place, float *weight)
{
    const float centre = 0.5f * factor;
    std::vector<std::pair<int, float>> taps;
    float sum = 0;
    for (int i = (int)std::floor(centre - factor); i < centre + factor; i++) {
        const float w = std::max(0.0f, 1 - std::fabs(i + 0.5f - centre) / factor);
        if (w > 0) {
            taps.push_back({i, w});
            sum += w;
        }
    }
    int n = 0;
    for (size_t k = 0; k < taps.size(); k += 2, n++) {
        const float a = taps[k].second / sum, b = k + 1 < taps.size() ? taps[k + 1].second / sum : 0;
        place[n] = taps[k].first + 0.5f + b / (a + b);
        weight[n] = a + b;
    }
    return n;
}

// The filter's fragment shader for one factor, its samples spelled out.
std::string filterSource(int factor)
{
    float place[5], weight[5];
    const int n = filterSamples(factor, place, weight);
    char line[160];
    snprintf(line, sizeof line, "%d.0", factor);
    std::string text = kFilterHead;
    text.replace(text.find("FACTOR"), 6, line);
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            snprintf(line, sizeof line, "    sum += %.9g * texture(picture, (base + vec2(%.9g, %.9g)) * scale);\n",
                     (double)weight[x] * weight[y], (double)place[x], (double)place[y]);
            text += line;
        }
    return text + kFilterTail;
}

// The depth buffer the window has (the demo at its own size draws there),
// so that the frames' depth tests resolve as the demo's do.
GLenum windowDepthFormat()
{
    GLint framebuffer = 0, bits = 0, type = 0, stencil = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &bits);
    if (bits > 0)
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE,
                                              &type);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE, &stencil);
    glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)framebuffer);
    if (bits >= 32)
        return type == GL_FLOAT ? GL_DEPTH_COMPONENT32F : GL_DEPTH_COMPONENT32;
    if (bits > 16)
        return stencil > 0 ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24;
    return bits > 0 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24;
}

// An 8-bit colour texture without mipmaps. An sRGB one holds the bytes the
// scenes write as they stand (GL_FRAMEBUFFER_SRGB stays off: no encoding on
// writes or blending) and only reading it through a sampler decodes them.
GLuint colourTexture(int w, int h, GLenum format)
{
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, format, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return tex;
}

// Rows bottom first (as GL reads them) copied top first.
void copyFlipped(const unsigned char *from, unsigned char *to, int width, int height)
{
    const size_t stride = (size_t)width * 4;
    for (int y = 0; y < height; y++)
        memcpy(to + (size_t)(height - 1 - y) * stride, from + (size_t)y * stride, stride);
}

}  // namespace

bool FrameTarget::create(int w, int h, int f, std::string &why)
{
    width = w;
    height = h;
    factor = f;
    if (f == 1)
        return true;
    GLint texture_binding = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_binding);
    const GLenum depth_format = windowDepthFormat();
    glDisable(GL_FRAMEBUFFER_SRGB);

    glGenFramebuffers(1, &draw_fb);
    glBindFramebuffer(GL_FRAMEBUFFER, draw_fb);
    draw_colour = colourTexture(w * f, h * f, GL_SRGB8_ALPHA8);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, draw_colour, 0);
    glGenRenderbuffers(1, &draw_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, draw_depth);
    glRenderbufferStorage(GL_RENDERBUFFER, depth_format, w * f, h * f);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER,
                              depth_format == GL_DEPTH24_STENCIL8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                              GL_RENDERBUFFER, draw_depth);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        glGenFramebuffers(1, &small_fb);
        glBindFramebuffer(GL_FRAMEBUFFER, small_fb);
        small_colour = colourTexture(w, h, GL_RGBA8);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, small_colour, 0);
        complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindTexture(GL_TEXTURE_2D, (GLuint)texture_binding);
    glBindFramebuffer(GL_FRAMEBUFFER, draw_fb);
    if (!complete) {
        why = "the driver refuses a frame target of that size";
        release();
        return false;
    }

    GLint program_before = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program_before);
    GLuint shaders[2] = {createShader(GL_VERTEX_SHADER, kFilterVertex),
                         createShader(GL_FRAGMENT_SHADER, filterSource(f).c_str())};
    program = shaders[0] && shaders[1] ? createProgram(2, shaders) : 0;
    for (GLuint s : shaders)
        if (s)
            glDeleteShader(s);
    if (!program) {
        why = "the supersampling filter does not compile here (the log is on standard output)";
        release();
        return false;
    }
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "picture"), 0);
    glUseProgram((GLuint)program_before);
    glGenVertexArrays(1, &vao);
    return true;
}

void FrameTarget::release()
{
    if (program)
        glDeleteProgram(program);
    if (vao)
        glDeleteVertexArrays(1, &vao);
    for (GLuint *fb : {&draw_fb, &small_fb})
        if (*fb)
            glDeleteFramebuffers(1, fb);
    for (GLuint *tex : {&draw_colour, &small_colour})
        if (*tex)
            glDeleteTextures(1, tex);
    if (draw_depth)
        glDeleteRenderbuffers(1, &draw_depth);
    program = vao = draw_fb = small_fb = draw_colour = small_colour = draw_depth = 0;
}

void FrameTarget::resolve()
{
    if (factor == 1)
        return;
    // Whatever the pass changes is put back: the next frame starts from the
    // state this one left, as it does in the demo.
    GLint program_before, vao_before, unit, texture_before, viewport[4];
    GLboolean mask[4];
    glGetIntegerv(GL_CURRENT_PROGRAM, &program_before);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao_before);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_before);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    const GLenum caps[] = {GL_BLEND, GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_CULL_FACE, GL_STENCIL_TEST};
    GLboolean enabled[5];
    for (int i = 0; i < 5; i++) {
        enabled[i] = glIsEnabled(caps[i]);
        glDisable(caps[i]);
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    glBindFramebuffer(GL_FRAMEBUFFER, small_fb);
    glViewport(0, 0, width, height);
    glUseProgram(program);
    glBindVertexArray(vao);
    glBindTexture(GL_TEXTURE_2D, draw_colour);
    glDrawArrays(GL_TRIANGLES, 0, 3);

    glBindTexture(GL_TEXTURE_2D, (GLuint)texture_before);
    glActiveTexture((GLenum)unit);
    glBindVertexArray((GLuint)vao_before);
    glUseProgram((GLuint)program_before);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glColorMask(mask[0], mask[1], mask[2], mask[3]);
    for (int i = 0; i < 5; i++)
        if (enabled[i])
            glEnable(caps[i]);
    glBindFramebuffer(GL_FRAMEBUFFER, screenframebuffer);
}

void FrameTarget::read(unsigned char *rgba) const
{
    std::vector<unsigned char> rows((size_t)width * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readTarget());
    glReadBuffer(readTarget() ? GL_COLOR_ATTACHMENT0 : GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glBindFramebuffer(GL_FRAMEBUFFER, screenframebuffer);
    copyFlipped(rows.data(), rgba, width, height);
}

void ReadbackRing::create(int w, int h, int d)
{
    width = w;
    height = h;
    depth = std::clamp(d, 1, kMaxDepth);
    glGenBuffers(depth, buffers);
    for (int i = 0; i < depth; i++) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers[i]);
        glBufferData(GL_PIXEL_PACK_BUFFER, (GLsizeiptr)w * h * 4, nullptr, GL_STREAM_READ);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    first = count = 0;
}

void ReadbackRing::release()
{
    for (int i = 0; i < depth; i++)
        if (fences[i]) {
            glDeleteSync(fences[i]);
            fences[i] = nullptr;
        }
    if (depth)
        glDeleteBuffers(depth, buffers);
    depth = count = 0;
}

void ReadbackRing::start(GLuint read_fb)
{
    const int slot = (first + count) % depth;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read_fb);
    glReadBuffer(read_fb ? GL_COLOR_ATTACHMENT0 : GL_BACK);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers[slot]);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    fences[slot] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, screenframebuffer);
    // The GPU starts on the frame now, not when the ring next waits for it.
    glFlush();
    count++;
}

void ReadbackRing::takeOldest(unsigned char *rgba)
{
    const int slot = first;
    while (glClientWaitSync(fences[slot], GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000) == GL_TIMEOUT_EXPIRED) {
    }
    glDeleteSync(fences[slot]);
    fences[slot] = nullptr;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers[slot]);
    const size_t bytes = (size_t)width * height * 4;
    if (const void *p = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, (GLsizeiptr)bytes, GL_MAP_READ_BIT)) {
        copyFlipped(static_cast<const unsigned char *>(p), rgba, width, height);
        glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    } else {
        memset(rgba, 0, bytes);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    first = (first + 1) % depth;
    count--;
}
