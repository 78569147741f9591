// Act two: bacteria and bacteriophages. The camera leaves the microscope
// through its tube into a still field of bacteria, watches one phage fly off,
// then crowds of phages cross the field on lines, curves and a bursting block.
#include "quillox_phage.h"

#include <cmath>
#include <cstdlib>

#include "matrix.h"
#include "quillox.h"

// --- cameras and placements (GL-free) ----------------------------------------

static void setVec(float *v, double x, double y, double z)
{
    // Callers do their arithmetic in double and it is rounded to float only here, once per
    // component.
    v[0] = (float)x;
    v[1] = (float)y;
    v[2] = (float)z;
}

// Eye and target run along the same Bezier curve, the target 0.1 of the parameter ahead, so the
// view follows the path. Nothing is clamped: once percent passes 0.9 the target is evaluated
// beyond parameter 1.
Camera cameFromMicroscopeCamera(double t)
{
    Camera c = {};
    const int L = kFromMicroscopeDegree;
    float percent = (float)(t / kFromMicroscopeDuration);
    float ahead = (float)(percent + 0.1);
    bezierPoint(kFromMicroscopePath, L, percent, c.eye);
    bezierPoint(kFromMicroscopePath, L, ahead, c.target);
    setVec(c.up, 0, 0, 1);
    return c;
}

// The eye stays put while the target slides in a straight line to the lone phage, halfway at t =
// 0.2385 and there at 0.477. A later t would carry it past the phage.
Camera flyingPhage0Camera(double t)
{
    static constexpr float kTargetStart[3] = {0.653058f, -0.80737f, 1.713267f};
    Camera c = {};
    float percent = (float)(t / 0.477);
    for (int j = 0; j < 3; j++) {
        c.eye[j] = kPhageWatchEye[j];
        c.target[j] = kTargetStart[j] + (kLonePhagePosition[j] - kTargetStart[j]) * percent;
    }
    setVec(c.up, 0, 0, 1);
    return c;
}

PhagePlacement flyingPhage1Phage(double t)
{
    PhagePlacement p = {};
    setVec(p.pos, kLonePhagePosition[0], 5.9736 - 3.585 * t, kLonePhagePosition[2]);
    setVec(p.rot, kLonePhageRotation[0], t / 10, 0);
    return p;
}

// The target is taken from flyingPhage1Phage at the same t, so a change to the flight keeps the
// phage centred.
Camera flyingPhage1Camera(double t)
{
    Camera c = {};
    PhagePlacement p = flyingPhage1Phage(t);
    for (int j = 0; j < 3; j++) {
        c.eye[j] = kPhageWatchEye[j];
        c.target[j] = p.pos[j];
    }
    setVec(c.up, 0, 0, 1);
    return c;
}

Camera flyingPhage2Camera(double t)
{
    Camera c = {};
    setVec(c.target, 0.581, 4.1344 - 2.585 * t, 2.8517);
    // Reads c.target[1], so the target has to be set first; sharing y is what keeps the view
    // vertical.
    setVec(c.eye, 0.581, c.target[1], 7.1969);
    // Looking straight down z: up cannot be z here.
    setVec(c.up, 1, 0, 0);
    return c;
}

PhagePlacement flyingPhage2Phage(double t)
{
    PhagePlacement p = {};
    setVec(p.pos, 0.9805, 5.3655 - 3.585 * t, 2.8517);
    setVec(p.rot, kLonePhageRotation[0], t / 10, 0);
    return p;
}

// Picks a new eye once in each even second (0, 2, 4...) and holds it through the odd one. shakeit
// blocks further picks within the same second and is cleared only by a call during an odd second.
// The eye's height is left as it was.
void jumpCameraStep(JumpCamera *cam, double t, double (*random)())
{
    int n = (int)t;
    if (n % 2 == 0 && cam->shakeit == 0) {
        cam->eye[0] = (float)(2 + 6 * random());
        cam->eye[1] = (float)(4 + 6 * random());
        cam->shakeit = 1;
    } else if (n % 2 != 0) {
        cam->shakeit = 0;
    }
}

Camera lotsOfPhageCamera(const JumpCamera &cam)
{
    Camera c = {};
    for (int j = 0; j < 3; j++)
        c.eye[j] = cam.eye[j];
    setVec(c.target, 1.49, 3.37, -0.53);
    setVec(c.up, 0, 0, 1);
    return c;
}

// The zero test avoids 0/0, which would give NaN. A zero den alone gives an infinite quotient and
// so ±π/2. Being atan of a quotient, the result stays within ±π/2 and opposite directions share an
// angle: (1, 1) and (-1, -1) both give π/4.
float pathAngle(float num, float den)
{
    if (num == 0.0f && den == 0.0f)
        return 0.0f;
    float q = num / den;
    return (float)atan((double)q);
}

