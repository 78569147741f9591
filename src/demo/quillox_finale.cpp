// Act four: credits, the dividing colony, greetings and the closing logos.
#include "quillox.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "celldivide.h"
#include "matrix.h"
#include "shader.h"
#include "quillox_finale.h"
#include "texture.h"

const char *const credit_names[kCreditNames] = {"morvek", "telun", "zordag"};
const double kCreditPhases[kCreditNames] = {0.0, 2.0943951023931953, 1.0471975511965976};

const char kGreetingText[] =
    "plume tarvok quindemora halbrest ozni vemtul draksi obrel gintaf mur eks solvane trivendal ulk";
static_assert(sizeof(kGreetingText) - 1 == kGreetingLength);

const float kGreetingPoints[3 * (kGreetingDegree + 1)] = {
    -29.221f, 20.802f,  -56.778f,  //
    -20.103f, 18.667f,  -56.778f,  //
    -13.579f, 17.656f,  -56.778f,  //
    -3.503f,  13.385f,  -56.778f,  //
    2.952f,   9.416f,   -56.778f,  //
    11.962f,  14.846f,  -56.778f,  //
    24.538f,  8.568f,   -56.778f,  //
    24.538f,  0.092f,   -46.222f,  //
    24.538f,  2.491f,   -38.705f,  //
    10.591f,  -0.964f,  -38.483f,  //
    8.735f,   -1.917f,  -28.653f,  //
    3.005f,   -5.969f,  -21.223f,  //
    -5.59f,   -5.302f,  -28.653f,  //
    -18.205f, -0.82f,   -36.063f,  //
    -10.502f, 7.623f,   -51.004f,  //
    6.608f,   0.495f,   -51.801f,  //
    16.284f,  -5.585f,  -51.843f,  //
    31.486f,  -14.754f, -51.843f,
};

// The 3π/2 turn about x, kept as the float the letters were always turned by.
static constexpr float kLetterTurn = 4.712389f;

// Where the logos stand, and the radius of the camera's arc around them.
static constexpr double kLogoDistance = 14.266;

float creditLetterX(int i, bool code)
{
    double spacing = (code && i > 3) ? 6.6 : 7.0;
    return (float)(i * spacing - 21.0);
}

void creditRing(double t, double phi, float *ypos, float *zpos)
{
    *ypos = (float)(10.0 * std::sin(t + phi));
    *zpos = (float)(10.0 * std::cos(t + phi) - 70.0);
}

int creditsLayout(double t, LetterPlacement out[kCreditLetters])
{
    int n = 0;
    for (int name = 0; name < kCreditNames; name++) {
        float ypos, zpos;
        creditRing(t, kCreditPhases[name], &ypos, &zpos);
        const char *s = credit_names[name];
        for (int i = 0; s[i] != '\0'; i++)
            out[n++] = {s[i] - 'a', creditLetterX(i, name == 0), ypos, zpos};
    }
    return n;
}

const char *const credit_roles[kCreditNames] = {"code", "graphics", "music"};

// The role stands this far above the name's baseline: the ascenders reach 6.
static constexpr float kLabelLift = 6.7f;
// A name's letters reach from below the baseline (descenders) to the ascenders.
static constexpr float kNameBottom = -1.2f, kNameTop = 6.0f;

int creditLabelLayout(int name, float ypos, float zpos, LetterPlacement *out)
{
    const char *s = credit_roles[name];
    int n = 0;
    for (; s[n] != '\0'; n++)
        out[n] = {s[n] - 'a', (float)(creditLetterX(0, false) + n * 7.0 * kCreditLabelScale), ypos + kLabelLift, zpos};
    return n;
}

void stillSpan(int width, int height, int stillwidth, int stillheight, int *x0, int *x1)
{
    if (stillheight <= 0 || (long long)width * stillheight == (long long)height * stillwidth) {
        *x0 = 0;
        *x1 = width;
        return;
    }
    const long long span = ((long long)height * stillwidth + stillheight / 2) / stillheight;
    *x0 = (int)((width - span) / 2);
    *x1 = (int)(*x0 + span);
}

