// Camera work of the kitchen act: flash windows, modes, the glide heights and
// the end points of the moving shots, checked on the pure shot functions the
// scenes draw with.
#include <gtest/gtest.h>

#include <cmath>

#include "quillox_kitchen.h"

namespace {

using ShotFn = KitchenShot (*)(double);

// One sample of a shot: the function, the time it is called with and the two modes expected back.
// The name appears only in failure messages.
struct ModeCase {
    const char *name;
    ShotFn shot;
    double t;
    int kitchenmode;
    int ratmode;
};

// Bounds of the open flash intervals draw the normal look; inside, the flash.
const ModeCase kModeCases[] = {
    {"lampblink before", shotLampblink, 0.0, 0, kNoRat},
    {"lampblink lower bound", shotLampblink, 0.56, 0, kNoRat},
    {"lampblink inside", shotLampblink, 0.61, 2, kNoRat},
    {"lampblink upper bound", shotLampblink, 0.66, 0, kNoRat},
    {"lampblink second", shotLampblink, 1.7, 2, kNoRat},
    {"lampblink last", shotLampblink, 3.24, 2, kNoRat},
    {"lampblink after last", shotLampblink, 3.29, 0, kNoRat},
    {"lampblink between", shotLampblink, 2.0, 0, kNoRat},
    {"lampblink2 inside", shotLampblink2, 0.4, 2, 1},
    {"lampblink2 lower bound", shotLampblink2, 0.355, 0, 0},
    {"lampblink2 upper bound", shotLampblink2, 0.455, 0, 0},
    {"lampblink2 third", shotLampblink2, 2.3, 2, 1},
    {"lampblink2 last", shotLampblink2, 3.2, 2, 1},
    {"lampblink2 late", shotLampblink2, 6.0, 0, 0},
    {"stage1", shotStage1, 3.0, 0, 0},
    {"stage2", shotStage2, 3.0, 0, 0},
    {"ratview", shotRatview, 3.0, 0, 0},
    {"fisheye", shotFisheye, 3.0, 1, kNoRat},
    {"green1", shotInGreen1, 3.0, 2, 1},
    {"green2", shotInGreen2, 3.0, 2, 1},
    {"microscope", shotMicroscope, 1.0, 0, kNoRat},
};

TEST(KitchenShots, ModesAndRatPerShot)
{
    for (const ModeCase &c : kModeCases) {
        KitchenShot s = c.shot(c.t);
        EXPECT_EQ(s.kitchenmode, c.kitchenmode) << c.name << " at " << c.t;
        EXPECT_EQ(s.ratmode, c.ratmode) << c.name << " at " << c.t;
    }
}

TEST(KitchenShots, EveryShotKeepsZUp)
{
    // The list is kept by hand, so a new shot is covered only once it is added here.
    const ShotFn shots[] = {shotStage1,  shotStage2,   shotRatview,  shotLampblink, shotLampblink2,
                            shotFisheye, shotInGreen1, shotInGreen2, shotMicroscope};
    for (ShotFn f : shots) {
        for (double t : {0.0, 2.5, 9.0}) {
            KitchenShot s = f(t);
            EXPECT_EQ(s.up[0], 0.0f);
            EXPECT_EQ(s.up[1], 0.0f);
            EXPECT_EQ(s.up[2], 1.0f);
        }
    }
}

TEST(KitchenShots, Stage1StartsAtOriginAndClimbsAlongY)
{
    KitchenShot s = shotStage1(0);
    EXPECT_EQ(s.target[0], 0.0f);
    EXPECT_EQ(s.target[1], 0.0f);
    EXPECT_EQ(s.target[2], 0.0f);
    EXPECT_FLOAT_EQ(s.eye[0], 1.21821f);
    s = shotStage1(6.927);
    // ln(6.927 + 1) / 2 is about 1.0351, within the tolerance of the rounded value.
    EXPECT_NEAR(s.target[1], 1.0352, 1e-3);
    EXPECT_EQ(s.target[0], 0.0f);
}

TEST(KitchenShots, Stage2AndLampblink2TargetsMove)
{
    EXPECT_FLOAT_EQ(shotStage2(0).target[1], 0.891f);
    // The logarithm is taken of t + 1, so it is 0 at the start and the target begins at 0.891. At
    // 6.834 it has climbed by ln(7.834) / 2, about 1.029, to 1.920.
    EXPECT_NEAR(shotStage2(6.834).target[1], 0.891 + std::log(7.834) / 2, 1e-5);
    EXPECT_FLOAT_EQ(shotLampblink2(0).target[1], 2.13949f);
    // This target falls evenly by half a unit per second: 2.13949 - 3.5985 = -1.45901.
    EXPECT_NEAR(shotLampblink2(7.197).target[1], 2.13949 - 7.197 / 2, 1e-5);
}

TEST(KitchenShots, RatviewAimsAtTheRat)
{
    KitchenShot s = shotRatview(5);
    for (int j = 0; j < 3; j++)
        EXPECT_EQ(s.target[j], kRatPosition[j]);
}

TEST(KitchenShots, FisheyeGlidesAtConstantHeight)
{
    // The times reach before the start and past 8.94. The heights are compared exactly, so they
    // must be constants and not the result of an interpolation.
    for (double t : {-1.0, 0.0, 1.3, 3.47, 6.94, 8.94, 20.0}) {
        KitchenShot s = shotFisheye(t);
        EXPECT_EQ(s.eye[2], -1.35f) << "t = " << t;
        EXPECT_EQ(s.target[2], -1.1f);
    }
    KitchenShot start = shotFisheye(0);
    EXPECT_FLOAT_EQ(start.eye[0], 1.0097f);
    EXPECT_FLOAT_EQ(start.eye[1], -1.6825f);
    // Not clamped: at t = 8.94 it would reach the target in x and y.
    KitchenShot whole = shotFisheye(8.94);
    EXPECT_NEAR(whole.eye[0], -0.179, 1e-5);
    EXPECT_NEAR(whole.eye[1], 2.393, 1e-5);
    KitchenShot end = shotFisheye(6.94);
    // At 6.94 the eye has covered 6.94 / 8.94, about 0.776, of the way, which puts y near 1.481.
    EXPECT_NEAR(end.eye[1], -1.6825 + (2.393 + 1.6825) * 6.94 / 8.94, 1e-5);
}

TEST(KitchenShots, GreenShotsEndPoints)
{
    // The first shot moves only in y, by 1.103 over 9.948 seconds: at 6.828 it has done about
    // 0.686 of that and stands near 1.834. The second starts at the y the first is heading for,
    // but lower, and at 9.948 arrives where the first began.
    struct {
        ShotFn f;
        double t;
        float x, y, z;
    } cases[] = {
        {shotInGreen1, 0.0, 0.403f, 1.077f, 0.526f},
        {shotInGreen1, 6.828, 0.403f, float(1.077 + 1.103 * (6.828 / 9.948)), 0.526f},
        {shotInGreen2, 0.0, 0.403f, 2.18f, -0.32f},
        {shotInGreen2, 9.948, 0.403f, 1.077f, 0.526f},
    };
    for (const auto &c : cases) {
        KitchenShot s = c.f(c.t);
        EXPECT_NEAR(s.eye[0], c.x, 1e-6) << c.t;
        EXPECT_NEAR(s.eye[1], c.y, 1e-6) << c.t;
        EXPECT_NEAR(s.eye[2], c.z, 1e-6) << c.t;
    }
    // The target is sampled in mid-flight. Its y and z equal those of the eye at t = 0, so the
    // shot begins by looking level along negative x.
    KitchenShot g2 = shotInGreen2(4);
    EXPECT_FLOAT_EQ(g2.target[0], -0.694f);
    EXPECT_FLOAT_EQ(g2.target[1], 2.18f);
    EXPECT_FLOAT_EQ(g2.target[2], -0.32f);
}

// The curve point by de Casteljau's construction, independent of the
// Bernstein sums the scene uses.
void casteljau(double u, double out[3])
{
    double p[5][3] = {{1.037, 1.678, -0.699},
                      {0.456, 1.678, -0.694},
                      {0.213, 1.664, -0.267},
                      {-0.24, 1.662, 0.097},
                      {-0.707, 1.652, -0.35}};
    // Each round blends neighbouring points and leaves one fewer, until p[0] is the curve point.
    // Working in place needs i to ascend, because p[i + 1] must still hold the previous round's
    // value. A u above 1 extends the curve beyond its last point.
    for (int r = 4; r > 0; r--)
        for (int i = 0; i < r; i++)
            for (int j = 0; j < 3; j++)
                p[i][j] = (1 - u) * p[i][j] + u * p[i + 1][j];
    for (int j = 0; j < 3; j++)
        out[j] = p[0][j];
}

TEST(KitchenShots, MicroscopeFlightEndsInTheEyepiece)
{
    const float last[3] = {-0.707f, 1.652f, -0.35f};
    // The flight lasts 3.461 seconds, and from then on the eye must rest exactly on the last
    // control point, however late the time.
    for (double t : {3.461, 3.5, 10.0}) {
        KitchenShot s = shotMicroscope(t);
        double ahead[3];
        // The target runs 0.1 ahead of the eye in the curve parameter, so at the end, with the eye
        // at 1, it lies at 1.1, past the end of the curve.
        casteljau(1.1, ahead);
        for (int j = 0; j < 3; j++) {
            EXPECT_EQ(s.eye[j], last[j]) << "t = " << t;
            EXPECT_NEAR(s.target[j], ahead[j], 1e-5);
        }
        // Looking down the eyepiece: along about (-1, 0, -1).
        double d[3] = {s.target[0] - s.eye[0], s.target[1] - s.eye[1], s.target[2] - s.eye[2]};
        EXPECT_LT(d[0], 0);
        EXPECT_LT(d[2], 0);
        // The sideways part must stay below a tenth of the x part.
        EXPECT_LT(std::fabs(d[1]), 0.1 * std::fabs(d[0]));
    }
    KitchenShot start = shotMicroscope(0);
    double ahead[3];
    casteljau(0.1, ahead);
    EXPECT_FLOAT_EQ(start.eye[0], 1.037f);
    EXPECT_FLOAT_EQ(start.eye[1], 1.678f);
    EXPECT_FLOAT_EQ(start.eye[2], -0.699f);
    for (int j = 0; j < 3; j++)
        EXPECT_NEAR(start.target[j], ahead[j], 1e-5);
    // Half the flight time must give the curve parameter 0.5, so the parameter grows evenly with
    // time.
    KitchenShot mid = shotMicroscope(3.461 / 2);
    double m[3];
    casteljau(0.5, m);
    for (int j = 0; j < 3; j++)
        EXPECT_NEAR(mid.eye[j], m[j], 1e-5);
}

TEST(KitchenShots, HeadTurnStaysSmall)
{
    float rx, rz;
    ratHeadAngles(0, &rx, &rz);
    EXPECT_EQ(rx, 0.0f);
    EXPECT_EQ(rz, 0.0f);
    ratHeadAngles(M_PI / 2, &rx, &rz);
    // The expected values nest one sine in another. At this time the inner sine is 1 for rx,
    // leaving sin(3.14) / 23, about 0.00007; for rz it is practically 0, and so is the angle.
    EXPECT_NEAR(rx, std::sin(3.14) / 23, 1e-7);
    EXPECT_NEAR(rz, std::sin(3.14 * std::sin(M_PI)) / 23, 1e-7);
    // An outer sine never exceeds 1, so 1 / 23, about 0.043, bounds both angles. The sweep checks
    // this every 0.05 seconds.
    for (double t = 0; t < 14; t += 0.05) {
        ratHeadAngles(t, &rx, &rz);
        EXPECT_LE(std::fabs(rx), 1.0f / 23);
        EXPECT_LE(std::fabs(rz), 1.0f / 23);
    }
}

}  // namespace