// path holds six floats, start point then end point. The phage is midway at t = 5 and at the end
// at t = 10, unclamped beyond that.
PhagePlacement straightPathPhage(const float *path, double t)
{
    PhagePlacement p = {};
    float percent = (float)(t / 10);
    float d[3];
    for (int j = 0; j < 3; j++) {
        d[j] = path[3 + j] - path[j];
        p.pos[j] = path[j] + d[j] * percent;
    }
    // The angles come from the whole segment, so they stay constant in flight. A path along +y
    // alone gives (π/2, 0, π/2).
    p.rot[0] = pathAngle(d[1], d[2]);
    p.rot[1] = pathAngle(d[2], d[0]);
    p.rot[2] = pathAngle(d[1], d[0]);
    return p;
}

Camera lissajouCamera(double t)
{
    Camera c = {};
    setVec(c.eye, 3.9742 + 0.7 * t, -10.4917, 3.859);
    setVec(c.target, 2.94, -4.57, 2.4);
    setVec(c.up, 0, 0, 1);
    return c;
}

// The curve is centred on lissajouCamera's target, so move both together. It closes after a phase
// of 2.4π, when the three sines have run 6, 4 and 3 full turns. Rotation stays zero.
PhagePlacement lissajouPhage(float phase)
{
    PhagePlacement p = {};
    setVec(p.pos, 2.94 + 1.5 * sin(phase / 0.2), -4.57 + 1.5 * sin(phase / 0.3), 2.4 + 1.2 * sin(phase / 0.4));
    return p;
}

Camera torusknotCamera(double t)
{
    Camera c = {};
    setVec(c.eye, -6.9232, -2.7019 + 0.7 * t, 3.859);
    setVec(c.target, -7.9574, 3.2198, 2.4);
    setVec(c.up, 0, 0, 1);
    return c;
}

// The knot winds twice about the vertical axis while its radius swings three times between 1 and
// 3, closing after 2π. Phase 0 gives (-4.9574, 3.2198, 2.4). Its centre is torusknotCamera's
// target.
PhagePlacement torusknotPhage(float phase)
{
    const float p = 2, q = 3;
    PhagePlacement out = {};
    float r = (float)(2 + cos((double)(q * phase)));
    setVec(out.pos, -7.9574 + r * cos((double)(p * phase)), 3.2198 + r * sin((double)(p * phase)),
           2.4 + sin((double)(q * phase)));
    return out;
}

// The eye circles at radius 4.26, one turn in 20π of t, about a point that is not the target, so
// its distance to the target varies.
Camera phagefieldCamera(double t)
{
    Camera c = {};
    setVec(c.eye, -7.319 + 4.26 * cos(t / 10), -0.207 + 4.26 * sin(t / 10), 3.859);
    setVec(c.target, -8.179, -1.387, 2.584);
    setVec(c.up, 0, 0, 1);
    return c;
}

// speed serves as both velocity and turning rate: 0.4 at t = 4 has moved 0.8 and turned 0.8 rad.
// Subtracting the two seconds lets the burst start from the grid without a jump. Cells zeroed by
// generateFractal never leave their place.
PhagePlacement fieldPhage(int i, int j, int k, const float *speed, double t)
{
    // The block stands still as a grid for two seconds before it bursts.
    double s = t < 2 ? 0.0 : t - 2;
    PhagePlacement p = {};
    setVec(p.pos, 0.1 * i - 8.629 + speed[0] * s, 0.1 * j - 1.837 + speed[1] * s, 0.2 * k + 2.134 + speed[2] * s);
    setVec(p.rot, speed[0] * s, speed[1] * s, speed[2] * s);
    return p;
}

// --- drawing -------------------------------------------------------------------

namespace {

// The location of dnatwist_shader's model matrix: a frame's phages share it.
GLint modelmatrixLocation()
{
    return glGetUniformLocation(dnatwist_shader, "modelmatrix");
}

// Draws the frame's phages with one look-up of what they share.
struct PhageDrawer {
    // Borrowed, not copied: the matrix must outlive the drawer.
    float *cameramatrix;
    // This and the location are fetched whenever a drawer is constructed, so build one per frame
    // and reuse it for a crowd.
    MeshBound bound = boundOf(phage);
    GLint uniloc = modelmatrixLocation();

    void operator()(const PhagePlacement &p) const
    {
        float modelmatrix[16];
        placeModel(modelmatrix, cameramatrix, p.pos[0], p.pos[1], p.pos[2], p.rot[0], p.rot[1], p.rot[2]);
        drawMeshInView(phage, bound, uniloc, modelmatrix);
    }
};

}  // namespace

