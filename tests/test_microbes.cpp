// Act two: the cameras and phage placements the bacteria and phage scenes draw
// with, and the generated microbe assets in the stage's data/ directory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "matrix.h"
#include "mesh3d.h"
#include "quillox.h"
#include "quillox_kitchen.h"
#include "quillox_phage.h"

namespace {

float dist(const float *a, const float *b)
{
    float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// --- cameras -------------------------------------------------------------------

TEST(MicrobeCameras, MicroscopeFlightStartsOnFirstPointAndLooksAhead)
{
    Camera c = cameFromMicroscopeCamera(0.0);
    EXPECT_EQ(c.eye[0], 0.673f);
    EXPECT_EQ(c.eye[1], -13.799f);
    EXPECT_EQ(c.eye[2], 6.055f);
    // The target is the curve point at 0.1 (Bernstein sums worked out by hand).
    EXPECT_NEAR(c.target[0], 0.68678, 1e-4);
    EXPECT_NEAR(c.target[1], -12.14074, 1e-4);
    EXPECT_NEAR(c.target[2], 5.09665, 1e-4);
    EXPECT_EQ(c.up[2], 1.0f);

    // At the end of the window the eye is on the last point, next to the
    // fixed eye of the two following shots.
    Camera e = cameFromMicroscopeCamera(3.544);
    EXPECT_NEAR(e.eye[0], 0.652f, 1e-5);
    EXPECT_NEAR(e.eye[1], -2.053f, 1e-5);
    EXPECT_NEAR(e.eye[2], 1.65f, 1e-5);
    EXPECT_LT(dist(e.eye, kPhageWatchEye), 1e-3f);
}

TEST(MicrobeCameras, BothMicroscopeFlightsArePinnedToTheBit)
{
    // Eye and target as the hand-written Bernstein loops produced them: the
    // kitchen's flight into the eyepiece (1) and the flight out of the tube (2).
    const struct {
        int flight;
        double t;
        float eye[3], target[3];
    } kCases[] = {
        {1, 0.0, {0x1.0978d4p+0, 0x1.ad9168p+0, -0x1.65e354p-1}, {0x1.a5411ap-1, 0x1.ad60ep+0, -0x1.58e82ap-1}},
        {1, 0.37, {0x1.9e48aap-1, 0x1.ad5a6ep+0, -0x1.573556p-1}, {0x1.3ff536p-1, 0x1.acdc96p+0, -0x1.3550ecp-1}},
        {1, 1.2345, {0x1.83ba4cp-2, 0x1.abd986p+0, -0x1.d91c7ep-2}, {0x1.c711a2p-3, 0x1.ab1b4ep+0, -0x1.6e98ap-2}},
        {1, 2.9, {-0x1.a3110cp-2, 0x1.a853fap+0, -0x1.675b6p-3}, {-0x1.2edacap-1, 0x1.a78152p+0, -0x1.07324cp-2}},
        {1, 3.461, {-0x1.69fbe8p-1, 0x1.a6e978p+0, -0x1.666666p-2}, {-0x1.c99dcp-1, 0x1.a5be52p+0, -0x1.293476p-1}},
        {2, 0.0, {0x1.589374p-1, -0x1.b99168p+3, 0x1.83851ep+2}, {0x1.5fa12ap-1, -0x1.8480eep+3, 0x1.462f76p+2}},
        {2, 0.41, {0x1.606dccp-1, -0x1.7cd9d4p+3, 0x1.3d4e32p+2}, {0x1.639536p-1, -0x1.4fe09p+3, 0x1.0957a8p+2}},
        {2, 1.777, {0x1.5ddb8cp-1, -0x1.d29a48p+2, 0x1.3ec522p+1}, {0x1.592be8p-1, -0x1.9396c6p+2, 0x1.10b2b6p+1}},
        {2, 3.2, {0x1.4e84bap-1, -0x1.981784p+1, 0x1.a55adap+0}, {0x1.4dd318p-1, -0x1.023d02p+1, 0x1.a6ad56p+0}},
        {2, 3.544, {0x1.4dd2f2p-1, -0x1.06c8b4p+1, 0x1.a66666p+0}, {0x1.4e5dbp-1, -0x1.9d1b5ep-1, 0x1.b69afap+0}},
    };
    for (const auto &c : kCases) {
        Camera cam = c.flight == 1 ? Camera(shotMicroscope(c.t)) : cameFromMicroscopeCamera(c.t);
        for (int j = 0; j < 3; j++) {
            EXPECT_EQ(cam.eye[j], c.eye[j]) << "flight " << c.flight << " t = " << c.t << " j = " << j;
            EXPECT_EQ(cam.target[j], c.target[j]) << "flight " << c.flight << " t = " << c.t << " j = " << j;
        }
    }
}

TEST(MicrobeCameras, FromAboveLooksStraightDownAtStart)
{
    Camera c = flyingPhage2Camera(0.0);
    const float eye[3] = {0.581f, 4.1344f, 7.1969f}, target[3] = {0.581f, 4.1344f, 2.8517f};
    for (int j = 0; j < 3; j++) {
        EXPECT_EQ(c.eye[j], eye[j]);
        EXPECT_EQ(c.target[j], target[j]);
    }
    EXPECT_EQ(c.up[0], 1.0f);
    EXPECT_EQ(c.up[1], 0.0f);
    EXPECT_EQ(c.up[2], 0.0f);
    // The camera's backward axis (third row of the view) is +z: it looks down.
    float m[16];
    lookAt(m, c.eye, c.target, c.up);
    EXPECT_NEAR(m[2], 0.0f, 1e-6);
    EXPECT_NEAR(m[6], 0.0f, 1e-6);
    EXPECT_NEAR(m[10], 1.0f, 1e-6);
    // Screen up is field +x.
    EXPECT_NEAR(m[1], 1.0f, 1e-6);

    // The phage overtakes the camera and crosses the centre at about 1.23 s.
    double cross = (5.3655 - 4.1344) / (3.585 - 2.585);
    EXPECT_NEAR(flyingPhage2Phage(cross).pos[1], flyingPhage2Camera(cross).target[1], 1e-5);
    EXPECT_GT(flyingPhage2Phage(cross - 0.1).pos[1], flyingPhage2Camera(cross - 0.1).target[1]);
    EXPECT_LT(flyingPhage2Phage(cross + 0.1).pos[1], flyingPhage2Camera(cross + 0.1).target[1]);
}

TEST(MicrobeCameras, TheLonePhageIsWatchedThenFollowed)
{
    // flying_phage_0 turns from its start target towards the lone phage.
    Camera start = flyingPhage0Camera(0.0);
    EXPECT_EQ(start.target[1], -0.80737f);
    Camera turned = flyingPhage0Camera(0.477);
    for (int j = 0; j < 3; j++) {
        EXPECT_EQ(turned.eye[j], kPhageWatchEye[j]);
        EXPECT_NEAR(turned.target[j], kLonePhagePosition[j], 1e-5);
    }
    // flying_phage_1 starts where the lone phage hangs and keeps it centred.
    PhagePlacement p0 = flyingPhage1Phage(0.0);
    for (int j = 0; j < 3; j++) {
        EXPECT_EQ(p0.pos[j], kLonePhagePosition[j]);
        EXPECT_EQ(p0.rot[j], kLonePhageRotation[j]);
    }
    PhagePlacement p = flyingPhage1Phage(2.0);
    Camera c = flyingPhage1Camera(2.0);
    EXPECT_NEAR(p.pos[1], 5.9736 - 7.17, 1e-5);
    EXPECT_NEAR(p.rot[1], 0.2, 1e-7);
    for (int j = 0; j < 3; j++)
        EXPECT_EQ(c.target[j], p.pos[j]);
}

// --- the jumping camera ------------------------------------------------------------

std::vector<double> gDraws;
size_t gNext;
double scriptedRandom()
{
    return gDraws.at(gNext++);
}

TEST(MicrobeJumpCamera, JumpsOnlyAtTheFirstFrameOfEvenSeconds)
{
    gDraws = {0.5, 0.25, 0.0, 0.9, 0.75, 0.1};
    gNext = 0;
    JumpCamera cam = kJumpCameraStart;
    struct Frame {
        double t;
        float x, y;    // eye expected after the frame
        size_t draws;  // random numbers used so far
    };
    const Frame frames[] = {
        {0.00, 5.0f, 5.5f, 2},                         // first frame of second 0: x = 2 + 6 r, y = 4 + 6 r
        {0.90, 5.0f, 5.5f, 2},                         // same even second: held
        {1.00, 5.0f, 5.5f, 2},                         // odd second: held, rule re-armed
        {1.99, 5.0f, 5.5f, 2}, {2.00, 2.0f, 9.4f, 4},  // second 2: new place
        {2.50, 2.0f, 9.4f, 4}, {3.20, 2.0f, 9.4f, 4}, {4.10, 6.5f, 4.6f, 6},  // second 4
    };
    for (const Frame &f : frames) {
        jumpCameraStep(&cam, f.t, scriptedRandom);
        SCOPED_TRACE(f.t);
        EXPECT_FLOAT_EQ(cam.eye[0], f.x);
        EXPECT_FLOAT_EQ(cam.eye[1], f.y);
        EXPECT_EQ(cam.eye[2], 8.81592f);
        EXPECT_EQ(gNext, f.draws);
    }
    Camera c = lotsOfPhageCamera(cam);
    EXPECT_EQ(c.eye[0], cam.eye[0]);
    EXPECT_EQ(c.target[2], -0.53f);
}

TEST(MicrobeJumpCamera, InitialEyeIsUsedUntilTheFirstEvenSecondFrame)
{
    gDraws = {0.0, 0.0};
    gNext = 0;
    JumpCamera cam = kJumpCameraStart;
    // A first frame in an odd second (the scene entered late) keeps the static eye.
    jumpCameraStep(&cam, 1.5, scriptedRandom);
    EXPECT_EQ(cam.eye[0], 8.4037f);
    EXPECT_EQ(cam.eye[1], 10.10545f);
    EXPECT_EQ(gNext, 0u);
}

// --- straight paths --------------------------------------------------------------

TEST(MicrobePaths, AnglesOfStraightPaths)
{
    const double pi2 = M_PI / 2;
    struct Case {
        float num, den;
        double angle;
    };
    const Case cases[] = {
        {1, 1, M_PI / 4}, {-2, 2, -M_PI / 4}, {0, 3, 0},
        {1, 0, pi2},      {-1, 0, -pi2},  // zero denominator: infinite quotient
        {0, 0, 0},                        // no movement in either axis: no angle
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.num) + "/" + std::to_string(c.den));
        EXPECT_NEAR(pathAngle(c.num, c.den), c.angle, 1e-6);
    }
}