float creditCovered(float y, float z, float nearY, float nearZ)
{
    // Heights as the eye sees them: over the distance.
    float lo = (y + kNameBottom) / -z, hi = (y + kNameTop) / -z;
    float nlo = (nearY + kNameBottom) / -nearZ, nhi = (nearY + kNameTop) / -nearZ;
    return std::max(0.0f, std::min(hi, nhi) - std::max(lo, nlo)) / (hi - lo);
}

void creditVisibility(double t, float visible[kCreditNames])
{
    float y[kCreditNames], z[kCreditNames];
    int order[kCreditNames];
    for (int i = 0; i < kCreditNames; i++) {
        creditRing(t, kCreditPhases[i], &y[i], &z[i]);
        order[i] = i;
    }
    // Nearest first: a name fades only under names that themselves show.
    std::sort(order, order + kCreditNames, [&](int a, int b) { return z[a] > z[b]; });
    for (int k = 0; k < kCreditNames; k++) {
        int i = order[k];
        float covered = 0.0f;
        for (int n = 0; n < k; n++) {
            int j = order[n];
            covered = std::max(covered, visible[j] * creditCovered(y[i], z[i], y[j], z[j]));
        }
        float f = std::clamp((covered - 0.3f) / 0.25f, 0.0f, 1.0f);
        visible[i] = 1.0f - f * f * (3.0f - 2.0f * f);
    }
}

float greetingPercent(double t, int i)
{
    return (float)(t / 4.0 - 0.1 * (float)i);
}

bool greetingVisible(float percent, char c)
{
    return !(percent < 0.0f || percent > 1.0f || c == ' ');
}

void greetingPoint(float percent, float pos[3])
{
    bezierPoint(kGreetingPoints, kGreetingDegree, percent, pos);
}

int greetingsLayout(double t, LetterPlacement out[kGreetingSlots])
{
    int n = 0;
    for (int i = 0; i < kGreetingLength; i++) {
        float percent = greetingPercent(t, i);
        char c = kGreetingText[i];
        if (!greetingVisible(percent, c))
            continue;
        if (n == kGreetingSlots)
            break;
        float pos[3];
        greetingPoint(percent, pos);
        out[n++] = {c - 'a', pos[0], pos[1], pos[2]};
    }
    return n;
}

void letterModelMatrix(float x, float y, float z, float m[16])
{
    float locmatrix[16], rotmatrix[16];
    translate(locmatrix, x, y, z);
    rotate(rotmatrix, kLetterTurn, 0, 0);
    matrixMultiply4x4(rotmatrix, locmatrix, m);
}

void endeEye(float time, float eye[3])
{
    float yrot = (float)(M_PI / 2 + 0.7 * std::sin((double)time));
    eye[0] = (float)(kLogoDistance * std::cos((double)yrot));
    eye[1] = 0.0f;
    eye[2] = (float)(kLogoDistance * std::sin((double)yrot) - kLogoDistance);
}

void endeCamera(float time, float cameramatrix[16])
{
    Camera c{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, (float)-kLogoDistance}, {0.0f, 1.0f, 0.0f}};
    endeEye(time, c.eye);
    lookAt(cameramatrix, c);
}

float endeLogoAngle(float time, int logo)
{
    return (float)(10.0 * std::sin((double)time / (logo == 0 ? 3.0 : -3.0)));
}

void endeLogoMatrix(const float cameramatrix[16], float angle, float m[16])
{
    placeModel(m, cameramatrix, 0.0f, 0.0f, (float)-kLogoDistance, 0.0f, 0.0f, angle);
}

// Letters go straight to view space: no camera, only their own matrix.
// Alpha holds their coverage, or their distance for the depth of field.
// Returns the location of the model matrix.
static GLint useLetterShader(bool distanceInAlpha)
{
    glUseProgram(letter_shader);
    glUniformMatrix4fv(glGetUniformLocation(letter_shader, "perspective"), 1, GL_FALSE, perspectivematrix);
    glUniform1i(glGetUniformLocation(letter_shader, "distanceInAlpha"), distanceInAlpha);
    return glGetUniformLocation(letter_shader, "cammatrix");
}

// The pixels a frame's letters may cover: a box of them, grown letter by
// letter (empty while x0 >= x1).
struct CoverBox {
    int width, height;
    int rect[4] = {0, 0, 0, 0};

