// Placement of the act's bacteria: rejection sampling against the regions the
// shots need free. All numbers below come from the shots' cameras and phage
// paths; the reach of a bacterium (rod half-length 0.64 plus trailing
// flagella) sets how far its centre must stay from them.
#include "microbes_field.h"

#include <cmath>
#include <cstdint>

namespace field {

using mk::Vec3;

namespace {

constexpr float kCameraClearance = 1.9f;   // no flagellum in front of the lens
constexpr float kSightClearance = 1.2f;    // a rod lying across a line of sight still misses it
constexpr float kSubjectClearance = 1.5f;  // around a phage the shot is about
constexpr float kBacteriaSpacing = 1.35f;  // rods of 1.28 never cut each other

// The field the bacteria fill: wide enough around every shot that the fog,
// not an empty edge, ends the view.
constexpr Vec3 kFieldMin = {-15.0f, -15.0f, -0.5f};
constexpr Vec3 kFieldMax = {12.0f, 13.5f, 6.5f};
constexpr float kFieldFloor = -4.5f;
constexpr float kDeepShare = 0.3f;
constexpr float kFieldCeiling = 11.0f;
constexpr float kHighShare = 0.2f;

// Small deterministic generator (xorshift64*), so the table is the same bytes
// on every machine.
struct Random {
    uint64_t s = 0x9E3779B97F4A7C15ull;
    double next()
    {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        return double((s * 0x2545F4914F6CDD1Dull) >> 11) / double(1ull << 53);
    }
    float range(float a, float b) { return a + float(next()) * (b - a); }
};

Vec3 lerp(Vec3 a, Vec3 b, float s)
{
    return a + (b - a) * s;
}

// The flight out of the microscope (degree 5 Bezier of the first shot).
Vec3 microscopePath(float p)
{
    static const Vec3 c[6] = {{0.673f, -13.799f, 6.055f}, {0.707f, -10.239f, 4.009f}, {0.71f, -7.943f, 2.616f},
                              {0.665f, -6.492f, 1.808f},  {0.652f, -4.471f, 1.578f},  {0.652f, -2.053f, 1.65f}};
    static const float binom[6] = {1, 5, 10, 10, 5, 1};
    Vec3 r;
    for (int k = 0; k < 6; k++)
        r = r + c[k] * (binom[k] * std::pow(p, float(k)) * std::pow(1 - p, float(5 - k)));
    return r;
}

void addPath(std::vector<KeepOut> &out, const std::vector<Vec3> &points, float radius)
{
    for (size_t i = 0; i + 1 < points.size(); i++)
        out.push_back({points[i], points[i + 1], radius});
}

}  // namespace

float segmentDistance(Vec3 p, Vec3 a, Vec3 b)
{
    Vec3 ab = b - a;
    float len2 = mk::dot(ab, ab);
    float s = len2 > 0 ? mk::dot(p - a, ab) / len2 : 0.0f;
    s = std::fmin(1.0f, std::fmax(0.0f, s));
    return mk::length(p - lerp(a, b, s));
}

std::vector<KeepOut> keepOuts()
{
    std::vector<KeepOut> k;

    // Out of the microscope: the tube, then the flight to the watching eye.
    k.push_back({kTubeBack, kTubeMouth, kTubeRadius + 1.6f});
    std::vector<Vec3> flight;
    for (int i = 0; i <= 20; i++)
        flight.push_back(microscopePath(i / 20.0f));
    addPath(k, flight, kCameraClearance);

    // The lone phage, watched from the end of the flight, then sent off along -y.
    const Vec3 watchEye = {0.652f, -2.053491f, 1.649985f};
    const Vec3 lone = {1.3246f, 5.9736f, 2.6697f};
    const float flight1 = 3.142f, flight2 = 3.457f;
    Vec3 loneEnd = {lone.x, lone.y - 3.585f * flight1, lone.z};
    k.push_back({lone, loneEnd, kSubjectClearance});
    for (int i = 0; i <= 8; i++)
        k.push_back({watchEye, lerp(lone, loneEnd, i / 8.0f), kSightClearance});

    // Seen from above: the camera drifts along -y over the phage.
    for (int i = 0; i <= 8; i++) {
        float t = flight2 * i / 8.0f;
        Vec3 eye = {0.581f, 4.1344f - 2.585f * t, 7.1969f};
        Vec3 ph = {0.9805f, 5.3655f - 3.585f * t, 2.8517f};
        k.push_back({eye, {eye.x, eye.y, ph.z}, kCameraClearance});
        k.push_back({eye, ph, kSightClearance + 0.3f});
        k.push_back({ph, ph, kSubjectClearance});
    }

    // The jumping camera high above the crossing phages: x in [2, 8), y in
    // [4, 10), z 8.81592, looking down at (1.49, 3.37, -0.53).
    const Vec3 jumpTarget = {1.49f, 3.37f, -0.53f};
    for (float x = 2.0f; x <= 8.0f; x += 2.0f)
        for (float y = 4.0f; y <= 10.0f; y += 2.0f) {
            Vec3 eye = {x, y, 8.81592f};
            k.push_back({eye, lerp(eye, jumpTarget, 0.2f), kCameraClearance + 0.5f});
        }

    // Lissajous curve, watched from a camera gliding along +x.
    const Vec3 lissa = {2.94f, -4.57f, 2.4f};
    const float lissaTime = 7.107f;
    Vec3 lissaEye0 = {3.9742f, -10.4917f, 3.859f};
    Vec3 lissaEye1 = {3.9742f + 0.7f * lissaTime, -10.4917f, 3.859f};
    k.push_back({lissaEye0, lissaEye1, kCameraClearance});
    k.push_back({{lissa.x, lissa.y, lissa.z - 1.2f}, {lissa.x, lissa.y, lissa.z + 1.2f}, 2.6f});
    for (int i = 0; i <= 4; i++)
        k.push_back({lerp(lissaEye0, lissaEye1, i / 4.0f), lissa, 1.7f});

    // Torus knot: radius 1 to 3 about its centre, 1 up and down; the camera
    // glides along +y over it.
    const Vec3 knot = {-7.9574f, 3.2198f, 2.4f};
    const float knotTime = 13.875f;
    Vec3 knotEye0 = {-6.9232f, -2.7019f, 3.859f};
    Vec3 knotEye1 = {-6.9232f, -2.7019f + 0.7f * knotTime, 3.859f};
    k.push_back({knotEye0, knotEye1, kCameraClearance});
    std::vector<Vec3> ring;
    for (int i = 0; i <= 16; i++) {
        float a = 2.0f * float(M_PI) * i / 16;
        ring.push_back({knot.x + 2.0f * std::cos(a), knot.y + 2.0f * std::sin(a), knot.z});
    }
    addPath(k, ring, 1.0f + 0.7f + 0.1f);
    for (int i = 0; i <= 6; i++)
        k.push_back({lerp(knotEye0, knotEye1, i / 6.0f), knot, kSightClearance});

    // The phage block and the camera circling it.
    const Vec3 block = {-8.229f, -1.437f, 2.934f};
    k.push_back({{block.x, block.y, 2.134f}, {block.x, block.y, 3.734f}, 0.57f + 1.8f});
    const float fieldTime = 13.675f;
    std::vector<Vec3> circle;
    for (int i = 0; i <= 12; i++) {
        float a = fieldTime / 10.0f * i / 12;
        circle.push_back({-7.319f + 4.26f * std::cos(a), -0.207f + 4.26f * std::sin(a), 3.859f});
        k.push_back({circle.back(), block, kSightClearance});
    }
    addPath(k, circle, kCameraClearance);
    return k;
}

std::vector<Bacterium> placeBacteria()
{
    std::vector<KeepOut> keep = keepOuts();
    std::vector<Bacterium> placed;
    Random rnd;
    for (int tries = 0; tries < 200000 && placed.size() < size_t(kBacteriaCount); tries++) {
        // Most bacteria float at the phages' height; a deeper layer fills the
        // lower half of the views that look down into the field, a thin upper
        // one the views that look up at a passing phage.
        double layer = rnd.next();
        float z = layer < kDeepShare                ? rnd.range(kFieldFloor, kFieldMin.z)
                  : layer < kDeepShare + kHighShare ? rnd.range(kFieldMax.z, kFieldCeiling)
                                                    : rnd.range(kFieldMin.z, kFieldMax.z);
        Vec3 p = {rnd.range(kFieldMin.x, kFieldMax.x), rnd.range(kFieldMin.y, kFieldMax.y), z};
        // Angles are drawn even for rejected spots so each try costs the same draws.
        Vec3 rot = {rnd.range(0.0f, 6.2832f), rnd.range(-0.6f, 0.6f), rnd.range(0.0f, 6.2832f)};
        bool free = true;
        for (const KeepOut &r : keep)
            if (segmentDistance(p, r.a, r.b) < r.radius) {
                free = false;
                break;
            }
        for (const Bacterium &b : placed)
            if (free && mk::length(b.pos - p) < kBacteriaSpacing)
                free = false;
        if (free)
            placed.push_back({p, rot});
    }
    return placed;
}

}  // namespace field
