// Where act four's generated assets stand: letters fill their 6-unit cell
// upright along +z with their face towards -y, ascenders about 6 tall, so the
// names read as words at a spacing of 7 (6.6 at the closest); the logos are
// centred on their turning axis and about 6 across; the credits picture is a
// real picture. Reads the stage's data/ (run in the build directory).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "mesh3d.h"
#include "texture.h"

namespace {

struct Box {
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    float radiusXY = 0;  // farthest point from the z axis
};

Box bounds(const Mesh3D *m)
{
    Box b;
    for (unsigned i = 0; i + 2 < m->vcount; i += 3) {
        for (int k = 0; k < 3; k++) {
            b.lo[k] = std::min(b.lo[k], m->vertices[i + k]);
            b.hi[k] = std::max(b.hi[k], m->vertices[i + k]);
        }
        b.radiusXY = std::max(b.radiusXY, std::hypot(m->vertices[i], m->vertices[i + 1]));
    }
    return b;
}

struct Loaded {
    Mesh3D *m;
    explicit Loaded(const std::string &path) : m(parseOBJ(path.c_str())) {}
    ~Loaded()
    {
        if (m) {
            free(m->vertices), free(m->normals), free(m->colors), free(m->texcoords), free(m->indices);
            free(m);
        }
    }
};

TEST(FinaleAssets, LettersStandInTheirCell)
{
    for (char c = 'a'; c <= 'z'; c++) {
        SCOPED_TRACE(std::string(1, c));
        Loaded l(std::string("data/") + c + ".obj");
        ASSERT_NE(l.m, nullptr);
        ASSERT_GT(l.m->icount, 0u);
        Box b = bounds(l.m);
        EXPECT_GE(b.lo[0], -0.01f);
        EXPECT_LE(b.hi[0], 6.01f);
        EXPECT_NEAR((b.lo[0] + b.hi[0]) / 2, 3.0f, 0.05f);  // centred in the cell
        EXPECT_NEAR(b.lo[1], -0.8f, 0.01f);                 // depth centred on y = 0
        EXPECT_NEAR(b.hi[1], 0.8f, 0.01f);
        EXPECT_LE(b.hi[2], 6.3f);
        EXPECT_GE(b.lo[2], -1.8f);  // descenders of g, j, p, q, y
        EXPECT_GT(b.hi[2] - b.lo[2], 3.0f);
    }
}

TEST(FinaleAssets, LetterHeightsFollowTheFont)
{
    struct Case {
        char c;
        float top_lo, top_hi, bottom_lo, bottom_hi;
    };
    const Case cases[] = {
        {'l', 5.9f, 6.1f, -0.05f, 0.05f},  // ascender: 6 units, on the baseline
        {'o', 4.0f, 4.8f, -0.3f, 0.0f},    // x-height, round overshoot below
        {'p', 4.0f, 4.8f, -1.8f, -1.0f},   // descender
        {'m', 4.0f, 4.8f, -0.05f, 0.05f},
    };
    for (const Case &k : cases) {
        Loaded l(std::string("data/") + k.c + ".obj");
        ASSERT_NE(l.m, nullptr) << k.c;
        Box b = bounds(l.m);
        EXPECT_GE(b.hi[2], k.top_lo) << k.c;
        EXPECT_LE(b.hi[2], k.top_hi) << k.c;
        EXPECT_GE(b.lo[2], k.bottom_lo) << k.c;
        EXPECT_LE(b.lo[2], k.bottom_hi) << k.c;
    }
}

TEST(FinaleAssets, LetterFaceLooksDownMinusY)
{
    // Triangles of the flat front cap wind counter-clockwise seen from -y
    // (GL's front face) and carry the -y normal: the face the turn of the
    // scenes shows to the viewer.
    for (char c : {'l', 'o', 'g'}) {
        Loaded l(std::string("data/") + c + ".obj");
        ASSERT_NE(l.m, nullptr);
        const float *v = l.m->vertices;
        int front = 0;
        for (unsigned t = 0; t + 2 < l.m->icount; t += 3) {
            const unsigned *ix = &l.m->indices[t];
            bool cap = true;
            for (int k = 0; k < 3; k++)
                cap = cap && v[3 * ix[k] + 1] < -0.799f;
            if (!cap)
                continue;
            const float *p0 = &v[3 * ix[0]], *p1 = &v[3 * ix[1]], *p2 = &v[3 * ix[2]];
            float e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
            float e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
            float ny = e1[2] * e2[0] - e1[0] * e2[2];  // y of e1 x e2
            EXPECT_LT(ny, 0.0f) << c << " triangle " << t / 3;
            for (int k = 0; k < 3; k++)
                EXPECT_LT(l.m->normals[3 * ix[k] + 1], -0.99f) << c << " triangle " << t / 3;
            front++;
        }
        EXPECT_GE(front, 2) << c;
    }
}

TEST(FinaleAssets, LogosAreCentredOnTheirAxisAndFillTheView)
{
    for (const char *file : {"data/logo1.obj", "data/logo2.obj"}) {
        Loaded l(file);
        ASSERT_NE(l.m, nullptr) << file;
        Box b = bounds(l.m);
        EXPECT_NEAR((b.lo[0] + b.hi[0]) / 2, 0.0f, 0.3f) << file;
        EXPECT_NEAR((b.lo[1] + b.hi[1]) / 2, 0.0f, 0.3f) << file;
        // As they turn they sweep a disc of this radius: about two thirds of
        // the 9-unit tall view at 14.266 units.
        EXPECT_GE(b.radiusXY, 2.8f) << file;
        EXPECT_LE(b.radiusXY, 3.5f) << file;
        EXPECT_LE(b.hi[2] - b.lo[2], 1.5f) << file;  // flat, facing the camera
    }
}

TEST(FinaleAssets, StillPictureHasContent)
{
    PNGImage img{};
    ASSERT_EQ(decodePNG("data/still.png", &img), 0);
    EXPECT_GE(img.width, 640u);
    EXPECT_EQ(img.width * 3, img.height * 4);  // 4:3, as the launcher's first sizes
    ASSERT_GE(img.channels, 3u);
    // The headline is bright on a dark stage: the picture holds both.
    int bright = 0, dark = 0;
    for (unsigned i = 0; i < img.width * img.height; i++) {
        const unsigned char *p = &img.pixels[i * img.channels];
        int sum = p[0] + p[1] + p[2];
        bright += sum > 500;
        dark += sum < 120;
    }
    EXPECT_GT(bright, 200);
    EXPECT_GT(dark, (int)(img.width * img.height / 2));
    freePNGImage(&img);
}

}  // namespace