// Also makes dnatwist_shader current and uploads the perspective, which the phage drawing does not
// do itself; the scenes therefore call this before drawing phages.
void drawColi(float *cameramatrix)
{
    glUseProgram(dnatwist_shader);
    glUniformMatrix4fv(glGetUniformLocation(dnatwist_shader, "perspective"), 1, GL_FALSE, perspectivematrix);
    GLint uniloc = modelmatrixLocation();
    const MeshBound bound = boundOf(ecoli);
    float modelmatrix[16];
    for (int i = 0; i < kBacteriaCount; i++) {
        // Six floats per bacterium: position, then rotation.
        const float *b = &coliscene[6 * i];
        placeModel(modelmatrix, cameramatrix, b[0], b[1], b[2], b[3], b[4], b[5]);
        drawMeshInView(ecoli, bound, uniloc, modelmatrix);
    }
}

// Builds a drawer for this single phage, repeating the look-ups on each call.
void drawPhage(float *cameramatrix, float posx, float posy, float posz, float rotx, float roty, float rotz)
{
    PhageDrawer{cameramatrix}({{posx, posy, posz}, {rotx, roty, rotz}});
}

static void drawLonePhage(float *cameramatrix)
{
    drawPhage(cameramatrix, kLonePhagePosition[0], kLonePhagePosition[1], kLonePhagePosition[2], kLonePhageRotation[0],
              kLonePhageRotation[1], kLonePhageRotation[2]);
}

// --- scenes ----------------------------------------------------------------------

void came_from_microscope(double time)
{
    float cameramatrix[16], tubematrix[16], origin[16];
    lookAt(cameramatrix, cameFromMicroscopeCamera(time));
    drawColi(cameramatrix);
    // The tube is modelled in field coordinates: its model matrix is the camera.
    translate(origin, 0, 0, 0);
    // A translation by zero is the identity, so the product is the camera matrix itself.
    matrixMultiply4x4(origin, cameramatrix, tubematrix);
    // drawMesh3D is given no matrix, so the uniform has to be set beforehand, with the program
    // drawColi left current.
    glUniformMatrix4fv(glGetUniformLocation(dnatwist_shader, "modelmatrix"), 1, GL_FALSE, tubematrix);
    drawMesh3D(tube);
    drawLonePhage(cameramatrix);
}

void flying_phage_0(double time)
{
    float cameramatrix[16];
    lookAt(cameramatrix, flyingPhage0Camera(time));
    drawColi(cameramatrix);
    drawLonePhage(cameramatrix);
}

void flying_phage_1(double time)
{
    float cameramatrix[16];
    lookAt(cameramatrix, flyingPhage1Camera(time));
    drawColi(cameramatrix);
    PhageDrawer{cameramatrix}(flyingPhage1Phage(time));
}

void flying_phage_2(double time)
{
    float cameramatrix[16];
    lookAt(cameramatrix, flyingPhage2Camera(time));
    drawColi(cameramatrix);
    PhageDrawer{cameramatrix}(flyingPhage2Phage(time));
}

namespace {
// Kept across frames: the eye holds its random place for two seconds.
JumpCamera lots_of_phage_camera = kJumpCameraStart;
}  // namespace

// Restores shakeit along with the eye, so a replay does not inherit the flag from the previous
// run.
void resetLotsOfPhage()
{
    lots_of_phage_camera = kJumpCameraStart;
}

// Steps the camera without drawing. lots_of_phage calls it too; a second call in the same second
// changes nothing. Each jump takes two numbers from the drand48 sequence that randomSpeed also
// uses.
void advanceLotsOfPhage(double time)
{
    jumpCameraStep(&lots_of_phage_camera, time, drand48);
}

void lots_of_phage(double time)
{
    float cameramatrix[16];
    advanceLotsOfPhage(time);
    lookAt(cameramatrix, lotsOfPhageCamera(lots_of_phage_camera));
    drawColi(cameramatrix);
    // One drawer serves the whole loop, so the bound and location are looked up once.
    const PhageDrawer draw{cameramatrix};
    for (int i = 0; i < kPhagePathCount; i++)
        draw(straightPathPhage(&phagescene[6 * i], time));
}

void lissajou_phage(double time)
{
    float cameramatrix[16];
    lookAt(cameramatrix, lissajouCamera(time));
    drawColi(cameramatrix);
    forEachLissajouPhage(time, PhageDrawer{cameramatrix});
}

void torusknot_phage(double time)
{
    float cameramatrix[16];
    lookAt(cameramatrix, torusknotCamera(time));
    drawColi(cameramatrix);
    forEachTorusknotPhage(time, PhageDrawer{cameramatrix});
}

// phagecube needs its speeds beforehand: randomSpeed first, then generateFractal, since
// randomSpeed overwrites every cell and would erase the still core.
void phagefield(double time)
{
    float cameramatrix[16];
    lookAt(cameramatrix, phagefieldCamera(time));
    drawColi(cameramatrix);
    forEachFieldPhage(time, phagecube, PhageDrawer{cameramatrix});
}
