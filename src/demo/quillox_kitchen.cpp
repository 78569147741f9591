// Act one: the kitchen, the rat and the flight into the microscope.
#include "quillox_kitchen.h"

#include <cmath>

#include "matrix.h"
#include "quillox.h"

namespace {

void set3(float *v, float x, float y, float z)
{
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

// The up vector is fixed to z, so a shot built here must not look straight up or down.
KitchenShot makeShot(float ex, float ey, float ez, float tx, float ty, float tz, int kitchenmode, int ratmode)
{
    KitchenShot s;
    set3(s.eye, ex, ey, ez);
    set3(s.target, tx, ty, tz);
    set3(s.up, 0, 0, 1);
    s.kitchenmode = kitchenmode;
    s.ratmode = ratmode;
    return s;
}

// The lamp flashes of the two blink shots, open intervals in local seconds.
constexpr double kBlinkFlashes[4][2] = {{0.56, 0.66}, {1.65, 1.75}, {2.49, 2.59}, {3.19, 3.29}};
// Each flash lasts 0.1 s in the shot's own seconds; a time past the end of the shot's timeline
// window would never show.
constexpr double kBlink2Flashes[4][2] = {{0.355, 0.455}, {1.425, 1.525}, {2.295, 2.395}, {3.135, 3.235}};

// The flight into the eyepiece: a quartic Bezier curve.
constexpr int kMicroscopeDegree = 4;
// One control point a row.
// clang-format off
constexpr float kMicroscopePath[3 * (kMicroscopeDegree + 1)] = {
    1.037f, 1.678f, -0.699f,
    0.456f, 1.678f, -0.694f,
    0.213f, 1.664f, -0.267f,
    -0.24f, 1.662f, 0.097f,
    -0.707f, 1.652f, -0.35f,
};
// clang-format on

void drawScene(const KitchenShot &s, double t)
{
    float cameramatrix[16];
    // One camera matrix serves both draws, so room and rat stay aligned. The time goes to the rat
    // alone; the kitchen changes only through its mode.
    lookAt(cameramatrix, s);
    drawKitchen(cameramatrix, s.kitchenmode);
    if (s.ratmode != kNoRat)
        drawRat(cameramatrix, t, s.ratmode);
}

}  // namespace

// The first hit ends the search, so the order of the intervals does not matter. With n = 0 the
// answer is false, and so is a time exactly on an edge: 0.56 misses the flash (0.56, 0.66), 0.6 is
// inside.
bool insideFlash(const double (*intervals)[2], int n, double t)
{
    for (int i = 0; i < n; i++)
        if (t > intervals[i][0] && t < intervals[i][1])
            return true;
    return false;
}

KitchenShot shotStage1(double t)
{
    // The gaze rises quickly and then slows: the target's y is 0 at t = 0 and ln(7.927) / 2, about
    // 1.035, when the window closes at 6.927 s.
    return makeShot(1.21821f, -0.283882f, 1.185586f, 0, logf(1 + t) / 2, 0, 0, 0);
}

KitchenShot shotStage2(double t)
{
    return makeShot(0.079734f, 1.65343f, -0.06565f, -0.793f, 0.891 + logf(1 + t) / 2.0, -0.533f, 0, 0);
}

KitchenShot shotRatview(double)
{
    // The camera holds still; the movement in this shot comes from poseRat.
    return makeShot(-0.16117f, 2.77948f, -0.60509f, kRatPosition[0], kRatPosition[1], kRatPosition[2], 0, 0);
}

KitchenShot shotLampblink(double t)
{
    int mode = insideFlash(kBlinkFlashes, 4, t) ? 2 : 0;
    return makeShot(0.23894f, 1.2241f, 0.45947f, 0.45368f, 0.5262f, 1.15525f, mode, kNoRat);
}

KitchenShot shotLampblink2(double t)
{
    // One test drives both modes, so the kitchen and the rat switch in the same frame.
    bool flash = insideFlash(kBlink2Flashes, 4, t);
    return makeShot(0.5586f, 2.53683f, 1.24308f, -0.490677f, 2.13949 - t / 2, -0.637675f, flash ? 2 : 0, flash ? 1 : 0);
}

KitchenShot shotFisheye(double t)
{
    KitchenShot s = makeShot(1.0097f, -1.6825f, -1.35f, -0.179f, 2.393f, -1.1f, 1, kNoRat);
    // The timeline gives this shot 6.94 s, so percent ends near 0.78. At 1 the eye would stand
    // right below the target and look along the up vector.
    float percent = t / 8.94;
    // Only x and y move; the eye keeps its height of -1.35.
    s.eye[0] = s.eye[0] + (s.target[0] - s.eye[0]) * percent;
    s.eye[1] = s.eye[1] + (s.target[1] - s.eye[1]) * percent;
    return s;
}

KitchenShot shotInGreen1(double t)
{
    // The window lasts 6.828 s, so percent stops near 0.69 and the eye's y near 1.834.
    float percent = t / 9.948;
    return makeShot(0.403f, 1.077 + 1.103 * percent, 0.526f, -0.694f, 2.18f, -1.139f, 2, 1);
}

KitchenShot shotInGreen2(double t)
{
    // Percent runs backwards from 1 to 0 over the full 9.948 s window: the eye starts level with
    // the target at y = 2.18, z = -0.32 and ends at y = 1.077, z = 0.526.
    float percent = 1 - t / 9.948;
    return makeShot(0.403f, 1.077 + 1.103 * percent, 0.526 - 0.846 * percent, -0.694f, 2.18f, -0.32f, 2, 1);
}

KitchenShot shotMicroscope(double t)
{
    // The zero eye and target only fill the struct; both are overwritten from the curve below.
    KitchenShot s = makeShot(0, 0, 0, 0, 0, 0, 0, kNoRat);
    float percent = t / 3.461;
    if (percent > 1)
        percent = 1;
    // The camera looks at the point a tenth further along the curve. This value is not clamped:
    // holding it at 1 too would bring eye and target together at the end and leave no direction to
    // look in.
    float ahead = percent + 0.1;
    bezierPoint(kMicroscopePath, kMicroscopeDegree, percent, s.eye);
    bezierPoint(kMicroscopePath, kMicroscopeDegree, ahead, s.target);
    return s;
}

void ratHeadAngles(double t, float *rx, float *rz)
{
    // 3.14, not pi: the turn as it was tuned; each angle stays within 1/23 rad.
    *rx = sin(3.14 * sin(t)) / 23.0;
    *rz = sin(3.14 * sin(2 * t)) / 23.0;
}

void drawKitchen(float *cameramatrix, int mode)
{
    float modelmatrix[16];
    placeModel(modelmatrix, cameramatrix, 0, 0, 0, 0, 0, 0);

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, walltex);
    glUseProgram(kitchen_shader);
    glUniformMatrix4fv(glGetUniformLocation(kitchen_shader, "mvpmatrix"), 1, GL_FALSE, perspectivematrix);
    glUniformMatrix4fv(glGetUniformLocation(kitchen_shader, "cammatrix"), 1, GL_FALSE, modelmatrix);
    glUniform1i(glGetUniformLocation(kitchen_shader, "image"), 0);
    glUniform1i(glGetUniformLocation(kitchen_shader, "mode"), mode);
    drawMesh3D(walls);

