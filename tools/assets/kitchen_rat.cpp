// The rat: body and head turned from one profile, ears, eyes, legs, a tail
// and whiskers, with its fur texture, the bone table that turns the head and
// the sniff table that makes the nose and whiskers twitch.
//
// Rat space: the head points along +y, z is up, the origin is at the
// shoulders (the close-up camera aims there and the head turns about it).
// The scene places the origin at (-0.179941, 2.483524, -0.6337392) with a
// slight tilt, so the table top runs through rat space along tableZ().
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "kitchen_common.h"

using namespace mk;

namespace {

// The table top (kitchen z -0.65) in rat space, following the scene's small
// rotation: x rises 0.102 per unit, y falls 0.033.
float tableZ(float x, float y)
{
    return -0.0163f - 0.102f * x + 0.033f * y;
}

// Rat atlas regions.
constexpr Rect kFur = {0.0f, 0.0f, 0.5f, 1.0f};
constexpr Rect kSkin = {0.5f, 0.5f, 1.0f, 1.0f};
constexpr Rect kEye = {0.5f, 0.25f, 0.75f, 0.5f};
constexpr Rect kWhisker = {0.75f, 0.25f, 1.0f, 0.5f};
constexpr Rect kEar = {0.5f, 0.0f, 0.75f, 0.25f};

// Where the snout ends and the whiskers root; the sniff weights rise there.
constexpr float kNoseTipY = 0.116f;
constexpr float kSnoutStartY = 0.082f;
// Head and neck along y: the bone moves all of the head, fading to the body.
constexpr float kHeadFromY = 0.03f;
constexpr float kNeckToY = -0.02f;

struct Part {
    Mesh mesh;
    std::vector<float> sniff;  // one per vertex
};

float smooth(float a, float b, float x)
{
    float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

Part plain(Mesh m, Rect r, float sniff = 0)
{
    Part p{region(std::move(m), r), {}};
    p.sniff.assign(p.mesh.positions.size(), sniff);
    return p;
}

// Body and head in one piece: a profile turned about y, flattened a little,
// the head lifted and the belly set just above the table.
Part makeBody()
{
    std::vector<Vec2> profile = {{0, -0.15f},      {0.02f, -0.146f}, {0.034f, -0.128f}, {0.044f, -0.095f},
                                 {0.047f, -0.06f}, {0.044f, -0.02f}, {0.036f, 0.01f},   {0.031f, 0.035f},
                                 {0.029f, 0.055f}, {0.024f, 0.075f}, {0.017f, 0.092f},  {0.01f, 0.105f},
                                 {0.005f, 0.113f}, {0, kNoseTipY}};
    Mesh m = lathe(profile, 40);
    for (Vec3 &p : m.positions) {
        // lathe turns about y: the cross-section lies in x, z
        float lift = 0.012f * smooth(-0.01f, 0.08f, p.y);
        p.z = p.z * 0.74f + 0.03f + lift;
        p.x *= 0.82f;
    }
    m = smoothNormals(m, 80);
    Part part = plain(m, kFur);
    for (size_t i = 0; i < m.positions.size(); i++)
        part.sniff[i] = smooth(kSnoutStartY, kNoseTipY - 0.004f, m.positions[i].y);
    return part;
}

Part makeEar(float side)
{
    Mesh ear = scale(sphere(1, 16, 10), {0.014f, 0.003f, 0.014f});
    ear = rotate(ear, {0, 0, 1}, side * 25);
    ear = rotate(ear, {0, 1, 0}, side * 40);
    return plain(translate(ear, {side * 0.02f, 0.048f, 0.064f}), kEar);
}

Part makeEye(float side)
{
    return plain(translate(sphere(0.0058f, 14, 8), {side * 0.0145f, 0.072f, 0.054f}), kEye);
}

Part makeLeg(float side, bool front)
{
    std::vector<Mesh> parts;
    if (front) {
        float x = side * 0.022f, y = 0.012f;
        parts.push_back(
            region(translate(scale(sphere(1, 12, 8), {0.009f, 0.011f, 0.016f}), {x, y, tableZ(x, y) + 0.015f}), kFur));
        parts.push_back(region(translate(scale(sphere(1, 12, 6), {0.007f, 0.012f, 0.004f}),
                                         {x, y + 0.008f, tableZ(x, y + 0.008f) + 0.004f}),
                               kSkin));
    } else {
        float x = side * 0.036f, y = -0.085f;
        parts.push_back(
            region(translate(scale(sphere(1, 16, 10), {0.02f, 0.038f, 0.027f}), {x, y, tableZ(x, y) + 0.03f}), kFur));
        parts.push_back(region(translate(scale(sphere(1, 12, 6), {0.009f, 0.024f, 0.0045f}),
                                         {x, y + 0.02f, tableZ(x, y + 0.02f) + 0.0045f}),
                               kSkin));
    }
    Part leg{merge(parts), {}};
    leg.sniff.assign(leg.mesh.positions.size(), 0.0f);
    return leg;
}

Part makeTail()
{
    std::vector<Vec3> ctrl = {{0, -0.135f, 0.03f}, {-0.01f, -0.19f, 0}, {-0.04f, -0.25f, 0},
                              {-0.09f, -0.29f, 0}, {-0.15f, -0.3f, 0},  {-0.2f, -0.285f, 0}};
    for (size_t i = 1; i < ctrl.size(); i++)
        ctrl[i].z = tableZ(ctrl[i].x, ctrl[i].y) + 0.006f;
    std::vector<Vec3> path = catmullRom(ctrl, 6);
    std::vector<float> scales;
    for (size_t i = 0; i < path.size(); i++)
        scales.push_back(1.0f - 0.75f * float(i) / float(path.size() - 1));
    return plain(tube(path, 0.0065f, 10, scales), kSkin);
}

// Three whiskers a side, fanning out from the snout; their sniff weight
// grows towards the tips so they quiver more than they root.
Part makeWhiskers()
{
    Part all;
    for (float side : {-1.0f, 1.0f})
        for (int k = 0; k < 3; k++) {
            Vec3 root = {side * 0.006f, 0.102f, 0.045f + 0.003f * (k - 1)};
            Vec3 dir = normalize({side * 1.0f, 0.35f - 0.3f * k, 0.12f * (1 - k)});
            float len = 0.045f - 0.004f * k;
            std::vector<Vec3> path;
            for (int s = 0; s <= 6; s++) {
                float t = s / 6.0f;
                Vec3 p = root + dir * (len * t);
                p.z -= 0.006f * t * t;  // droop
                p.y -= 0.004f * t * t;
                path.push_back(p);
            }
            std::vector<float> scales;
            for (size_t s = 0; s < path.size(); s++)
                scales.push_back(1.0f - 0.8f * float(s) / float(path.size() - 1));
            Mesh w = region(tube(path, 0.0005f, 4, scales, false), kWhisker);
            size_t first = all.mesh.positions.size();
            all.mesh = merge(all.mesh, w);
            for (size_t i = first; i < all.mesh.positions.size(); i++) {
                float along = length(all.mesh.positions[i] - root) / len;
                all.sniff.push_back(0.5f + 0.5f * std::clamp(along, 0.0f, 1.0f));
            }
        }
    return all;
}

// Fur strands run along v; the head end of the body (high v) is lighter and
// the very tip is the pink nose. The belly (lathe angle near -z) is pale.
void paintRat(Image &p)
{
    const int w = p.width, h = p.height;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            float u = (x + 0.5f) / w, v = (y + 0.5f) / h;  // v = 0 at the bottom row
            float r, g, b;
            if (u < 0.5f) {
                float fu = u / 0.5f;
                float strands = latticeFbm(fu * 160, v * 14, 160, 3, 7);
                float clumps = latticeFbm(fu * 20, v * 6, 20, 3, 8);
                float tone = 0.55f + 0.5f * strands * (0.6f + 0.6f * clumps);
                float belly = smooth(0.35f, 0.15f, std::fabs(fu - 0.75f));
                float head = smooth(0.75f, 0.95f, v);
                r = (0.38f + 0.25f * belly + 0.05f * head) * tone;
                g = (0.32f + 0.24f * belly + 0.04f * head) * tone;
                b = (0.27f + 0.22f * belly) * tone;
                float nose = smooth(0.962f, 0.975f, v);
                r += (0.85f - r) * nose;
                g += (0.5f - g) * nose;
                b += (0.52f - b) * nose;
            } else if (v >= 0.5f) {
                // skin: tail, feet; fine scale rings along v
                float ring = 0.85f + 0.15f * std::sin(v * 400.0f);
                float n = latticeFbm(u * 30, v * 30, 30, 3, 11);
                r = (0.82f + 0.1f * n) * ring;
                g = (0.58f + 0.08f * n) * ring;
                b = (0.56f + 0.08f * n) * ring;
            } else if (v >= 0.25f && u < 0.75f) {
                // eye: black with a catch-light high on the ball
                float fu = (u - 0.5f) / 0.25f, fv = (v - 0.25f) / 0.25f;
                float glint = std::exp(-((fu - 0.5f) * (fu - 0.5f) + (fv - 0.75f) * (fv - 0.75f)) * 300);
                r = 0.03f + glint;
                g = 0.02f + glint;
                b = 0.03f + glint;
            } else if (v >= 0.25f) {
                r = g = b = 0.85f;  // whiskers
            } else {
                // ear: thin pink skin, fur towards the rim
                float fv = (v - 0.0f) / 0.25f;
                float n = latticeFbm(u * 40, v * 40, 40, 3, 13);
                float rim = smooth(0.6f, 0.95f, fv);
                r = (0.75f - 0.3f * rim) * (0.9f + 0.1f * n);
                g = (0.52f - 0.2f * rim) * (0.9f + 0.1f * n);
                b = (0.5f - 0.22f * rim) * (0.9f + 0.1f * n);
            }
            setPixel(p, x, h - 1 - y, {r, g, b});
        }
}

}  // namespace

