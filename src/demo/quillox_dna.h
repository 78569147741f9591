// Act three, the numbers behind the pictures: the twist rates of the four DNA
// columns, the model matrix of one column segment, the turn of the molecule
// and the flight over it. Pure functions of time, inline so that tests can use
// them without a GL context; the scenes in quillox_dna.cpp call exactly these.
#pragma once
#include <cmath>

#include "matrix.h"

// One column of stacked segments: its twist (sin(a) * A degrees per segment,
// with a = rate * time) and where it stands. Seen from the origin along -z.
struct DnaColumn {
    double rate;     // a = rate * time
    double degrees;  // A, the largest twist per segment
    float x, z;
};

inline constexpr DnaColumn kDnaColumns[4] = {
    {1.0, 18.0, -10.0f, -127.0f},
    {0.8, 18.0, -15.0f, -80.0f},
    {1.2, 18.0, -30.0f, -107.0f},
    {0.5, 10.0, -35.0f, -97.0f},
};

inline constexpr int kDnaSegmentsPerColumn = 80;
// The column is centred on the horizon: segment k stands at y = k - 39.
inline constexpr float kDnaColumnBase = 39.0f;

// Twist of column c (0..3) at absolute time, in radians per segment.
inline float dnaTorsion(int c, double time)
{
    const DnaColumn &col = kDnaColumns[c];
    float a = (float)(col.rate * time);
    double s = sinf(a);
    return (float)(s * col.degrees * M_PI / 180.0);
}

// Model matrix of one segment: turned about its own y axis by offset*torsion,
// then moved to (x, offset - 39, z). No camera: the view is the default one.
inline void dnaSegmentMatrix(float offset, float torsion, float x, float z, float *modelmatrix)
{
    float locmatrix[16], rotmatrix[16];
    translate(locmatrix, x, offset - kDnaColumnBase, z);
    float angle = offset * torsion;
    rotate(rotmatrix, 0, angle, 0);
    matrixMultiply4x4(rotmatrix, locmatrix, modelmatrix);
}

// realdna: the camera below the molecule looking up along +y, z up.
inline constexpr float kDnaUp[3] = {0.0f, 0.0f, 1.0f};
inline constexpr Camera kRealdnaCamera{{0.0f, -120.0f, 0.0f}, {-1.19f, 60.39f, 16.26f}, {0.0f, 0.0f, 1.0f}};

// Model-view of the molecule: turned about the world z axis by time/2 radians,
// then seen through the camera.
inline void realdnaModelView(double time, float *modelmatrix)
{
    float cameramatrix[16], rotmatrix[16];
    lookAt(cameramatrix, kRealdnaCamera);
    rotate(rotmatrix, 0, 0, (float)(time / 2));
    matrixMultiply4x4(rotmatrix, cameramatrix, modelmatrix);
}

// overthedna: 13 control points of a degree-12 curve; the eye rides the curve
// scaled by 1.7 about the origin and looks 0.1 ahead on the unscaled curve.
inline constexpr int kOverthednaDegree = 12;
inline constexpr double kOverthednaDuration = 55.095;
inline constexpr double kOverthednaEyeScale = 1.7;
// Three control points a row.
// clang-format off
inline constexpr float kOverthednaPoints[39] = {
    49.799f, 43.348f, 36.318f,  41.794f, 38.457f, 26.75f,   35.524f, 34.265f, 19.41f,
    21.382f, 25.264f, 3.961f,   5.725f,  26.115f, 3.699f,   -0.371f, 38.465f, 3.982f,
    -6.241f, 49.248f, 16.605f,  -7.804f, 56.12f,  10.255f,  -14.463f, 61.936f, 8.492f,
    -21.861f, 66.022f, 7.396f,  -27.253f, 71.338f, 12.759f, -35.686f, 75.703f, 20.118f,
    -23.32f, 78.554f, 27.965f,
};
// clang-format on

inline void overthednaCamera(double time, float *eye, float *target)
{
    float percent = (float)(time / kOverthednaDuration);
    float ahead = (float)((double)percent + 0.1);
    bezierPoint(kOverthednaPoints, kOverthednaDegree, percent, eye, kOverthednaEyeScale);
    bezierPoint(kOverthednaPoints, kOverthednaDegree, ahead, target);
}