TEST(MicrobePaths, PhagesTravelFromStartToEnd)
{
    const float path[6] = {-4.0f, 0.5f, 2.0f, 1.0f, 6.5f, 2.0f};  // level: dz = 0
    PhagePlacement s = straightPathPhage(path, 0.0);
    PhagePlacement h = straightPathPhage(path, 5.0);
    for (int j = 0; j < 3; j++) {
        EXPECT_EQ(s.pos[j], path[j]);
        EXPECT_NEAR(h.pos[j], 0.5f * (path[j] + path[3 + j]), 1e-5);
    }
    EXPECT_NEAR(s.rot[0], M_PI / 2, 1e-6);              // atan(6 / 0)
    EXPECT_NEAR(s.rot[1], 0.0, 1e-6);                   // atan(0 / 5)
    EXPECT_NEAR(s.rot[2], std::atan(6.0 / 5.0), 1e-6);  // atan(dy / dx)
    for (float r : s.rot)
        EXPECT_FALSE(std::isnan(r));
    // A phage whose start and end coincide stays put, unrotated.
    const float still[6] = {1, 2, 3, 1, 2, 3};
    PhagePlacement n = straightPathPhage(still, 9.0);
    for (int j = 0; j < 3; j++) {
        EXPECT_EQ(n.pos[j], still[j]);
        EXPECT_EQ(n.rot[j], 0.0f);
    }
}

