// Act one's camera work as pure functions of the local scene time, so the
// shots can be checked without a window. Each shot returns the camera vectors
// (kitchen space, z up) and the modes the two drawing operations receive.
#pragma once

#include "matrix.h"

// Where the rat stands and how it is turned; drawRat and the rat close-up
// both use it.
constexpr float kRatPosition[3] = {-0.179941f, 2.483524f, -0.6337392f};
constexpr float kRatRotation[3] = {-0.033239f, -0.10220735f, -0.236697f};

// Rat mode meaning "the rat is not drawn in this shot".
constexpr int kNoRat = -1;

// A camera and the two modes.
struct KitchenShot : Camera {
    int kitchenmode;
    int ratmode;  // kNoRat when the shot leaves the rat out
};

// True while t lies strictly inside one of the n open intervals (lo, hi).
bool insideFlash(const double (*intervals)[2], int n, double t);

KitchenShot shotStage1(double t);
KitchenShot shotStage2(double t);
KitchenShot shotRatview(double t);
KitchenShot shotLampblink(double t);
KitchenShot shotLampblink2(double t);
KitchenShot shotFisheye(double t);
KitchenShot shotInGreen1(double t);
KitchenShot shotInGreen2(double t);
KitchenShot shotMicroscope(double t);

// The head turn of the rat close-up: angles about x and z in radians.
void ratHeadAngles(double t, float *rx, float *rz);