    void add(const Mesh3D *mesh, const float *modelmatrix)
    {
        const MeshBound b = boundOf(mesh);
        int r[4];
        sphereScreenRect(perspectivematrix, modelmatrix, b.centre, b.radius, width, height, r);
        if (r[0] >= r[2] || r[1] >= r[3])
            return;
        if (rect[0] >= rect[2]) {
            std::copy(r, r + 4, rect);
            return;
        }
        for (int a = 0; a < 2; a++) {
            rect[a] = std::min(rect[a], r[a]);
            rect[2 + a] = std::max(rect[2 + a], r[2 + a]);
        }
    }
};

static void drawPlaced(GLint cam, const LetterPlacement *placed, int count, float scale = 1.0f,
                       CoverBox *cover = nullptr)
{
    for (int i = 0; i < count; i++) {
        float modelmatrix[16];
        letterModelMatrix(placed[i].x, placed[i].y, placed[i].z, modelmatrix);
        for (int k = 0; k < 12; k++)  // a smaller letter: scale before it is turned and placed
            modelmatrix[k] *= scale;
        glUniformMatrix4fv(cam, 1, GL_FALSE, modelmatrix);
        drawMesh3D(letters[placed[i].letter]);
        if (cover)
            cover->add(letters[placed[i].letter], modelmatrix);
    }
}

// The greetings' letters into a target, their distance in alpha for the
// depth of field's taps (one texel read each instead of two), or their coverage.
static void drawLetters(GLuint target, const LetterPlacement *placed, int count, bool distanceInAlpha)
{
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawPlaced(useLetterShader(distanceInAlpha), placed, count);
    glBindFramebuffer(GL_FRAMEBUFFER, screenframebuffer);
}

static void drawSquare()
{
    glBindVertexArray(square);
    glBindBuffer(GL_ARRAY_BUFFER, squarevbo);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
}

// The letters' offscreen picture through a full-screen pass: `image` on unit 0
// under the sampler name `imageName`, the rendered letters on unit 1.
static void compositeLetters(GLuint program, GLuint image, const char *imageName)
{
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, image);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, rendertexture);
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, imageName), 0);
    glUniform1i(glGetUniformLocation(program, "geometry"), 1);
    drawSquare();
}

// The size of the offscreen target the letters are drawn into.
static void targetSize(int *width, int *height)
{
    glBindTexture(GL_TEXTURE_2D, rendertexture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, height);
}

GLuint creditframebuffer, creditbackdrop, creditdepth, creditstillframebuffer;
int creditwidth, creditheight;