// --- phage counts of the curve shots --------------------------------------------

TEST(MicrobeCurves, EveryFrameDrawsAllPhagesOfTheCurve)
{
    // Sample the whole window of each shot more finely than any frame rate.
    for (double t = 0; t <= 7.107; t += 1.0 / 480) {
        int n = 0;
        float maxdist = 0;
        forEachLissajouPhage(t, [&](const PhagePlacement &p) {
            const float c[3] = {2.94f, -4.57f, 2.4f};
            maxdist = std::fmax(maxdist, dist(p.pos, c));
            n++;
        });
        ASSERT_EQ(n, 1235) << "lissajou_phage at t = " << t;
        ASSERT_LE(maxdist, std::sqrt(1.5f * 1.5f * 2 + 1.2f * 1.2f) + 1e-4f);
    }
    for (double t = 0; t <= 13.875; t += 1.0 / 480) {
        int n = 0;
        forEachTorusknotPhage(t, [&](const PhagePlacement &) { n++; });
        ASSERT_EQ(n, 130) << "torusknot_phage at t = " << t;
    }
}

TEST(MicrobeCurves, CurvePointsFollowTheFormulas)
{
    // The first phage of each frame sits at the start phase of the window.
    std::vector<PhagePlacement> lis, knot;
    forEachLissajouPhage(0.0, [&](const PhagePlacement &p) { lis.push_back(p); });
    forEachTorusknotPhage(0.0, [&](const PhagePlacement &p) { knot.push_back(p); });
    float phase = (float)M_PI;
    EXPECT_NEAR(lis[0].pos[0], 2.94 + 1.5 * std::sin(phase / 0.2), 1e-5);
    EXPECT_NEAR(lis[0].pos[1], -4.57 + 1.5 * std::sin(phase / 0.3), 1e-5);
    EXPECT_NEAR(lis[0].pos[2], 2.4 + 1.2 * std::sin(phase / 0.4), 1e-5);
    // Torus knot at phase 0: r = 3, on the +x side of the centre.
    EXPECT_NEAR(knot[0].pos[0], -7.9574 + 3, 1e-5);
    EXPECT_NEAR(knot[0].pos[1], 3.2198, 1e-5);
    EXPECT_NEAR(knot[0].pos[2], 2.4, 1e-5);
    for (const PhagePlacement &p : knot)
        for (float r : p.rot)
            EXPECT_EQ(r, 0.0f);
}

