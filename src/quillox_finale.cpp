// Act four: credits, the dividing colony, greetings and the closing logos.
#include "quillox.h"

#include <cmath>

#include "celldivide.h"
#include "matrix.h"
#include "quillox_finale.h"

// Lays out and draws the closing scenes. For credits and greetings, a layout function turns the
// time into letter placements, drawLetters renders them offscreen, and compositeLetters puts that
// picture on the screen with a full-screen pass. The cell scene needs only such a pass, fed by
// updateCells, while ende draws two meshes directly under a swinging camera. Layouts and matrices
// depend on the time passed in and constant tables, so an instant can be computed in any order.
const char *const credit_names[kCreditNames] = {"morvek", "telun", "zordag"};
// Radians around the ring: 0, 120 and 60 degrees, in the order of credit_names.
const double credit_phases[kCreditNames] = {0.0, 2.0943951023931953, 1.0471975511965976};

// Only lowercase letters and spaces fit here: greetingsLayout turns a character into a mesh index
// by subtracting 'a'.
const char greeting_text[] =
    "plume tarvok quindemora halbrest ozni vemtul draksi obrel gintaf mur eks solvane trivendal ulk";
static_assert(sizeof(greeting_text) - 1 == kGreetingLength);

const float greeting_controlpoints[3 * (kGreetingDegree + 1)] = {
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

// Index 3 lands on x = 0. With code set, later letters sit closer: index 4 is at 5.4 instead of 7,
// index 5 at 12 instead of 14.
float creditLetterX(int i, bool code)
{
    double spacing = (code && i > 3) ? 6.6 : 7.0;
    return (float)(i * spacing - 21.0);
}

// A circle of radius 10 in the y-z plane around z = -70. At t + phi = 0 the name is nearest, at y
// = 0, z = -60; half a turn later it is at z = -80.
void creditRing(double t, double phi, float *ypos, float *zpos)
{
    *ypos = (float)(10.0 * std::sin(t + phi));
    *zpos = (float)(10.0 * std::cos(t + phi) - 70.0);
}

// Writes without a bounds check, so kCreditLetters must cover all the names together: 6 + 5 + 6 =
// 17 letters now.
int creditsLayout(double t, LetterPlacement out[kCreditLetters])
{
    int n = 0;
    for (int name = 0; name < kCreditNames; name++) {
        float ypos, zpos;
        creditRing(t, credit_phases[name], &ypos, &zpos);
        const char *s = credit_names[name];
        for (int i = 0; s[i] != '\0'; i++)
            out[n++] = {s[i] - 'a', creditLetterX(i, name == 0), ypos, zpos};
    }
    return n;
}

// Each letter takes 4 units of t to run the curve and starts 0.4 after the one before: letter 10
// enters at t = 4 and leaves at t = 8.
float greetingPercent(double t, int i)
{
    return (float)(t / 4.0 - 0.1 * (float)i);
}

// Both ends of the curve count as visible. A space has no mesh, and its index would be negative.
bool greetingVisible(float percent, char c)
{
    return !(percent < 0.0f || percent > 1.0f || c == ' ');
}

// Sums the control points weighted by Blk, one axis at a time; pos is cleared first, so the caller
// need not set it.
void greetingPoint(float percent, float pos[3])
{
    pos[0] = pos[1] = pos[2] = 0.0f;
    for (int k = 0; k <= kGreetingDegree; k++)
        for (int j = 0; j < 3; j++)
            pos[j] = (float)(pos[j] + Blk(kGreetingDegree, k, percent) * greeting_controlpoints[3 * k + j]);
}

int greetingsLayout(double t, LetterPlacement out[kGreetingSlots])
{
    int n = 0;
    for (int i = 0; i < kGreetingLength; i++) {
        float percent = greetingPercent(t, i);
        char c = greeting_text[i];
        if (!greetingVisible(percent, c))
            continue;
        // Keeps the write inside out; letters further along the text are the ones dropped.
        if (n == kGreetingSlots)
            break;
        float pos[3];
        greetingPoint(percent, pos);
        out[n++] = {c - 'a', pos[0], pos[1], pos[2]};
    }
    return n;
}

// Matrix products do not commute: the turn goes first and the move second, the order
// endeLogoMatrix also uses.
void letterModelMatrix(float x, float y, float z, float m[16])
{
    float locmatrix[16], rotmatrix[16];
    translate(locmatrix, x, y, z);
    rotate(rotmatrix, kLetterTurn, 0, 0);
    matrixMultiply4x4(rotmatrix, locmatrix, m);
}

// Swings 0.7 radians (about 40 degrees) to either side on a circle around the logos. At time 0 the
// eye is practically at the origin.
void endeEye(float time, float eye[3])
{
    float yrot = (float)(M_PI / 2 + 0.7 * std::sin((double)time));
    eye[0] = (float)(kLogoDistance * std::cos((double)yrot));
    eye[1] = 0.0f;
    eye[2] = (float)(kLogoDistance * std::sin((double)yrot) - kLogoDistance);
}

void endeCamera(float time, float cameramatrix[16])
{
    float eye[3], target[3] = {0.0f, 0.0f, (float)-kLogoDistance}, up[3] = {0.0f, 1.0f, 0.0f};
    endeEye(time, eye);
    lookAt(cameramatrix, eye, target, up);
}

// The two logos turn in opposition: at time 3π/2 one is at 10 radians, the other at -10.
float endeLogoAngle(float time, int logo)
{
    return (float)(10.0 * std::sin((double)time / (logo == 0 ? 3.0 : -3.0)));
}

void endeLogoMatrix(const float cameramatrix[16], float angle, float m[16])
{
    float locmatrix[16], rotmatrix[16], modelmatrix[16];
    translate(locmatrix, 0.0f, 0.0f, (float)-kLogoDistance);
    rotate(rotmatrix, 0.0f, 0.0f, angle);
    matrixMultiply4x4(rotmatrix, locmatrix, modelmatrix);
    matrixMultiply4x4(modelmatrix, cameramatrix, m);
}

// Letters go straight to view space: no camera, only their own matrix.
static void drawLetters(const LetterPlacement *placed, int count)
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(letter_shader);
    glUniformMatrix4fv(glGetUniformLocation(letter_shader, "perspective"), 1, GL_FALSE, perspectivematrix);
    GLint cam = glGetUniformLocation(letter_shader, "cammatrix");
    for (int i = 0; i < count; i++) {
        float modelmatrix[16];
        letterModelMatrix(placed[i].x, placed[i].y, placed[i].z, modelmatrix);
        glUniformMatrix4fv(cam, 1, GL_FALSE, modelmatrix);
        // The index must stay within 0 to 25, which the layouts ensure by skipping or not
        // containing other characters.
        drawMesh3D(letters[placed[i].letter]);
    }
    // The letters' texture must no longer be the draw target when compositeLetters samples it. The
    // screen's target may be a presentation framebuffer, so 0 would be wrong here.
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
    // Samplers take unit numbers, not texture names. Unit 1 is left active, so later passes must
    // select their own unit.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, image);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, rendertexture);
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, imageName), 0);
    glUniform1i(glGetUniformLocation(program, "geometry"), 1);
    drawSquare();
}

void credits(double time)
{
    LetterPlacement placed[kCreditLetters];
    // The layout fills placed while the arguments are evaluated, before drawLetters reads it.
    drawLetters(placed, creditsLayout(time, placed));

    compositeLetters(square_shader, still, "still");
}

void greetings(double time)
{
    LetterPlacement placed[kGreetingSlots];
    drawLetters(placed, greetingsLayout(time, placed));

    // This pass also reads the depth left by drawLetters, so it must follow it.
    compositeLetters(dof_shader, depthbuffer, "depth");
}

void celldivide(double time)
{
    int bc = updateCells(time);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, celltexture);
    glUseProgram(cell_shader);
    glUniform1i(glGetUniformLocation(cell_shader, "celldata"), 0);
    glUniform1i(glGetUniformLocation(cell_shader, "bornedcellnum"), bc);
    drawSquare();
}

// Clears nothing and binds no framebuffer: the caller must have both ready.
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