void createCreditTargets(int width, int height)
{
    freeCreditTargets();
    glGenTextures(1, &creditbackdrop);
    glBindTexture(GL_TEXTURE_2D, creditbackdrop);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    setTextureSampling(GL_LINEAR, GL_CLAMP_TO_EDGE);
    glGenRenderbuffers(1, &creditdepth);
    glBindRenderbuffer(GL_RENDERBUFFER, creditdepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glGenFramebuffers(1, &creditframebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, creditframebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, creditbackdrop, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, creditdepth);
    glGenFramebuffers(1, &creditstillframebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, screenframebuffer);
    creditwidth = width;
    creditheight = height;
}

void freeCreditTargets()
{
    if (creditframebuffer)
        glDeleteFramebuffers(1, &creditframebuffer);
    if (creditstillframebuffer)
        glDeleteFramebuffers(1, &creditstillframebuffer);
    if (creditbackdrop)
        glDeleteTextures(1, &creditbackdrop);
    if (creditdepth)
        glDeleteRenderbuffers(1, &creditdepth);
    creditframebuffer = creditstillframebuffer = creditbackdrop = creditdepth = 0;
    creditwidth = creditheight = 0;
}

GLuint resolveframebuffer;

static bool offscreenMultisampled()
{
    GLint samples = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGetIntegerv(GL_SAMPLES, &samples);
    glBindFramebuffer(GL_FRAMEBUFFER, screenframebuffer);
    return samples > 1;
}

// rendertexture and depthbuffer as a framebuffer of one sample.
static GLuint singleSampleTarget()
{
    if (!resolveframebuffer || !glIsFramebuffer(resolveframebuffer)) {
        glGenFramebuffers(1, &resolveframebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, resolveframebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, rendertexture, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthbuffer, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, screenframebuffer);
    }
    return resolveframebuffer;
}

void resolveOffscreen()
{
    if (offscreenMultisampled()) {
        int width = 0, height = 0;
        targetSize(&width, &height);
        GLuint resolved = singleSampleTarget();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT,
                          GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, screenframebuffer);
}

void credits(double time)
{
    LetterPlacement placed[kCreditLetters], label[kCreditLabelLetters];
    creditsLayout(time, placed);
    float visible[kCreditNames];
    creditVisibility(time, visible);
    int first[kCreditNames + 1] = {0};
    for (int name = 0; name < kCreditNames; name++)
        first[name + 1] = first[name] + (int)strlen(credit_names[name]);

    int width = 0, height = 0;
    targetSize(&width, &height);
    if (!creditframebuffer || width != creditwidth || height != creditheight || !glIsFramebuffer(creditframebuffer))
        createCreditTargets(width, height);

    // The backdrop: the still picture scaled to the frame, and over it, see-through,
    // the names that are fading out or back in. They cast no shadow.
    int stillwidth = 0, stillheight = 0;
    glBindTexture(GL_TEXTURE_2D, still);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &stillwidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &stillheight);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, creditstillframebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, still, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, creditframebuffer);
    int x0 = 0, x1 = width;
    stillSpan(width, height, stillwidth, stillheight, &x0, &x1);
    if (x0 > 0) {
        // One column stretched over each margin: the picture's edge continued.
        glBlitFramebuffer(0, 0, 1, stillheight, 0, 0, x0, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBlitFramebuffer(stillwidth - 1, 0, stillwidth, stillheight, x1, 0, width, height, GL_COLOR_BUFFER_BIT,
                          GL_LINEAR);
    }
    glBlitFramebuffer(0, 0, stillwidth, stillheight, x0, 0, x1, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, creditframebuffer);
    glClear(GL_DEPTH_BUFFER_BIT);
    GLint cam = useLetterShader(false);
    glEnable(GL_BLEND);
    glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
    for (int name = 0; name < kCreditNames; name++) {
        if (visible[name] <= 0.0f || visible[name] >= 1.0f)
            continue;
        glBlendColor(0.0f, 0.0f, 0.0f, visible[name]);
        const LetterPlacement &at = placed[first[name]];
        drawPlaced(cam, &placed[first[name]], first[name + 1] - first[name]);
        drawPlaced(cam, label, creditLabelLayout(name, at.y, at.z, label), kCreditLabelScale);
    }
    glDisable(GL_BLEND);

    // The names in full view, and their roles over whatever passes in front;
    // each name's box of pixels kept for the shadow's pass.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    CoverBox cover[kCreditNames];
    for (int name = 0; name < kCreditNames; name++) {
        cover[name].width = width;
        cover[name].height = height;
        if (visible[name] >= 1.0f)
            drawPlaced(cam, &placed[first[name]], first[name + 1] - first[name], 1.0f, &cover[name]);
    }
    glDisable(GL_DEPTH_TEST);
    for (int name = 0; name < kCreditNames; name++)
        if (visible[name] >= 1.0f) {
            const LetterPlacement &at = placed[first[name]];
            drawPlaced(cam, label, creditLabelLayout(name, at.y, at.z, label), kCreditLabelScale, &cover[name]);
        }
    glEnable(GL_DEPTH_TEST);
    resolveOffscreen();

    // The shadow's eleven taps a pixel are paid only near the letters: away
    // from them the letters' target is empty, and square.fs comes to the
    // backdrop itself, which the one-tap program gives for the rest. Each
    // box grows by the shadow's offset and spread (6 and 3 pixels at 480
    // lines) and a filter's texel.
    // The boxes draw over the first pass at its depth: without the depth test.
    compositeLetters(backdrop_shader, creditbackdrop, "still");
    const int reach = (int)std::ceil(9.0 * height / 480.0) + 2;
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_SCISSOR_TEST);
    for (const CoverBox &box : cover) {
        if (box.rect[0] >= box.rect[2])
            continue;
        glScissor(box.rect[0] - reach, box.rect[1] - reach, box.rect[2] - box.rect[0] + 2 * reach,
                  box.rect[3] - box.rect[1] + 2 * reach);
        compositeLetters(square_shader, creditbackdrop, "still");
    }
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
}