// --- the block -------------------------------------------------------------------

class MicrobeBlock : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        randomSpeed();
        generateFractal(0, 0, 0, 9);
    }
    static std::vector<PhagePlacement> frame(double t)
    {
        std::vector<PhagePlacement> v;
        forEachFieldPhage(t, phagecube, [&](const PhagePlacement &p) { v.push_back(p); });
        return v;
    }
    static bool isGridPlace(const PhagePlacement &p, int i, int j, int k)
    {
        return std::fabs(p.pos[0] - (0.1f * i - 8.629f)) < 1e-5f && std::fabs(p.pos[1] - (0.1f * j - 1.837f)) < 1e-5f &&
               std::fabs(p.pos[2] - (0.2f * k + 2.134f)) < 1e-5f && p.rot[0] == 0 && p.rot[1] == 0 && p.rot[2] == 0;
    }
};

TEST_F(MicrobeBlock, StandsAsAGridDuringTheHold)
{
    for (double t : {0.0, 1.5, 1.999}) {
        std::vector<PhagePlacement> v = frame(t);
        ASSERT_EQ(v.size(), 729u);
        int n = 0;
        for (int i = 0; i < 9; i++)
            for (int j = 0; j < 9; j++)
                for (int k = 0; k < 9; k++)
                    EXPECT_TRUE(isGridPlace(v[n++], i, j, k)) << i << j << k << " at t = " << t;
    }
    // The camera has already moved along its circle.
    EXPECT_NE(phagefieldCamera(1.5).eye[0], phagefieldCamera(0).eye[0]);
    EXPECT_NEAR(phagefieldCamera(0).eye[0], -7.319 + 4.26, 1e-5);
}

TEST_F(MicrobeBlock, BurstsExceptTheFractalCore)
{
    const double t = 9.0;
    std::vector<PhagePlacement> v = frame(t);
    ASSERT_EQ(v.size(), 729u);
    int still = 0, n = 0;
    for (int i = 0; i < 9; i++)
        for (int j = 0; j < 9; j++)
            for (int k = 0; k < 9; k++, n++) {
                const float *s = phagecube[i][j][k];
                bool zero = s[0] == 0 && s[1] == 0 && s[2] == 0;
                if (zero) {
                    EXPECT_TRUE(isGridPlace(v[n], i, j, k));
                    still++;
                } else {
                    EXPECT_NEAR(v[n].pos[0], 0.1 * i - 8.629 + s[0] * (t - 2), 1e-4);
                    EXPECT_NEAR(v[n].pos[2], 0.2 * k + 2.134 + s[2] * (t - 2), 1e-4);
                    EXPECT_NEAR(v[n].rot[1], s[1] * (t - 2), 1e-5);
                }
            }
    EXPECT_EQ(still, 49);
    // The centre cell never moves.
    for (double tt : {0.0, 3.0, 13.675}) {
        PhagePlacement c = frame(tt)[(4 * 9 + 4) * 9 + 4];
        EXPECT_NEAR(c.pos[0], -8.229f, 1e-5);
        EXPECT_NEAR(c.pos[1], -1.437f, 1e-5);
        EXPECT_NEAR(c.pos[2], 2.934f, 1e-5);
    }
}

