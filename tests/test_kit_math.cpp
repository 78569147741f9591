// Matrices, the Bernstein basis and the phage block: exact values and layouts.
#include "matrix.h"
#include "quillox.h"
#include "quillox_dna.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

// The phage block's storage lives with the demo's resources; this test links only the math.
float phagecube[9][9][9][3];

namespace {

// Writes 1234.5 to 1249.5 into the sixteen elements. None of these is a value the tests expect, so
// an element the function under test forgets to write shows up as a mismatch instead of passing as
// a lucky zero.
void fillGarbage(float *m)
{
    for (int i = 0; i < 16; i++)
        m[i] = 1234.5f + i;
}

TEST(Matrix, TranslateIsIdentityWithOffsetAndForgetsOldContents)
{
    float m[16];
    fillGarbage(m);
    translate(m, 1, 2, 3);
    // The offset sits in elements 12 to 14, so the matrices are column-major, or equally row
    // vectors multiplied from the left. The later tests index by the same layout.
    const float want[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(m[i], want[i]) << i;
}

TEST(Matrix, RotateAboutZMapsXToY)
{
    float m[16];
    fillGarbage(m);
    rotate(m, 0, 0, (float)M_PI / 2);
    // (float)M_PI / 2 is not exactly a right angle, so its cosine is about -4.4e-8 and needs a
    // tolerance, while its sine rounds to exactly 1 in a float.
    EXPECT_NEAR(m[0], 0, 1e-7);
    EXPECT_EQ(m[1], 1);
    EXPECT_EQ(m[4], -1);
    EXPECT_NEAR(m[5], 0, 1e-7);
    EXPECT_EQ(m[10], 1);
    // The ten elements not checked singly. EXPECT_EQ lets -0 through, which products with a
    // negative sine can produce.
    for (int i : {2, 3, 6, 7, 8, 9, 11, 12, 13, 14})
        EXPECT_EQ(m[i], 0) << i;
    EXPECT_EQ(m[15], 1);
}

TEST(Matrix, RotateComposesXThenYThenZ)
{
    // The x axis turned by ry = pi/2 about y points to -z; then rz does not move it.
    float m[16];
    // Elements 0 to 2 are the image of the x axis. The 0.7 about x leaves that axis alone only if
    // it comes first; applied after the y turn it would move -z to (0, sin 0.7, -cos 0.7), and
    // m[1] would fail.
    rotate(m, 0.7f, (float)M_PI / 2, 0.3f);
    EXPECT_NEAR(m[0], 0, 1e-6);
    EXPECT_NEAR(m[1], 0, 1e-6);
    EXPECT_NEAR(m[2], -1, 1e-6);
}

TEST(Matrix, MultiplyAppliesFirstArgumentFirst)
{
    float a[16], b[16], c[16];
    translate(a, 1, 2, 3);
    rotate(b, 0, 0, (float)M_PI / 2);
    fillGarbage(c);
    matrixMultiply4x4(a, b, c);
    // The offset (1, 2, 3) is turned along with everything else: a quarter turn about z takes it
    // to (-2, 1, 3). With the arguments applied the other way round it would stay (1, 2, 3).
    EXPECT_NEAR(c[12], -2, 1e-6);
    EXPECT_NEAR(c[13], 1, 1e-6);
    EXPECT_EQ(c[14], 3);
    EXPECT_EQ(c[15], 1);
}

TEST(Matrix, MultiplySumsInIndexOrder)
{
    // Element 4r+k' of c is the sum over k of a[4r+k] * b[4k+k'].
    float a[16], b[16], c[16];
    for (int i = 0; i < 16; i++) {
        // Most of these values have no exact float form, so the products and sums round and a
        // different order of addition can change the last bits.
        a[i] = 0.1f * (i + 1);
        b[i] = 1.0f / (i + 3);
    }
    matrixMultiply4x4(a, b, c);
    for (int r = 0; r < 4; r++)
        for (int k2 = 0; k2 < 4; k2++) {
            // The parentheses fix the order of the additions, because float addition is not
            // associative and the comparison below is exact.
            float s =
                ((a[4 * r] * b[k2] + a[4 * r + 1] * b[4 + k2]) + a[4 * r + 2] * b[8 + k2]) + a[4 * r + 3] * b[12 + k2];
            EXPECT_EQ(c[4 * r + k2], s);
        }
}

TEST(Matrix, PerspectiveValues)
{
    struct Case {
        // m0 is m[5] divided by the aspect ratio: 3.171595 / 1.25 = 2.537276.
        float aspect, m0;
    } cases[] = {{4.0f / 3.0f, 2.378696f}, {1.25f, 2.537276f}};
    for (const Case &k : cases) {
        float m[16];
        fillGarbage(m);
        perspectiveMatrix(m, 35, k.aspect, 0.1f, 1500);
        EXPECT_NEAR(m[0], k.m0, 2e-6);
        // 35 is the full vertical angle in degrees: 1 / tan(17.5 degrees) = 3.171595.
        EXPECT_NEAR(m[5], 3.171595f, 2e-6);
        // With near 0.1 and far 1500, the depth terms are -(1500.1 / 1499.9) here and -(2 * 1500 *
        // 0.1) / 1499.9 in m[14].
        EXPECT_NEAR(m[10], -1.000133f, 1e-6);
        // Puts -z into w, so the later division by w shrinks what lies farther down the negative z
        // axis.
        EXPECT_EQ(m[11], -1);
        EXPECT_NEAR(m[14], -0.2000133f, 1e-7);
        for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15})
            EXPECT_EQ(m[i], 0) << i;
    }
}