// The blur is gathered at a quarter of the frame's width and height: the
// widest blur is 2.2 % of the height, and a smooth blur loses nothing to it.
static constexpr int kDofShrink = 4;

GLuint dofframebuffer, dofblurred, dofnearer;
int dofwidth, dofheight;

static GLuint smallTexture(GLint internal, GLenum format, int width, int height)
{
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, format, GL_UNSIGNED_BYTE, nullptr);
    // Filtered up to full size, so linear; clamped so the frame's edge does not wrap.
    setTextureSampling(GL_LINEAR, GL_CLAMP_TO_EDGE);
    return t;
}

void createDofTargets(int width, int height)
{
    freeDofTargets();
    int w = (width + kDofShrink - 1) / kDofShrink, h = (height + kDofShrink - 1) / kDofShrink;
    dofblurred = smallTexture(GL_RGBA8, GL_RGBA, w, h);
    dofnearer = smallTexture(GL_RGBA8, GL_RGBA, w, h);
    glGenFramebuffers(1, &dofframebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, dofframebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, dofblurred, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, dofnearer, 0);

    glBindFramebuffer(GL_FRAMEBUFFER, screenframebuffer);
    dofwidth = width;
    dofheight = height;
}

void freeDofTargets()
{
    if (dofframebuffer)
        glDeleteFramebuffers(1, &dofframebuffer);
    if (dofblurred)
        glDeleteTextures(1, &dofblurred);
    if (dofnearer)
        glDeleteTextures(1, &dofnearer);
    dofframebuffer = dofblurred = dofnearer = 0;
    dofwidth = dofheight = 0;
}

// The gathering pass of the depth of field into its own, smaller target.
static void gatherDof()
{
    int width = 0, height = 0;
    targetSize(&width, &height);
    if (!dofframebuffer || width != dofwidth || height != dofheight || !glIsFramebuffer(dofframebuffer))
        createDofTargets(width, height);

    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, depthbuffer);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, rendertexture);
    // The last frame's blur and nearer layer are still bound for this
    // program's samplers, and they are this pass's targets: a feedback loop,
    // which WebGL refuses to draw even where the pass reads neither.
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(dof_shader);
    glUniform1i(glGetUniformLocation(dof_shader, "depth"), 0);
    glUniform1i(glGetUniformLocation(dof_shader, "geometry"), 1);

    // The blur at a quarter of the size; the shader's two outputs go where the linker put them.
    glBindFramebuffer(GL_FRAMEBUFFER, dofframebuffer);
    GLenum buffers[2] = {GL_NONE, GL_NONE};
    GLint blur = glGetFragDataLocation(dof_shader, "colour");
    GLint front = glGetFragDataLocation(dof_shader, "nearlayer");
    if (blur >= 0 && blur < 2)
        buffers[blur] = GL_COLOR_ATTACHMENT0;
    if (front >= 0 && front < 2)
        buffers[front] = GL_COLOR_ATTACHMENT1;
    glDrawBuffers(2, buffers);
    glViewport(0, 0, (width + kDofShrink - 1) / kDofShrink, (height + kDofShrink - 1) / kDofShrink);
    glUniform1i(glGetUniformLocation(dof_shader, "shrink"), kDofShrink);
    glUniform1i(glGetUniformLocation(dof_shader, "gather"), 1);
    drawSquare();

    glBindFramebuffer(GL_FRAMEBUFFER, screenframebuffer);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, dofblurred);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, dofnearer);
    glUniform1i(glGetUniformLocation(dof_shader, "blurred"), 2);
    glUniform1i(glGetUniformLocation(dof_shader, "nearer"), 3);
    glUniform1i(glGetUniformLocation(dof_shader, "gather"), 0);
}

