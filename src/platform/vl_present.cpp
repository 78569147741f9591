// Scaled presentation: one offscreen target of the picture's size and a blit.
#include "vl_present.h"

#include <algorithm>

namespace {

GLuint target, colour, depth;
int target_w, target_h, target_samples;
// With samples: the single-sample copy of the target's own format that the
// samples are resolved into; the window is filled from it. A resolve must
// not go straight to the window: its format may differ (a canvas without
// alpha), and WebGL refuses a multisampled blit across formats.
GLuint resolved, resolvedcolour;
// What the next PresentFrame does: nothing when in_use is false.
bool in_use;
VlRect dest;
// The parts of the window outside dest: none, or two bars.
VlRect bars[2];
int nbars;

void releaseTarget()
{
    if (target)
        glDeleteFramebuffers(1, &target);
    if (colour)
        glDeleteRenderbuffers(1, &colour);
    if (depth)
        glDeleteRenderbuffers(1, &depth);
    if (resolved)
        glDeleteFramebuffers(1, &resolved);
    if (resolvedcolour)
        glDeleteTextures(1, &resolvedcolour);
    target = colour = depth = resolved = resolvedcolour = 0;
    target_w = target_h = target_samples = 0;
}

GLuint renderbuffer(int samples, GLenum format, int w, int h)
{
    GLuint rb = 0;
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    if (samples > 1)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, format, w, h);
    return rb;
}

void makeTarget(int w, int h, int samples)
{
    releaseTarget();
    glGenFramebuffers(1, &target);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    colour = renderbuffer(samples, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    depth = renderbuffer(samples, GL_DEPTH_COMPONENT24, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    if (samples > 1) {
        glGenFramebuffers(1, &resolved);
        glBindFramebuffer(GL_FRAMEBUFFER, resolved);
        glGenTextures(1, &resolvedcolour);
        glBindTexture(GL_TEXTURE_2D, resolvedcolour);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glBindTexture(GL_TEXTURE_2D, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolvedcolour, 0);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    target_w = w;
    target_h = h;
    target_samples = samples;
}

}  // namespace

int vl_present_samples;

VlRect fitPicture(int picture_w, int picture_h, int win_w, int win_h)
{
    if (picture_w <= 0 || picture_h <= 0 || win_w <= 0 || win_h <= 0)
        return {0, 0, win_w > 0 ? win_w : 0, win_h > 0 ? win_h : 0};
    // Compare win_w/win_h with picture_w/picture_h in integers: no rounding decides the side.
    long long wide = (long long)win_w * picture_h, tall = (long long)win_h * picture_w;
    int w = win_w, h = win_h;
    if (wide > tall)
        w = (int)(((long long)win_h * picture_w * 2 + picture_h) / (2LL * picture_h));  // pillarbox
    else if (wide < tall)
        h = (int)(((long long)win_w * picture_h * 2 + picture_w) / (2LL * picture_w));  // letterbox
    return {(win_w - w) / 2, (win_h - h) / 2, w, h};
}

GLuint PresentTarget(int picture_w, int picture_h, int win_w, int win_h)
{
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    const int samples = vl_present_samples > 1 ? std::min(vl_present_samples, (int)most) : 0;
    in_use = picture_w != win_w || picture_h != win_h || samples > 1;
    if (in_use) {
        if (!target || target_w != picture_w || target_h != picture_h || target_samples != samples)
            makeTarget(picture_w, picture_h, samples);
        dest = fitPicture(picture_w, picture_h, win_w, win_h);
        nbars = 0;
        if (dest.x > 0) {
            bars[nbars++] = {0, 0, dest.x, win_h};
            bars[nbars++] = {dest.x + dest.width, 0, win_w - dest.x - dest.width, win_h};
        } else if (dest.y > 0) {
            bars[nbars++] = {0, 0, win_w, dest.y};
            bars[nbars++] = {0, dest.y + dest.height, win_w, win_h - dest.y - dest.height};
        }
    }
    glViewport(0, 0, picture_w, picture_h);
    GLuint fb = in_use ? target : 0;
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    return fb;
}

void PresentFrame()
{
    if (!in_use)
        return;
    static const GLfloat black[4] = {0, 0, 0, 1};
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The window's back buffer holds nothing defined after a swap: clear the
    // bars each frame (only them: the picture covers the rest), without
    // touching the clear colour the scenes set.
    if (nbars) {
        glEnable(GL_SCISSOR_TEST);
        for (int i = 0; i < nbars; i++) {
            glScissor(bars[i].x, bars[i].y, bars[i].width, bars[i].height);
            glClearBufferfv(GL_COLOR, 0, black);
        }
        glDisable(GL_SCISSOR_TEST);
    }
    const bool one_to_one = dest == VlRect{0, 0, target_w, target_h};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, PresentPicture());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, target_w, target_h, dest.x, dest.y, dest.x + dest.width, dest.y + dest.height,
                      GL_COLOR_BUFFER_BIT, one_to_one ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
}

GLuint PresentPicture()
{
    if (!in_use)
        return 0;
    if (target_samples <= 1)
        return target;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved);
    glBlitFramebuffer(0, 0, target_w, target_h, 0, 0, target_w, target_h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    return resolved;
}

void PresentLost()
{
    // The names died with the context: forget them without deleting.
    target = colour = depth = resolved = resolvedcolour = 0;
    target_w = target_h = target_samples = 0;
    in_use = false;
}

void FreePresent()
{
    releaseTarget();
    in_use = false;
}