TEST(Matrix, LookAtFromPositiveZ)
{
    float m[16];
    fillGarbage(m);
    const float eye[3] = {0, 0, 5}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    lookAt(m, eye, target, up);
    // An eye on the positive z axis with y up already faces along -z, so no turn is left and only
    // the shift by -5 remains.
    const float want[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(m[i], want[i]) << i;  // -0 == 0 passes
}

TEST(Matrix, LookAtMovesEyeToOriginAndTargetOntoNegativeZ)
{
    float m[16];
    // The up vector is not perpendicular to the line of sight here, so lookAt has to derive a
    // proper frame from it. The checks use the geometric result, not single elements.
    const float eye[3] = {3, -2, 7}, target[3] = {-1, 4, 0.5f}, up[3] = {0, 0, 1};
    lookAt(m, eye, target, up);
    // Transforms a point with w = 1 in the column-major layout, adding the offset from elements 12
    // to 14.
    auto apply = [&](const float *p, float *out) {
        for (int r = 0; r < 3; r++)
            out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
    };
    float e[3], t[3];
    apply(eye, e);
    apply(target, t);
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(e[i], 0, 1e-5);
    EXPECT_NEAR(t[0], 0, 1e-5);
    EXPECT_NEAR(t[1], 0, 1e-5);
    // The squared differences between target and eye: 4, 6 and 6.5 give 94.25, a distance of about
    // 9.71. A view matrix keeps lengths, so the target must land that far down -z.
    float dist = std::sqrt(16.0f + 36.0f + 42.25f);
    EXPECT_NEAR(t[2], -dist, 1e-5);
}

// The view volume's tests: a sphere is called outside only when it is, and
// the obvious cases outside are caught. Eye space looks down -z; the
// projection is the demo's (35 degrees, 4:3, 0.1 to 1500).
TEST(ViewVolume, SpheresInsideTouchingAndOutside)
{
    float p[16], identity[16];
    perspectiveMatrix(p, 35, 4.0f / 3.0f, 0.1f, 1500);
    translate(identity, 0, 0, 0);
    // Half the field's height at depth 10: 10 tan(17.5 deg) = 3.153; the width 4.204.
    struct Case {
        float x, y, z, r;
        bool outside;
        const char *what;
    } cases[] = {
        {0, 0, -10, 1, false, "straight ahead"},
        {0, 0, -1520, 50, false, "straddling the far plane"},
        {0, 0, -1700, 50, true, "beyond the far plane"},
        {0, 0, 5, 1, true, "behind the eye"},
        {0, 0, 0.5f, 1, false, "around the eye"},
        {4.204f + 1.05f, 0, -10, 1, false, "its edge a hair inside the right plane"},
        {4.204f + 1.2f, 0, -10, 1, true, "right of the view"},
        {-(4.204f + 1.2f), 0, -10, 1, true, "left of the view"},
        {0, 3.153f + 1.2f, -10, 1, true, "above the view"},
        {0, -(3.153f + 1.2f), -10, 1, true, "below the view"},
        {0, 3.153f + 1.0f, -10, 1, false, "touching the top plane"},
        {0, 0, -10, -1, false, "no bound"},
    };
    const float origin[3] = {0, 0, 0};
    for (const Case &c : cases) {
        float m[16];
        translate(m, c.x, c.y, c.z);
        EXPECT_EQ(sphereOutsideView(p, m, origin, c.r), c.outside) << c.what;
        // The same sphere given by its centre instead of the placement.
        const float centre[3] = {c.x, c.y, c.z};
        EXPECT_EQ(sphereOutsideView(p, identity, centre, c.r), c.outside) << c.what << " (centre)";
    }
    // A placement that is not affine makes no claim.
    float m[16];
    translate(m, 100, 0, -10);
    m[3] = 0.5f;
    EXPECT_FALSE(sphereOutsideView(p, m, origin, 1));
}

// Whatever the placement (turned, stretched, anywhere around the eye), a
// sphere called outside has all its points outside one and the same plane
// of the clip volume, worked out in float as the GL does: a draw of it
// shows nothing. Enough of them are called outside for the test to mean something.
TEST(ViewVolume, OutsideMeansEveryPointIsClippedByOnePlane)
{
    float p[16];
    perspectiveMatrix(p, 35, 16.0f / 9.0f, 0.1f, 1500);
    srand48(7);
    int outside = 0, inside = 0;
    for (int n = 0; n < 2000; n++) {
        float camera[16], m[16];
        const float eye[3] = {(float)(20 * drand48() - 10), (float)(20 * drand48() - 10), (float)(20 * drand48() - 10)};
        const float target[3] = {0, 0, 0}, up[3] = {0, 0, 1};
        lookAt(camera, eye, target, up);
        placeModel(m, camera, (float)(30 * drand48() - 15), (float)(30 * drand48() - 15), (float)(30 * drand48() - 15),
                   (float)(7 * drand48()), (float)(7 * drand48()), (float)(7 * drand48()));
        const float stretch = (float)(0.5 + drand48());
        for (int k = 0; k < 4; k++)
            m[k] *= stretch;
        const float centre[3] = {(float)drand48(), (float)drand48(), (float)drand48()};
        const float r = (float)(0.1 + 3 * drand48());
        if (!sphereOutsideView(p, m, centre, r)) {
            inside++;
            continue;
        }
        outside++;
        bool clipped[6] = {true, true, true, true, true, true};
        for (int s = 0; s < 200; s++) {
            // A point on the sphere's surface.
            double d[3] = {drand48() - 0.5, drand48() - 0.5, drand48() - 0.5};
            double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            float v[3];
            for (int j = 0; j < 3; j++)
                v[j] = centre[j] + (float)(r * d[j] / len);
            float e[4], c[4];
            for (int i = 0; i < 4; i++)
                e[i] = m[i] * v[0] + m[4 + i] * v[1] + m[8 + i] * v[2] + m[12 + i];
            for (int i = 0; i < 4; i++)
                c[i] = p[i] * e[0] + p[4 + i] * e[1] + p[8 + i] * e[2] + p[12 + i] * e[3];
            for (int a = 0; a < 3; a++) {
                clipped[2 * a] = clipped[2 * a] && c[a] < -c[3];
                clipped[2 * a + 1] = clipped[2 * a + 1] && c[a] > c[3];
            }
        }
        bool any = false;
        for (bool b : clipped)
            any = any || b;
        EXPECT_TRUE(any) << "placement " << n << " called outside, but no one plane clips all of it";
    }
    EXPECT_GT(outside, 200);
    EXPECT_GT(inside, 200);
}

// The box of pixels of a sphere holds the window position of every point
// of it (worked out in float, as the GL does), is small for a small far
// sphere, and is the whole frame when the sphere reaches behind the eye.
TEST(ViewVolume, ScreenRectHoldsTheSphere)
{
    const int W = 640, H = 480;
    float p[16];
    perspectiveMatrix(p, 35, (float)W / H, 0.1f, 1500);
    srand48(11);
    int boxed = 0;
    for (int n = 0; n < 500; n++) {
        float m[16];
        translate(m, (float)(20 * drand48() - 10), (float)(16 * drand48() - 8), (float)(-5 - 60 * drand48()));
        const float centre[3] = {(float)drand48(), (float)drand48(), (float)drand48()};
        const float r = (float)(0.1 + 2 * drand48());
        int rect[4];
        if (!sphereScreenRect(p, m, centre, r, W, H, rect))
            continue;
        boxed++;
        for (int s = 0; s < 100; s++) {
            double d[3] = {drand48() - 0.5, drand48() - 0.5, drand48() - 0.5};
            double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            float e[3];
            for (int j = 0; j < 3; j++)
                e[j] = centre[j] + (float)(r * d[j] / len) + m[12 + j];
            const float cw = -e[2];
            const float x = (p[0] * e[0] / cw + 1) * 0.5f * W, y = (p[5] * e[1] / cw + 1) * 0.5f * H;
            if (x < 0 || x > W || y < 0 || y > H)
                continue;  // outside the frame: the box is clamped to it
            EXPECT_GE(x, rect[0]) << n;
            EXPECT_LE(x, rect[2]) << n;
            EXPECT_GE(y, rect[1]) << n;
            EXPECT_LE(y, rect[3]) << n;
        }
    }
    EXPECT_GT(boxed, 400);

    float m[16];
    const float origin[3] = {0, 0, 0};
    int rect[4];
    translate(m, 0, 0, -100);
    ASSERT_TRUE(sphereScreenRect(p, m, origin, 1, W, H, rect));
    // A unit at 100 units: about 7.7 pixels either side of the middle, and a pixel for rounding.
    EXPECT_NEAR(rect[0], 320 - 10, 2);
    EXPECT_NEAR(rect[2], 320 + 10, 2);
    EXPECT_NEAR(rect[1], 240 - 9, 2);
    EXPECT_NEAR(rect[3], 240 + 9, 2);
    translate(m, 0, 0, -0.5f);
    EXPECT_FALSE(sphereScreenRect(p, m, origin, 1, W, H, rect));
    EXPECT_EQ(rect[0], 0);
    EXPECT_EQ(rect[1], 0);
    EXPECT_EQ(rect[2], W);
    EXPECT_EQ(rect[3], H);
}

TEST(ViewVolume, BoundingSphereHoldsEveryPoint)
{
    const float points[] = {1, 2, 3, -4, 0.5f, 2, 7, -1, 0, 0.25f, 9, -3, 1, 2, 3};
    float centre[3], r;
    boundingSphere(points, 5, centre, &r);
    // The box runs from (-4, -1, -3) to (7, 9, 3).
    EXPECT_FLOAT_EQ(centre[0], 1.5f);
    EXPECT_FLOAT_EQ(centre[1], 4.0f);
    EXPECT_FLOAT_EQ(centre[2], 0.0f);
    for (int i = 0; i < 5; i++) {
        const float *q = &points[3 * i];
        float d = std::sqrt((q[0] - centre[0]) * (q[0] - centre[0]) + (q[1] - centre[1]) * (q[1] - centre[1]) +
                            (q[2] - centre[2]) * (q[2] - centre[2]));
        EXPECT_LE(d, r) << i;
    }
    // The farthest point from the centre, (7, -1, 0), sets the radius.
    EXPECT_NEAR(r, std::sqrt(5.5 * 5.5 + 5 * 5), 1e-4);
    boundingSphere(points, 0, centre, &r);
    EXPECT_LT(r, 0);
}

TEST(Vector, NormalizeCrossDot)
{
    float v[4] = {3, 0, 4, 0};
    // Length is taken over the given count of elements: 3, 0, 4, 0 has length 5.
    normalize(v, 4);
    EXPECT_FLOAT_EQ(v[0], 0.6f);
    EXPECT_FLOAT_EQ(v[2], 0.8f);
    const float a[3] = {1, 0, 0}, b[3] = {0, 1, 0};
    float c[3];
    crossproduct3v(a, b, c);
    EXPECT_EQ(c[0], 0);
    EXPECT_EQ(c[1], 0);
    EXPECT_EQ(c[2], 1);
    // Swapping the operands flips the sign, which pins the handedness.
    crossproduct3v(b, a, c);
    EXPECT_EQ(c[2], -1);
    const float p[3] = {1, 2, 3}, q[3] = {4, -5, 6};
    EXPECT_EQ(dotproduct(p, q, 3), 12.0f);
    // The count limits the sum to the leading elements: 4 - 10 = -6, without the 18 that makes 12
    // above.
    EXPECT_EQ(dotproduct(p, q, 2), -6.0f);
}

TEST(Bernstein, ExactValues)
{
    EXPECT_EQ(factorial(0), 1);
    // Arguments below zero give 1 like zero does, instead of recursing or looping away.
    EXPECT_EQ(factorial(-3), 1);
    // Too large for 32 bits but below 2^53, so a double holds it exactly and EXPECT_EQ is fair.
    EXPECT_EQ(factorial(17), 355687428096000.0);
    EXPECT_EQ(nCr(4, 2), 6);
    EXPECT_EQ(nCr(17, 8), 24310);
    // 6 * 0.5^4 = 0.375, and the next one is 924 / 4096; both are exact in binary.
    EXPECT_EQ(Blk(4, 2, 0.5f), 0.375);
    EXPECT_EQ(Blk(12, 6, 0.5f), 0.2255859375);
    EXPECT_EQ(Blk(5, 0, 0.0f), 1);  // pow(0, 0) is 1
    EXPECT_EQ(Blk(5, 5, 1.0f), 1);
    EXPECT_EQ(Blk(5, 3, 0.0f), 0);
}

TEST(Bernstein, SumsToOneAlsoWhenExtrapolating)
{
    // By the binomial theorem the sum is (t + (1 - t))^L = 1 for any t. At 1.1 the terms alternate
    // in sign and must cancel, hence the tolerance.
    for (int L : {4, 5, 12, 17})
        for (float t : {0.0f, 0.3f, 1.0f, 1.1f}) {
            double s = 0;
            for (int k = 0; k <= L; k++)
                s += Blk(L, k, t);
            EXPECT_NEAR(s, 1.0, 1e-9) << L << " " << t;
        }
}

TEST(Bezier, EndsOnItsEndPointsAndFollowsDeCasteljau)
{
    const float points[] = {0.673f, -13.799f, 6.055f, 0.707f, -10.239f, 4.009f, 0.71f,  -7.943f, 2.616f,
                            0.665f, -6.492f,  1.808f, 0.652f, -4.471f,  1.578f, 0.652f, -2.053f, 1.65f};
    // The points are packed x, y, z triples, and degree n uses the first n + 1 of them, so six
    // points serve up to degree 5.
    for (int degree : {1, 3, 5}) {
        float p[3];
        bezierPoint(points, degree, 0.0f, p);
        for (int j = 0; j < 3; j++)
            EXPECT_EQ(p[j], points[j]) << degree;
        for (float t : {0.25f, 0.5f, 0.9f, 1.0f, 1.1f}) {
            double q[6][3];
            for (int k = 0; k <= degree; k++)
                for (int j = 0; j < 3; j++)
                    q[k][j] = points[3 * k + j];
            // Each pass blends neighbours and leaves one point fewer. Working in place is fine
            // because k rises: q[k + 1] still holds the previous pass's value when q[k] is
            // replaced. After the last pass q[0] is the point on the curve.
            for (int r = degree; r > 0; r--)
                for (int k = 0; k < r; k++)
                    for (int j = 0; j < 3; j++)
                        q[k][j] = q[k][j] * (1 - t) + q[k + 1][j] * t;
            bezierPoint(points, degree, t, p);
            for (int j = 0; j < 3; j++)
                EXPECT_NEAR(p[j], q[0][j], 1e-5) << degree << " " << t;
        }
    }
}

TEST(Bezier, TheFlightOverTheDnaIsPinnedToTheBit)
{
    // The eye rides the curve scaled by 1.7, the target looks 0.1 ahead on the
    // unscaled one; values as the hand-written Bernstein loop produced them.
    const struct {
        double t;
        float eye[3], target[3];
    } kCases[] = {
        {0.0, {0x1.52a21ap+6, 0x1.26c432p+6, 0x1.edeccp+5}, {0x1.3f57a4p+5, 0x1.2bf088p+5, 0x1.93ccfcp+4}},
        {7.5, {0x1.e67406p+5, 0x1.e3494ep+5, 0x1.22ddf6p+5}, {0x1.71b0ecp+4, 0x1.04799p+5, 0x1.9ad6eap+3}},
        {27.5475, {-0x1.a9b2eep+2, 0x1.3fa828p+6, 0x1.f761a6p+3}, {-0x1.5ca27cp+3, 0x1.bb63cep+5, 0x1.40379cp+3}},
        {49.0, {-0x1.8102f2p+5, 0x1.f59de4p+6, 0x1.f6b0aap+4}, {-0x1.8bf81p+4, 0x1.38b79ap+6, 0x1.af7e6ap+4}},
    };
    for (const auto &c : kCases) {
        // Rounding to float happens here, before 0.1 is added in double and rounded again below.
        // Changing either step can change the last bits and break the exact comparison.
        const float percent = (float)(c.t / kOverthednaDuration);
        float eye[3], target[3];
        bezierPoint(kOverthednaPoints, kOverthednaDegree, percent, eye, kOverthednaEyeScale);
        bezierPoint(kOverthednaPoints, kOverthednaDegree, (float)((double)percent + 0.1), target);
        for (int j = 0; j < 3; j++) {
            EXPECT_EQ(eye[j], c.eye[j]) << "t = " << c.t << " j = " << j;
            EXPECT_EQ(target[j], c.target[j]) << "t = " << c.t << " j = " << j;
        }
    }
}

TEST(PhageBlock, FractalZeroesFortyNineCells)
{
    // Must come first: phagecube starts zeroed, so without random values in it every cell would
    // count as carved out.
    randomSpeed();
    generateFractal(0, 0, 0, 9);
    int zeros = 0;
    for (int i = 0; i < 9; i++)
        for (int j = 0; j < 9; j++)
            for (int k = 0; k < 9; k++) {
                const float *s = phagecube[i][j][k];
                bool zero = s[0] == 0 && s[1] == 0 && s[2] == 0;
                // top counts the coordinates in the middle third of the whole block, low those in
                // the middle of their own 3-cell block. Seven of 27 positions have at least two in
                // the middle, so 7 * 7 = 49 cells are zeroed. Cell (3, 3, 4) has top 3 but low 1
                // and stays.
                int top = (i / 3 == 1) + (j / 3 == 1) + (k / 3 == 1);
                int low = (i % 3 == 1) + (j % 3 == 1) + (k % 3 == 1);
                EXPECT_EQ(zero, top >= 2 && low >= 2) << i << j << k;
                zeros += zero;
                for (int c = 0; c < 3; c++) {
                    EXPECT_GE(s[c], -0.5f);
                    EXPECT_LT(s[c], 0.5f);
                }
            }
    EXPECT_EQ(zeros, 49);
    struct Cell {
        int x, y, z;
        bool zero;
    } cells[] = {{4, 4, 4, true},  {4, 4, 3, true},  {4, 4, 0, true}, {1, 4, 4, true},
                 {0, 0, 0, false}, {4, 0, 0, false}, {3, 3, 4, false}};
    for (const Cell &c : cells) {
        const float *s = phagecube[c.x][c.y][c.z];
        EXPECT_EQ(s[0] == 0 && s[1] == 0 && s[2] == 0, c.zero) << c.x << c.y << c.z;
    }
}

TEST(PhageBlock, SpeedsFollowTheUnseededStream)
{
    // Draw order i, j, k, then x, y, z: the first cell gets the stream's first three values.
    unsigned short seed[3] = {0x330E, 0xABCD, 0x1234};  // drand48's state when never seeded
    // The stream is global and an earlier test may have drawn from it, so the state is set
    // explicitly here and again below to replay the same values.
    seed48(seed);
    double first[3] = {drand48() - 0.5, drand48() - 0.5, drand48() - 0.5};
    seed48(seed);
    randomSpeed();
    for (int c = 0; c < 3; c++)
        EXPECT_EQ(phagecube[0][0][0][c], (float)first[c]);
    // Sizes that do not divide down to cells, and blocks outside the grid, touch nothing.
    float before[9][9][9][3];
    memcpy(before, phagecube, sizeof before);
    generateFractal(0, 0, 0, 0);
    generateFractal(0, 0, 0, 2);
    // Size 9 starting at 7 would reach past index 8 on each axis.
    generateFractal(7, 7, 7, 9);
    EXPECT_EQ(memcmp(before, phagecube, sizeof before), 0);
}

}  // namespace