void greetings(double time)
{
    LetterPlacement placed[kGreetingSlots];
    int count = greetingsLayout(time, placed);
    if (!offscreenMultisampled()) {
        drawLetters(framebuffer, placed, count, true);
        gatherDof();
        glUniform1i(glGetUniformLocation(dof_shader, "coverageInAlpha"), 0);
    } else {
        // Resolved samples would average the distances along the letters'
        // edges into nearer ones: the taps read the letters drawn with one
        // sample, and only the sharp letters of the last pass come from the
        // samples, with their coverage.
        drawLetters(singleSampleTarget(), placed, count, true);
        gatherDof();
        drawLetters(framebuffer, placed, count, false);
        resolveOffscreen();
        glUseProgram(dof_shader);
        glUniform1i(glGetUniformLocation(dof_shader, "coverageInAlpha"), 1);
    }
    compositeLetters(dof_shader, depthbuffer, "depth");
}

bool quillox_colony_splat = false;

namespace {

GLuint splat_shader, field_shader;
GLuint splat_src[2], field_src[2];
// The field's float target: red the bumps added up, alpha the nearest
// centre's distance (the least kept).
GLuint fieldframebuffer, fieldtexture;
int fieldwidth, fieldheight;
bool colony_shaders_read = false;

GLuint colonyShader(GLenum type, const char *fn)
{
    return colony_shaders_read ? shaderFromKeptText(type, fn) : loadShader(type, fn);
}

// The two programs of the field path, made on first use and again after a
// lost context from the texts kept.
bool colonyPrograms()
{
    if (splat_shader && field_shader)
        return true;
    splat_src[0] = colonyShader(GL_VERTEX_SHADER, "shaders/cellsplat.vs");
    splat_src[1] = colonyShader(GL_FRAGMENT_SHADER, "shaders/cellsplat.fs");
    field_src[0] = colonyShader(GL_VERTEX_SHADER, "shaders/square.vs");
    field_src[1] = colonyShader(GL_FRAGMENT_SHADER, "shaders/cellfield.fs");
    colony_shaders_read = true;
    if (!splat_src[0] || !splat_src[1] || !field_src[0] || !field_src[1])
        return false;
    splat_shader = createProgram(2, splat_src);
    field_shader = createProgram(2, field_src);
    if (!splat_shader || !field_shader)
        return false;
    glBindVertexArray(square);
    bindVarToBuff(field_shader, "vertex", squarevbo, 2);
    return true;
}

void freeFieldTarget()
{
    if (fieldframebuffer) {
        glDeleteFramebuffers(1, &fieldframebuffer);
        glDeleteTextures(1, &fieldtexture);
    }
    fieldframebuffer = fieldtexture = 0;
    fieldwidth = fieldheight = 0;
}

bool fieldTarget(int width, int height)
{
    if (fieldframebuffer && fieldwidth == width && fieldheight == height)
        return true;
    freeFieldTarget();
    glGenTextures(1, &fieldtexture);
    glBindTexture(GL_TEXTURE_2D, fieldtexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
    setTextureSampling(GL_NEAREST, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &fieldframebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, fieldframebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fieldtexture, 0);
    fieldwidth = width;
    fieldheight = height;
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!complete)
        freeFieldTarget();
    return complete;
}

// The field drawn cell by cell into a float target, then coloured in one
// full-screen pass. False when this GL cannot (the one-pass program then
// draws).
bool celldivideByField(int bc)
{
    GLint view[4], target = 0;
    glGetIntegerv(GL_VIEWPORT, view);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    const bool ready = colonyPrograms() && fieldTarget(view[2], view[3]);
    glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)(ready ? fieldframebuffer : target));
    if (!ready)
        return false;

    const float radius = 0.11f * std::pow((float)std::max(bc, 1), -0.3f);
    const float reach = 2.0f * radius;
    glViewport(0, 0, view[2], view[3]);
    // Alpha holds the nearest centre's distance: nothing within reach is far.
    glClearColor(0, 0, 0, 4);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, celltexture);
    glUseProgram(splat_shader);
    glUniform1i(glGetUniformLocation(splat_shader, "celldata"), 0);
    glUniform1f(glGetUniformLocation(splat_shader, "reach"), reach);
    glUniform1f(glGetUniformLocation(splat_shader, "reach2"), reach * reach);
    glUniform1f(glGetUniformLocation(splat_shader, "aspect"), (float)view[2] / (float)view[3]);
    glUniform2f(glGetUniformLocation(splat_shader, "size"), (float)view[2], (float)view[3]);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_MIN);
    // All the squares in one draw of plain triangles (six corners each, from
    // the vertex number): a software rasteriser pays for every instance.
    glBindVertexArray(square);
    glDrawArrays(GL_TRIANGLES, 0, 6 * 9 * std::min(bc, (int)CELLS_MAX));
    glBlendEquation(GL_FUNC_ADD);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);

    glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)target);
    glViewport(view[0], view[1], view[2], view[3]);
    glBindTexture(GL_TEXTURE_2D, fieldtexture);
    glUseProgram(field_shader);
    glUniform1i(glGetUniformLocation(field_shader, "cellfield"), 0);
    glUniform2i(glGetUniformLocation(field_shader, "origin"), view[0], view[1]);
    drawSquare();
    return true;
}

}  // namespace

