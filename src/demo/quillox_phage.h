// Act two, bacteria and phages: the GL-free part of the scenes. Cameras and
// phage placements are functions of the scene's local time (and, for the
// jumping camera, of its two statics and the random stream), so they can be
// checked without a window. The scenes in quillox_phage.cpp call exactly these.
//
// Coordinates are those of the bacteria field, z up. Positions and angles are
// floats; terms that mix the double time with constants are evaluated in
// double and rounded when stored.
#pragma once

#include "matrix.h"

// The field's bacteria (six numbers each in coliscene), the straight paths of
// lots_of_phage (six numbers each in phagescene) and the cells along each edge
// of the phage block.
constexpr int kBacteriaCount = 127;
constexpr int kPhagePathCount = 80;
constexpr int kBlockEdge = 9;

// One phage to draw: translation and the three angles of rotate().
struct PhagePlacement {
    float pos[3];
    float rot[3];
};

// The lone phage that hangs in the field until flying_phage_1 sends it off.
constexpr float kLonePhagePosition[3] = {1.3246f, 5.9736f, 2.6697f};
constexpr float kLonePhageRotation[3] = {1.5525f, 0.0f, 0.0f};

// The eye where the flight from the microscope ends and the next two shots stay.
constexpr float kPhageWatchEye[3] = {0.652f, -2.053491f, 1.649985f};

// Degree-5 path of came_from_microscope, six control points (x, y, z).
constexpr int kFromMicroscopeDegree = 5;
// One control point a row.
// clang-format off
constexpr float kFromMicroscopePath[18] = {
    0.673f, -13.799f, 6.055f,
    0.707f, -10.239f, 4.009f,
    0.71f,  -7.943f,  2.616f,
    0.665f, -6.492f,  1.808f,
    0.652f, -4.471f,  1.578f,
    0.652f, -2.053f,  1.65f,
};
// clang-format on
constexpr double kFromMicroscopeDuration = 3.544;

// Statics of lots_of_phage: the eye jumps once at the start of every even
// second and holds for two seconds.
struct JumpCamera {
    float eye[3];
    int shakeit;
};
constexpr JumpCamera kJumpCameraStart = {{8.4037f, 10.10545f, 8.81592f}, 0};

// Cameras, one per scene (t is the scene's local time).
Camera cameFromMicroscopeCamera(double t);
Camera flyingPhage0Camera(double t);
Camera flyingPhage1Camera(double t);
Camera flyingPhage2Camera(double t);
// Applies the jump rule to `cam` for time t, drawing x then y from `random`
// (drand48 in the scene) when a new even second begins.
void jumpCameraStep(JumpCamera *cam, double t, double (*random)());
Camera lotsOfPhageCamera(const JumpCamera &cam);
Camera lissajouCamera(double t);
Camera torusknotCamera(double t);
Camera phagefieldCamera(double t);

// The single phage of flying_phage_1 and flying_phage_2.
PhagePlacement flyingPhage1Phage(double t);
PhagePlacement flyingPhage2Phage(double t);

// Angle of a straight path as atan(num / den), the quotient taken in float.
// A zero denominator gives +-pi/2; 0/0 (a path that does not move in either
// axis) gives 0 rather than a not-a-number that would poison the model matrix.
float pathAngle(float num, float den);
// Phage on path `path` (start x, y, z, end x, y, z) of lots_of_phage at time t.
PhagePlacement straightPathPhage(const float *path, double t);

// Curves: the phases that decide how many phages are drawn. Each visitor gets
// every phage of the frame, in drawing order.
constexpr double kCurvePhaseStep = 0.0483321946706122;  // 2 pi / 130

template <class Visit>
void forEachLissajouPhage(double t, Visit visit);
template <class Visit>
void forEachTorusknotPhage(double t, Visit visit);
// The block: cell (i, j, k) moves with speed cube[i][j][k] after a two-second hold.
template <class Visit>
void forEachFieldPhage(double t, const float (*cube)[kBlockEdge][kBlockEdge][3], Visit visit);

// Implementation of the visitors (kept here so tests and the scene share them).
#include <cmath>

PhagePlacement lissajouPhage(float phase);
PhagePlacement torusknotPhage(float phase);
PhagePlacement fieldPhage(int i, int j, int k, const float *speed, double t);

template <class Visit>
void forEachLissajouPhage(double t, Visit visit)
{
    float phase = (float)(M_PI + t / 5);
    while (20 * M_PI + t / 5 > phase) {
        visit(lissajouPhage(phase));
        phase = (float)(phase + kCurvePhaseStep);
    }
}

template <class Visit>
void forEachTorusknotPhage(double t, Visit visit)
{
    float phase = (float)(t / 5);
    while (2 * M_PI + t / 5 > phase) {
        visit(torusknotPhage(phase));
        phase = (float)(phase + kCurvePhaseStep);
    }
}

template <class Visit>
void forEachFieldPhage(double t, const float (*cube)[kBlockEdge][kBlockEdge][3], Visit visit)
{
    for (int i = 0; i < kBlockEdge; i++)
        for (int j = 0; j < kBlockEdge; j++)
            for (int k = 0; k < kBlockEdge; k++)
                visit(fieldPhage(i, j, k, cube[i][j][k], t));
}