// --- generated assets ----------------------------------------------------------------

std::string stage(const char *file)
{
    return std::string(MICROBES_STAGE) + "/" + file;
}

struct MeshBounds {
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    float nmin = 1e9f, nmax = 0;  // lengths of the normals faces use
    unsigned triangles = 0;
};

MeshBounds measure(const char *file)
{
    MeshBounds b;
    Mesh3D *m = parseOBJ(stage(file).c_str());
    if (!m) {
        ADD_FAILURE() << file << " was refused";
        return b;
    }
    for (unsigned i = 0; i < m->vcount; i += 3) {
        const float *v = &m->vertices[i];
        for (int j = 0; j < 3; j++) {
            b.lo[j] = std::fmin(b.lo[j], v[j]);
            b.hi[j] = std::fmax(b.hi[j], v[j]);
        }
    }
    for (unsigned i = 0; i < m->icount; i++) {
        const float *n = &m->normals[3 * m->indices[i]];
        float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        b.nmin = std::fmin(b.nmin, len);
        b.nmax = std::fmax(b.nmax, len);
    }
    b.triangles = m->icount / 3;
    free(m->vertices);
    free(m->normals);
    free(m->colors);
    free(m->texcoords);
    free(m->indices);
    free(m);
    return b;
}

TEST(MicrobeAssets, MeshesKeepTheirBudgetsAndSizes)
{
    MeshBounds ph = measure("data/bacteriophage.obj");
    MeshBounds co = measure("data/coli2.obj");
    MeshBounds tu = measure("data/tube.obj");
    EXPECT_GT(ph.triangles, 100u);
    EXPECT_LT(ph.triangles, 400u);
    EXPECT_GT(co.triangles, 300u);
    EXPECT_LT(co.triangles, 1500u);
    EXPECT_GT(tu.triangles, 500u);
    EXPECT_LT(tu.triangles, 5000u);
    // A phage fits its cell of the block: 0.09 x 0.09 x 0.19 around its origin.
    const float half[3] = {0.045f, 0.045f, 0.095f};
    for (int j = 0; j < 3; j++) {
        EXPECT_GE(ph.lo[j], -half[j]) << "axis " << j;
        EXPECT_LE(ph.hi[j], half[j]) << "axis " << j;
    }
    EXPECT_GT(ph.hi[2] - ph.lo[2], 0.15f);  // it fills the cell's height
    // Bacteria are rods of 1 to 2 units (flagella included) along x.
    float len = co.hi[0] - co.lo[0];
    EXPECT_GT(len, 1.0f);
    EXPECT_LT(len, 2.0f);
    EXPECT_LT(co.hi[1] - co.lo[1], 0.7f);
    // The shader tells the kinds apart by the length of the normals: 0.2 for
    // phages, 0.5 for bacteria, unit for the rest (the tube among them).
    EXPECT_NEAR(ph.nmin, 0.2f, 1e-3);
    EXPECT_NEAR(ph.nmax, 0.2f, 1e-3);
    EXPECT_NEAR(co.nmin, 0.5f, 1e-3);
    EXPECT_NEAR(co.nmax, 0.5f, 1e-3);
    EXPECT_NEAR(tu.nmin, 1.0f, 1e-3);
    EXPECT_NEAR(tu.nmax, 1.0f, 1e-3);
}

TEST(MicrobeAssets, TubeHoldsTheFirstFramesOfTheFlight)
{
    MeshBounds tu = measure("data/tube.obj");
    auto inside = [&](const float *p) {
        for (int j = 0; j < 3; j++)
            if (p[j] < tu.lo[j] || p[j] > tu.hi[j])
                return false;
        return true;
    };
    EXPECT_TRUE(inside(cameFromMicroscopeCamera(0.0).eye));
    EXPECT_TRUE(inside(cameFromMicroscopeCamera(0.2).eye));
    EXPECT_FALSE(inside(cameFromMicroscopeCamera(1.5).eye));
    EXPECT_FALSE(inside(cameFromMicroscopeCamera(3.544).eye));
}