bool PrepareColonyField(int width, int height)
{
    // What the draw changes, put back: the first frame meets the state it
    // would have met without it.
    GLint view[4], program, active, vao, buffer, framebuffer, texture, src, dst, srca, dsta;
    glGetIntegerv(GL_VIEWPORT, view);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &srca);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &dsta);
    const GLboolean blend = glIsEnabled(GL_BLEND), depth = glIsEnabled(GL_DEPTH_TEST);

    glViewport(0, 0, width, height);
    // One draw of the colony as loading left it (no step): a software
    // rasteriser compiles its code for these targets and blend modes on the
    // first draw, tens of milliseconds otherwise paid at the colony's first frame.
    const bool ready = celldivideByField((int)std::max(cells.bornedcells, 1u));

    glViewport(view[0], view[1], view[2], view[3]);
    glUseProgram((GLuint)program);
    glBindTexture(GL_TEXTURE_2D, (GLuint)texture);
    glActiveTexture((GLenum)active);
    glBindVertexArray((GLuint)vao);
    glBindBuffer(GL_ARRAY_BUFFER, (GLuint)buffer);
    glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)framebuffer);
    glBlendFuncSeparate((GLenum)src, (GLenum)dst, (GLenum)srca, (GLenum)dsta);
    blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    depth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    return ready;
}

void celldivide(double time)
{
    int bc = updateCells(time);
    if (quillox_colony_splat && celldivideByField(bc))
        return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, celltexture);
    glUseProgram(cell_shader);
    glUniform1i(glGetUniformLocation(cell_shader, "celldata"), 0);
    glUniform1i(glGetUniformLocation(cell_shader, "bornedcellnum"), bc);
    drawSquare();
}

void ende(float time)
{
    float cameramatrix[16], modelmatrix[16];
    endeCamera(time, cameramatrix);

    glUseProgram(dnatwist_shader);
    glUniformMatrix4fv(glGetUniformLocation(dnatwist_shader, "perspective"), 1, GL_FALSE, perspectivematrix);
    GLint loc = glGetUniformLocation(dnatwist_shader, "modelmatrix");
    endeLogoMatrix(cameramatrix, endeLogoAngle(time, 0), modelmatrix);
    glUniformMatrix4fv(loc, 1, GL_FALSE, modelmatrix);
    drawMesh3D(logo1);
    endeLogoMatrix(cameramatrix, endeLogoAngle(time, 1), modelmatrix);
    glUniformMatrix4fv(loc, 1, GL_FALSE, modelmatrix);
    drawMesh3D(logo2);
}

void freeFinaleTargets()
{
    freeCreditTargets();
    freeDofTargets();
    freeFieldTarget();
    if (splat_shader)
        deleteProgram(splat_shader, 2, splat_src);
    if (field_shader)
        deleteProgram(field_shader, 2, field_src);
    splat_shader = field_shader = 0;
    colony_shaders_read = false;
    if (resolveframebuffer)
        glDeleteFramebuffers(1, &resolveframebuffer);
    resolveframebuffer = 0;
}

void forgetFinaleTargets()
{
    creditframebuffer = creditstillframebuffer = creditbackdrop = creditdepth = 0;
    creditwidth = creditheight = 0;
    dofframebuffer = dofblurred = dofnearer = 0;
    dofwidth = dofheight = 0;
    resolveframebuffer = 0;
    fieldframebuffer = fieldtexture = 0;
    fieldwidth = fieldheight = 0;
    splat_shader = field_shader = 0;
}