    // The walls' program, matrices and mode are still in force here; only the texture changes for
    // the furniture.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, kitchentex);
    drawMesh3D(kitchen);
}

void drawRat(float *cameramatrix, double time, int mode)
{
    float modelmatrix[16];
    placeModel(modelmatrix, cameramatrix, kRatPosition[0], kRatPosition[1], kRatPosition[2], kRatRotation[0],
               kRatRotation[1], kRatRotation[2]);

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, rattex);
    glUseProgram(rat_shader);
    glUniformMatrix4fv(glGetUniformLocation(rat_shader, "pmatrix"), 1, GL_FALSE, perspectivematrix);
    glUniformMatrix4fv(glGetUniformLocation(rat_shader, "modelmatrix"), 1, GL_FALSE, modelmatrix);
    glUniform1f(glGetUniformLocation(rat_shader, "time"), (float)time);
    glUniform1i(glGetUniformLocation(rat_shader, "image"), 0);
    glUniform1i(glGetUniformLocation(rat_shader, "mode"), mode);
    drawMesh3D(rat);
}

// Undoes poseRat, which changes the vertex buffer in place, by uploading the mesh's own vertices
// again. It does nothing while no rat is loaded.
void resetRatPose()
{
    if (!rat)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, rat->vbo[0]);
    glBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)rat->vcount * sizeof(GLfloat), rat->vertices);
}

void kitchen_stage1(double time)
{
    drawScene(shotStage1(time), time);
}

void kitchen_stage2(double time)
{
    drawScene(shotStage2(time), time);
}

// Rewrites the rat's vertex buffer on the CPU, so it must run before the rat is drawn. The pose
// stays in the buffer for later shots until resetRatPose restores it.
void poseRat(double time)
{
    float rx, rz, rotmatrix[16];
    ratHeadAngles(time, &rx, &rz);
    rotate(rotmatrix, rx, 0, rz);
    glBindBuffer(GL_ARRAY_BUFFER, rat->vbo[0]);
    float *positions = (float *)glMapBuffer(GL_ARRAY_BUFFER, GL_READ_WRITE);
    // A refused mapping leaves last frame's pose; the shot still draws.
    if (positions) {
        recalculateVertex(bone, positions, rotmatrix);
        // The buffer has to be unmapped before drawMesh3D can draw from it.
        glUnmapBuffer(GL_ARRAY_BUFFER);
    }
}

void kitchen_ratview(double time)
{
    poseRat(time);
    drawScene(shotRatview(time), time);
}

void kitchen_lampblink(double time)
{
    drawScene(shotLampblink(time), time);
}

void kitchen_lampblink2(double time)
{
    drawScene(shotLampblink2(time), time);
}

void kitchen_fisheye(double time)
{
    drawScene(shotFisheye(time), time);
}

void kitchen_in_green1(double time)
{
    drawScene(shotInGreen1(time), time);
}

void kitchen_in_green2(double time)
{
    drawScene(shotInGreen2(time), time);
}

void go_to_microscope(double time)
{
    drawScene(shotMicroscope(time), time);
}