std::vector<std::vector<float>> readBacteria()
{
    std::ifstream in(stage("data/coliscene.txt"));
    std::vector<std::vector<float>> rows;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<float> row(6);
        if (std::sscanf(line.c_str(), "%f %f %f %f %f %f", &row[0], &row[1], &row[2], &row[3], &row[4], &row[5]) == 6)
            rows.push_back(row);
    }
    return rows;
}

TEST(MicrobeAssets, BacteriaKeepCamerasAndPhagesFree)
{
    std::vector<std::vector<float>> rows = readBacteria();
    ASSERT_EQ(rows.size(), 127u);

    // Every eye of every shot, sampled over its window.
    std::vector<std::pair<std::string, Camera>> eyes;
    auto sample = [&](const char *name, Camera (*cam)(double), double len) {
        for (double t = 0; t <= len; t += len / 40)
            eyes.push_back({name, cam(t)});
    };
    sample("came_from_microscope", cameFromMicroscopeCamera, 3.544);
    sample("flying_phage_0", flyingPhage0Camera, 0.467);
    sample("flying_phage_1", flyingPhage1Camera, 3.142);
    sample("flying_phage_2", flyingPhage2Camera, 3.457);
    sample("lissajou_phage", lissajouCamera, 7.107);
    sample("torusknot_phage", torusknotCamera, 13.875);
    sample("phagefield", phagefieldCamera, 13.675);

    // The jumping camera of lots_of_phage can stand anywhere in its rectangle.
    for (float x = 2; x <= 8; x += 0.5f)
        for (float y = 4; y <= 10; y += 0.5f) {
            JumpCamera j = {{x, y, 8.81592f}, 1};
            eyes.push_back({"lots_of_phage", lotsOfPhageCamera(j)});
        }

    // Phages a shot is about: the lone one and the one that flies off.
    std::vector<std::pair<std::string, PhagePlacement>> subjects;
    for (double t = 0; t <= 3.142; t += 0.1)
        subjects.push_back({"flying_phage_1", flyingPhage1Phage(t)});
    for (double t = 0; t <= 3.457; t += 0.1)
        subjects.push_back({"flying_phage_2", flyingPhage2Phage(t)});

    const float center[2][3] = {{2.94f, -4.57f, 2.4f}, {-8.229f, -1.437f, 2.934f}};
    for (const std::vector<float> &b : rows) {
        const float *p = b.data();
        for (const auto &e : eyes)
            ASSERT_GT(dist(p, e.second.eye), 1.8f) << e.first << " camera runs into a bacterium";
        for (const auto &s : subjects)
            ASSERT_GT(dist(p, s.second.pos), 1.2f) << s.first << " phage runs into a bacterium";
        EXPECT_GT(dist(p, kLonePhagePosition), 1.2f);
        // The Lissajous curve and the block stay clear.
        EXPECT_GT(dist(p, center[0]), 2.6f);
        EXPECT_GT(dist(p, center[1]), 2.3f);
    }
    // Bacteria do not cut each other.
    for (size_t i = 0; i < rows.size(); i++)
        for (size_t j = i + 1; j < rows.size(); j++)
            EXPECT_GT(dist(rows[i].data(), rows[j].data()), 1.28f) << i << " and " << j;
}

TEST(MicrobeAssets, FieldSurroundsTheCurvesAndTheBlock)
{
    // Each crowd shot has bacteria on every side of its subject within the fog range.
    std::vector<std::vector<float>> rows = readBacteria();
    const float subjects[3][3] = {{2.94f, -4.57f, 2.4f}, {-7.9574f, 3.2198f, 2.4f}, {-8.229f, -1.437f, 2.934f}};
    for (const auto &s : subjects) {
        int quadrant[4] = {0, 0, 0, 0}, near = 0;
        for (const std::vector<float> &b : rows) {
            float dx = b[0] - s[0], dy = b[1] - s[1];
            if (std::sqrt(dx * dx + dy * dy) < 12.0f) {
                near++;
                quadrant[(dx > 0 ? 1 : 0) + (dy > 0 ? 2 : 0)]++;
            }
        }
        EXPECT_GE(near, 25);
        for (int q : quadrant)
            EXPECT_GE(q, 3);
    }
}

}  // namespace