bool writeRatAssets()
{
    std::vector<Part> parts = {makeBody(),        makeEar(-1),       makeEar(1),       makeEye(-1),
                               makeEye(1),        makeLeg(-1, true), makeLeg(1, true), makeLeg(-1, false),
                               makeLeg(1, false), makeTail(),        makeWhiskers()};
    Mesh rat;
    std::vector<float> sniff;
    for (const Part &p : parts) {
        rat = merge(rat, p.mesh);
        sniff.insert(sniff.end(), p.sniff.begin(), p.sniff.end());
    }
    if (!writeOBJ("data/rat.obj", rat))
        return false;

    // One "v" line per vertex, so vertex i is position i for the loader, the
    // bone and the sniff buffer alike.
    FILE *f = std::fopen("data/ratbone.txt", "w");
    if (!f)
        return false;
    std::fprintf(f, "head 0 0.02 0.035 0 0.116 0.05\n");
    for (size_t i = 0; i < rat.positions.size(); i++) {
        // the whole rat is listed: the bone lowers its rest positions a
        // little, so leaving the body out would tear the neck
        float y = rat.positions[i].y;
        float weight = y >= kHeadFromY ? 0.1f + 0.9f * std::min(1.0f, (y - kHeadFromY) / 0.05f)
                                       : -0.9f + 1.0f * smooth(kNeckToY, kHeadFromY, y);
        std::fprintf(f, "%zu %.4f\n", i, weight);
    }
    bool ok = std::fclose(f) == 0;

    // The sniff buffer holds three floats per position but the shader reads
    // the first one per vertex: line i + 1 is vertex i's weight, the rest 0.
    f = std::fopen("data/ratvertex.txt", "w");
    if (!f)
        return false;
    for (size_t i = 0; i < 3 * rat.positions.size(); i++)
        std::fprintf(f, "%.4f\n", i < sniff.size() ? sniff[i] : 0.0f);
    ok = std::fclose(f) == 0 && ok;

    Image tex = makeImage(512, 512);
    paintRat(tex);
    std::printf("rat: %zu vertices, %zu triangles\n", rat.positions.size(), triangleCount(rat));
    return ok && writePNG("data/rat.png", tex);
}
