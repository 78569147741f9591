// Mesh primitives and operations for the asset generators.
#include "mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

namespace mk {

namespace {

// Builds and edits indexed triangle meshes whose positions, normals and uvs are parallel arrays,
// with triangles wound counter-clockwise seen from outside. Primitives append vertices through
// addVertex and join them by grid arithmetic; those with poles finish with compact to drop
// vertices left unused. Operations that work per face split the mesh with unweld, rewrite the
// corners, and mostly join equal ones again with weld. extrude chains loop clean-up, inset, side
// walls, smoothing and caps, and the operations take meshes by value or const reference and return
// the result, so no state is shared between calls.
constexpr float kPi = 3.14159265358979323846f;

float radians(float degrees)
{
    return degrees * kPi / 180.0f;
}

// Comparing raw bits gives the map keys a strict order even for NaN, but it has no tolerance:
// points differing in the last bit stay separate.
uint32_t bits(float f)
{
    if (f == 0.0f)
        f = 0.0f;  // -0 and +0 are the same point
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

using PosKey = std::tuple<uint32_t, uint32_t, uint32_t>;
using VertKey = std::tuple<uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>;

// Position alone, so corners that differ in normal or uv still land in one group in smoothNormals.
PosKey posKey(Vec3 p)
{
    return {bits(p.x), bits(p.y), bits(p.z)};
}

VertKey vertKey(Vec3 p, Vec3 n, Vec2 t)
{
    return {bits(p.x), bits(p.y), bits(p.z), bits(n.x), bits(n.y), bits(n.z), bits(t.x), bits(t.y)};
}

// Pushing to all three arrays together keeps them equally long, which the index arithmetic
// elsewhere relies on.
uint32_t addVertex(Mesh &m, Vec3 p, Vec3 n, Vec2 t)
{
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.uvs.push_back(t);
    return uint32_t(m.positions.size() - 1);
}

// One vertex per corner, so per-face attributes can be set freely.
Mesh unweld(const Mesh &m)
{
    Mesh out;
    for (const Tri &t : m.triangles) {
        // The corners of triangle t end up at 3t, 3t + 1 and 3t + 2. flatNormals, smoothNormals,
        // boxUV and cylindricalUV index them that way.
        uint32_t base = uint32_t(out.positions.size());
        for (uint32_t v : {t.a, t.b, t.c})
            addVertex(out, m.positions[v], m.normals[v], m.uvs[v]);
        out.triangles.push_back({base, base + 1, base + 2});
    }
    return out;
}

// Shares vertices that are equal in position, normal and uv; order of first use.
Mesh weld(const Mesh &m)
{
    Mesh out;
    std::map<VertKey, uint32_t> seen;
    // UINT32_MAX marks an old vertex not met yet; later uses take the stored index and skip the
    // map lookup.
    std::vector<uint32_t> remap(m.positions.size(), UINT32_MAX);
    auto map = [&](uint32_t v) {
        if (remap[v] != UINT32_MAX)
            return remap[v];
        VertKey k = vertKey(m.positions[v], m.normals[v], m.uvs[v]);
        auto it = seen.find(k);
        uint32_t idx = it != seen.end() ? it->second : addVertex(out, m.positions[v], m.normals[v], m.uvs[v]);
        // Does nothing when the key is already there, so the first vertex with these values keeps
        // its index.
        seen.emplace(k, idx);
        remap[v] = idx;
        return idx;
    };
    for (const Tri &t : m.triangles) {
        uint32_t a = map(t.a), b = map(t.b), c = map(t.c);
        out.triangles.push_back({a, b, c});
    }
    return out;
}

// Drops vertices no triangle uses (the seam copies of a pole), keeping the order.
Mesh compact(Mesh m)
{
    // UINT32_MAX means unused and 0 means used, until the second pass replaces 0 with the new
    // index. With four vertices and one triangle {0, 2, 3}, vertex 1 is dropped and the triangle
    // becomes {0, 1, 2}.
    std::vector<uint32_t> remap(m.positions.size(), UINT32_MAX);
    for (const Tri &t : m.triangles)
        remap[t.a] = remap[t.b] = remap[t.c] = 0;
    Mesh out;
    for (size_t v = 0; v < m.positions.size(); ++v)
        if (remap[v] == 0)
            remap[v] = addVertex(out, m.positions[v], m.normals[v], m.uvs[v]);
    for (const Tri &t : m.triangles)
        out.triangles.push_back({remap[t.a], remap[t.b], remap[t.c]});
    return out;
}

// Left unnormalised: the length is twice the triangle's area, and a degenerate triangle gives
// zero.
Vec3 faceNormal(const Mesh &m, const Tri &t)
{
    return cross(m.positions[t.b] - m.positions[t.a], m.positions[t.c] - m.positions[t.a]);
}

Vec3 anyPerpendicular(Vec3 t)
{
    // Expects a unit vector. Crossing with x would be nearly zero when t points almost along x, so
    // y takes over there.
    Vec3 axis = std::fabs(t.x) < 0.9f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    return normalize(cross(t, axis));
}

// Normal of a closed counter-clockwise 2D loop at point i (outward).
Vec2 loopNormal(const std::vector<Vec2> &loop, size_t i)
{
    size_t n = loop.size();
    // The chord between the two neighbours, turned a quarter clockwise. On the square (0,0),
    // (1,0), (1,1), (0,1), point 1 has the chord (1,1) and the normal (0.71, -0.71). Adding n
    // before subtracting 1 keeps the unsigned index from wrapping.
    Vec2 d = loop[(i + 1) % n] - loop[(i + n - 1) % n];
    float l = std::sqrt(d.x * d.x + d.y * d.y);
    if (l == 0)
        return {0, 0};
    return {d.y / l, -d.x / l};
}

float signedArea(const std::vector<Vec2> &c)
{
    // Shoelace sum, positive for a counter-clockwise loop; doubles limit the cancellation between
    // large products.
    double a = 0;
    for (size_t i = 0; i < c.size(); ++i) {
        const Vec2 &p = c[i], &q = c[(i + 1) % c.size()];
        a += double(p.x) * q.y - double(q.x) * p.y;
    }
    return float(a * 0.5);
}

bool insideLoop(const std::vector<Vec2> &c, Vec2 p)
{
    bool in = false;
    for (size_t i = 0, j = c.size() - 1; i < c.size(); j = i++) {
        // Counts the edges crossed by a ray towards +x. The strict test on one side and not the
        // other counts a shared vertex once, and it rules out horizontal edges before the division
        // by the y difference.
        if ((c[i].y > p.y) != (c[j].y > p.y) && p.x < (c[j].x - c[i].x) * (p.y - c[i].y) / (c[j].y - c[i].y) + c[i].x)
            in = !in;
    }
    return in;
}

// sin and cos of step i of n around a full turn; the last step is exactly the first,
// so seam vertices coincide and the surface stays closed
Vec2 turn(int i, int n)
{
    // The result is (sin, cos), so callers that use it as x and z start at +z and turn towards +x.
    if (i % n == 0)
        return {0, 1};
    float a = 2 * kPi * float(i) / float(n);
    return {std::sin(a), std::cos(a)};
}

}  // namespace

// --- vectors and matrices -----------------------------------------------------

float dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 cross(Vec3 a, Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float length(Vec3 a)
{
    return std::sqrt(dot(a, a));
}
Vec3 normalize(Vec3 a)
{
    float l = length(a);
    // A zero vector stays zero instead of becoming NaN; several callers rely on this and test the
    // length.
    return l > 0 ? a * (1.0f / l) : Vec3{};
}

Mat4 operator*(const Mat4 &a, const Mat4 &b)
{
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            // Elements are stored by column, m[column * 4 + row]. The product applies b first and
            // then a.
            for (int k = 0; k < 4; ++k)
                s += a.m[k * 4 + row] * b.m[c * 4 + k];
            r.m[c * 4 + row] = s;
        }
    return r;
}

Mat4 translation(Vec3 d)
{
    Mat4 r;
    r.m[12] = d.x, r.m[13] = d.y, r.m[14] = d.z;
    return r;
}

Mat4 rotation(Vec3 axis, float degrees)
{
    // The axis must not be zero but need not be unit length. The turn is right-handed: 90 degrees
    // about y takes (0,0,1) to (1,0,0).
    Vec3 u = normalize(axis);
    float a = radians(degrees), c = std::cos(a), s = std::sin(a), t = 1 - c;
    Mat4 r;
    r.m[0] = t * u.x * u.x + c, r.m[4] = t * u.x * u.y - s * u.z, r.m[8] = t * u.x * u.z + s * u.y;
    r.m[1] = t * u.x * u.y + s * u.z, r.m[5] = t * u.y * u.y + c, r.m[9] = t * u.y * u.z - s * u.x;
    r.m[2] = t * u.x * u.z - s * u.y, r.m[6] = t * u.y * u.z + s * u.x, r.m[10] = t * u.z * u.z + c;
    return r;
}

Mat4 scaling(Vec3 s)
{
    Mat4 r;
    r.m[0] = s.x, r.m[5] = s.y, r.m[10] = s.z;
    return r;
}

Vec3 transformPoint(const Mat4 &m, Vec3 p)
{
    // Treats the matrix as affine: the bottom row is not read and there is no division by w.
    return {m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12], m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13],
            m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14]};
}

// --- primitives -------------------------------------------------------------------

Mesh box(Vec3 size)
{
    // normal, u axis, v axis with u × v = normal so the quads wind outwards
    static constexpr float faces[6][9] = {
        {1, 0, 0, 0, 0, -1, 0, 1, 0}, {-1, 0, 0, 0, 0, 1, 0, 1, 0}, {0, 1, 0, 1, 0, 0, 0, 0, -1},
        {0, -1, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 1, 1, 0, 0, 0, 1, 0},  {0, 0, -1, -1, 0, 0, 0, 1, 0},
    };
    static constexpr float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    Mesh m;
    for (const auto &f : faces) {
        Vec3 n{f[0], f[1], f[2]}, u{f[3], f[4], f[5]}, v{f[6], f[7], f[8]};
        // Faces share no vertices, so each keeps its flat normal and full uv square: 24 vertices
        // and 12 triangles.
        uint32_t base = uint32_t(m.positions.size());
        for (const auto &c : corners) {
            // The corner is first placed on a cube of side 1 and then stretched, so size {2, 1, 1}
            // puts the +x face at x = 1. Axis-aligned stretching leaves these normals right for
            // positive sizes.
            Vec3 p = n * 0.5f + u * c[0] + v * c[1];
            addVertex(m, {p.x * size.x, p.y * size.y, p.z * size.z}, n, {c[0] + 0.5f, c[1] + 0.5f});
        }
        m.triangles.push_back({base, base + 1, base + 2});
        m.triangles.push_back({base, base + 2, base + 3});
    }
    return m;
}

static void addDisc(Mesh &m, float radius, float y, int segments, bool up)
{
    // The tip of a cone has no cap.
    if (radius <= 0)
        return;
    Vec3 n{0, up ? 1.0f : -1.0f, 0};
    uint32_t centre = addVertex(m, {0, y, 0}, n, {0.5f, 0.5f});
    // The rim holds segments + 1 vertices, the last repeating the first, so the fan below needs no
    // wrap-around.
    for (int i = 0; i <= segments; ++i) {
        Vec2 sc = turn(i, segments);
        float s = sc.x, c = sc.y;
        addVertex(m, {radius * s, y, radius * c}, n, {0.5f + 0.5f * s, 0.5f + 0.5f * c});
    }
    for (int i = 0; i < segments; ++i) {
        uint32_t a = centre + 1 + uint32_t(i), b = a + 1;
        // Going from a to b turns from +z towards +x, which is counter-clockwise seen from above;
        // the lower disc needs the reverse.
        m.triangles.push_back(up ? Tri{centre, a, b} : Tri{centre, b, a});
    }
}

Mesh cone(float bottomRadius, float topRadius, float height, int segments, bool caps)
{
    segments = std::max(segments, 3);
    Mesh m;
    float h = height * 0.5f;
    for (int i = 0; i <= segments; ++i) {
        Vec2 sc = turn(i, segments);
        float s = sc.x, c = sc.y;
        // Perpendicular to the slanted side. With bottom radius 1, top radius 0 and height 1 it
        // leans outward and up equally; with equal radii it is horizontal.
        Vec3 n = normalize(Vec3{s * height, bottomRadius - topRadius, c * height});
        float u = float(i) / float(segments);
        addVertex(m, {bottomRadius * s, -h, bottomRadius * c}, n, {u, 0});
        addVertex(m, {topRadius * s, h, topRadius * c}, n, {u, 1});
    }
    for (uint32_t i = 0; i < uint32_t(segments); ++i) {
        // Each step added a bottom vertex at an even index and a top one after it, so a and d
        // belong to this step, b and c to the next.
        uint32_t a = 2 * i, b = a + 2, c = a + 3, d = a + 1;
        // This triangle has its edge a-b on the bottom ring, which shrinks to a point at radius 0;
        // the next one does the same on the top ring.
        if (bottomRadius > 0)
            m.triangles.push_back({a, b, c});
        if (topRadius > 0)
            m.triangles.push_back({a, c, d});
    }
    if (caps) {
        addDisc(m, topRadius, h, segments, true);
        addDisc(m, bottomRadius, -h, segments, false);
    }
    return compact(std::move(m));
}

Mesh cylinder(float radius, float height, int segments, bool caps)
{
    return cone(radius, radius, height, segments, caps);
}

Mesh lathe(const std::vector<Vec2> &profile, int segments, float degrees)
{
    Mesh m;
    size_t n = profile.size();
    // A profile of one point has no surface, so the mesh is empty.
    if (n < 2)
        return m;
    segments = std::max(segments, 1);
    // profile normals; a repeated point splits the normal into both one-sided tangents
    std::vector<Vec2> pn(n);
    for (size_t k = 0; k < n; ++k) {
        // A missing or equal neighbour falls back to the point itself, giving a one-sided tangent.
        // For (1,0), (1,1), (1,1), (0,1) the first copy of (1,1) gets the normal (1,0) and the
        // second (0,1), which makes a sharp rim.
        Vec2 prev = profile[k], next = profile[k];
        if (k > 0 && (profile[k - 1].x != profile[k].x || profile[k - 1].y != profile[k].y))
            prev = profile[k - 1];
        if (k + 1 < n && (profile[k + 1].x != profile[k].x || profile[k + 1].y != profile[k].y))
            next = profile[k + 1];
        Vec2 t = next - prev;
        float l = std::sqrt(t.x * t.x + t.y * t.y);
        // The tangent is turned clockwise, so a profile has to run upwards for its normals and
        // faces to point away from the axis. A point with no distinct neighbour gets (1,0).
        pn[k] = l > 0 ? Vec2{t.y / l, -t.x / l} : Vec2{1, 0};
    }
    // Distance along the profile, so v follows real length and not the number of points.
    std::vector<float> along(n, 0);
    for (size_t k = 1; k < n; ++k) {
        Vec2 d = profile[k] - profile[k - 1];
        along[k] = along[k - 1] + std::sqrt(d.x * d.x + d.y * d.y);
    }
    // Avoids dividing by zero when all the points coincide.
    float total = along[n - 1] > 0 ? along[n - 1] : 1;
    for (int i = 0; i <= segments; ++i) {
        float a = radians(degrees) * float(i) / float(segments), s = std::sin(a), c = std::cos(a);
        // Only a full turn has to close on itself exactly; other angles end wherever they reach.
        if (degrees == 360.0f) {
            Vec2 sc = turn(i, segments);
            s = sc.x, c = sc.y;
        }
        for (size_t k = 0; k < n; ++k) {
            Vec2 p = profile[k];
            addVertex(m, {p.x * s, p.y, p.x * c}, normalize(Vec3{pn[k].x * s, pn[k].y, pn[k].x * c}),
                      {float(i) / float(segments), along[k] / total});
        }
    }
    for (uint32_t i = 0; i < uint32_t(segments); ++i)
        for (uint32_t k = 0; k + 1 < n; ++k) {
            // Vertices lie in columns of n per step, so adding n moves one step round and adding 1
            // moves one point along the profile.
            uint32_t a = i * uint32_t(n) + k, b = a + uint32_t(n), c = b + 1, d = a + 1;
            if (profile[k].x == profile[k + 1].x && profile[k].y == profile[k + 1].y)
                continue;  // a crease
            // On the axis the edge a-b has no length. The comparison is exact, so a profile meant
            // to touch the axis must have x exactly 0.
            if (profile[k].x != 0)
                m.triangles.push_back({a, b, c});
            if (profile[k + 1].x != 0)
                m.triangles.push_back({a, c, d});
        }
    return compact(std::move(m));
}

Mesh sphere(float radius, int segments, int rings)
{
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    Mesh m;
    for (int j = 0; j <= rings; ++j) {
        float th = kPi * float(j) / float(rings), st = std::sin(th), ct = std::cos(th);
        for (int i = 0; i <= segments; ++i) {
            Vec2 ph = turn(i, segments);
            Vec3 n{st * ph.x, ct, st * ph.y};
            float u = float(i) / float(segments);
            if (j == 0 || j == rings) {
                // The computed sine of pi is not quite 0, so the pole normal is set outright, and
                // with it the position.
                n = {0, ct > 0 ? 1.0f : -1.0f, 0};
                u += 0.5f / float(segments);  // a pole vertex serves the one triangle to its right
            }
            addVertex(m, n * radius, n, {u, 1.0f - float(j) / float(rings)});
        }
    }
    uint32_t row = uint32_t(segments) + 1;
    for (uint32_t j = 0; j < uint32_t(rings); ++j)
        for (uint32_t i = 0; i < uint32_t(segments); ++i) {
            // a and b lie on the upper ring, c and d on the one below.
            uint32_t a = j * row + i, b = a + 1, c = a + row, d = c + 1;
            // In the last band c and d are both the pole. In the first, a is chosen over b because
            // both are the pole and a has the u centred on this segment: with 8 segments, 0.0625
            // between 0 and 0.125.
            if (j + 1 < uint32_t(rings))
                m.triangles.push_back({c, d, j == 0 ? a : b});
            // Left out of the first band, where a and b are the same pole point.
            if (j > 0)
                m.triangles.push_back({c, b, a});
        }
    return compact(std::move(m));
}

Mesh capsule(float radius, float length, int segments, int rings)
{
    // a lathe of two quarter circles joined by the straight part
    rings = std::max(rings, 1);
    std::vector<Vec2> profile;
    // `length` covers the straight part alone; the whole capsule is length + 2 · radius tall.
    float h = length * 0.5f;
    for (int j = 0; j <= rings; ++j) {
        float a = kPi * 0.5f * float(j) / float(rings);
        // Starts at the bottom pole, because lathe needs a profile that runs upwards.
        profile.push_back({radius * std::sin(a), -h - radius * std::cos(a)});
    }
    for (int j = 0; j <= rings; ++j) {
        float a = kPi * 0.5f * float(j) / float(rings);
        profile.push_back({radius * std::cos(a), h + radius * std::sin(a)});
    }
    profile.front().x = profile.back().x = 0;  // exact poles, so their slivers are dropped
    Mesh m = lathe(profile, segments);
    // the profile is round, so its normals are the exact sphere normals
    for (size_t v = 0; v < m.positions.size(); ++v) {
        Vec3 p = m.positions[v];
        // The centre of the half sphere the vertex belongs to. Vertices at y = h or -h are level
        // with it, so their normals are horizontal and suit the straight part as well.
        Vec3 c{0, p.y > 0 ? h : -h, 0};
        Vec3 n = normalize(p - c);
        // The parameter `length` hides the function, hence the qualified name. At radius 0 the
        // lathe's normal is kept.
        if (mk::length(n) > 0)
            m.normals[v] = n;
    }
    return m;
}

Mesh icosphere(float radius, int subdivisions)
{
    // The golden ratio, which makes the twelve corners below those of a regular icosahedron.
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    std::vector<Vec3> p = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                           {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    std::vector<Tri> f = {{0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                          {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                          {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    for (Vec3 &v : p)
        v = normalize(v);
    for (int s = 0; s < subdivisions; ++s) {
        std::map<std::pair<uint32_t, uint32_t>, uint32_t> mid;
        auto midpoint = [&](uint32_t a, uint32_t b) {
            // Neighbouring triangles walk a shared edge in opposite directions; sorting the ends
            // makes both find the same midpoint, so the surface stays joined.
            auto key = std::minmax(a, b);
            auto it = mid.find(key);
            if (it != mid.end())
                return it->second;
            // Pushing the midpoint out to the unit sphere is what rounds the shape.
            p.push_back(normalize(p[a] + p[b]));
            uint32_t idx = uint32_t(p.size() - 1);
            mid.emplace(key, idx);
            return idx;
        };
        std::vector<Tri> next;
        for (const Tri &tr : f) {
            uint32_t ab = midpoint(tr.a, tr.b), bc = midpoint(tr.b, tr.c), ca = midpoint(tr.c, tr.a);
            // Three corner triangles and the middle one, in the parent's winding. Each level
            // multiplies the count by 4, so two subdivisions give 20 · 16 = 320.
            next.insert(next.end(), {{tr.a, ab, ca}, {tr.b, bc, ab}, {tr.c, ca, bc}, {ab, bc, ca}});
        }
        f = std::move(next);
    }
    Mesh m;
    // The clamp guards asin against a unit y that rounding pushed just past 1.
    for (Vec3 n : p)
        addVertex(m, n * radius, n,
                  {0.5f + std::atan2(n.x, n.z) / (2 * kPi), 0.5f + std::asin(std::clamp(n.y, -1.0f, 1.0f)) / kPi});
    m.triangles = f;
    return m;
}

Mesh torus(float majorRadius, float minorRadius, int segments, int sides)
{
    segments = std::max(segments, 3);
    sides = std::max(sides, 3);
    Mesh m;
    for (int i = 0; i <= segments; ++i) {
        Vec2 ph = turn(i, segments);
        Vec3 d{ph.x, 0, ph.y};
        for (int j = 0; j <= sides; ++j) {
            Vec2 th = turn(j, sides);  // (sin, cos)
            // th.y is the cosine, so j = 0 lies on the outer equator and the section then turns
            // upwards.
            Vec3 n = d * th.y + Vec3{0, th.x, 0};
            addVertex(m, d * majorRadius + n * minorRadius, n, {float(i) / float(segments), float(j) / float(sides)});
        }
    }
    // Both directions carry a repeated last vertex so that u and v can reach 1; vertices on the
    // seams coincide but are not shared.
    uint32_t row = uint32_t(sides) + 1;
    for (uint32_t i = 0; i < uint32_t(segments); ++i)
        for (uint32_t j = 0; j < uint32_t(sides); ++j) {
            uint32_t a = i * row + j, b = a + row, c = b + 1, d = a + 1;
            m.triangles.push_back({a, b, c});
            m.triangles.push_back({a, c, d});
        }
    return m;
}

std::vector<Vec2> circle(float radius, int n)
{
    std::vector<Vec2> c;
    // The first point is not repeated at the end: loops here close implicitly. The order is
    // counter-clockwise from +x.
    for (int i = 0; i < n; ++i) {
        float a = 2 * kPi * float(i) / float(n);
        c.push_back({radius * std::cos(a), radius * std::sin(a)});
    }
    return c;
}

std::vector<Vec3> catmullRom(const std::vector<Vec3> &pts, int perSpan)
{
    if (pts.size() < 2)
        return pts;
    perSpan = std::max(perSpan, 1);
    std::vector<Vec3> out;
    size_t n = pts.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        // The curve passes through p1 and p2, and p0 and p3 shape its slopes; at either end the
        // end point stands in for the missing neighbour.
        Vec3 p0 = pts[i > 0 ? i - 1 : 0], p1 = pts[i], p2 = pts[i + 1], p3 = pts[std::min(i + 2, n - 1)];
        // Stops short of t = 1, which is the next span's start. Four points with perSpan 8 give 3
        // · 8 + 1 = 25 points.
        for (int s = 0; s < perSpan; ++s) {
            float t = float(s) / float(perSpan), t2 = t * t, t3 = t2 * t;
            Vec3 q = (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
                      (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
                     0.5f;
            out.push_back(q);
        }
    }
    out.push_back(pts.back());
    return out;
}

Mesh sweep(const std::vector<Vec3> &path, const std::vector<Vec2> &profileIn, const std::vector<float> &scales,
           bool caps)
{
    Mesh m;
    size_t n = path.size();
    // A path needs two points and a profile three; otherwise the mesh is empty, caps included.
    if (n < 2 || profileIn.size() < 3)
        return m;
    std::vector<Vec2> profile = profileIn;
    // A clockwise profile would turn the walls inside out.
    if (signedArea(profile) < 0)
        std::reverse(profile.begin(), profile.end());
    size_t pm = profile.size();
    // rotation-minimising frames by projecting the previous normal
    std::vector<Vec3> T(n), N(n), B(n);
    for (size_t k = 0; k < n; ++k) {
        // Uses both neighbours inside the path and one at its ends. When they coincide there is no
        // direction, and the previous tangent carries on.
        Vec3 d = path[std::min(k + 1, n - 1)] - path[k > 0 ? k - 1 : 0];
        T[k] = length(d) > 0 ? normalize(d) : (k > 0 ? T[k - 1] : Vec3{0, 0, 1});
    }
    N[0] = anyPerpendicular(T[0]);
    for (size_t k = 1; k < n; ++k) {
        // Removing the part along the new tangent turns the frame as little as possible. If almost
        // nothing is left, as at a right-angle bend along the old normal, a fresh perpendicular is
        // chosen, which may twist the profile.
        Vec3 q = N[k - 1] - T[k] * dot(N[k - 1], T[k]);
        N[k] = length(q) > 1e-6f ? normalize(q) : anyPerpendicular(T[k]);
    }
    // With this order N × B = T, so a counter-clockwise profile appears counter-clockwise when
    // looking back along the path.
    for (size_t k = 0; k < n; ++k)
        B[k] = cross(T[k], N[k]);
    float total = 0;
    std::vector<float> along(n, 0);
    for (size_t k = 1; k < n; ++k)
        along[k] = total += length(path[k] - path[k - 1]);
    if (total <= 0)
        total = 1;
    auto place = [&](size_t k, Vec2 q) {
        // Path points beyond the end of `scales` use 1, so an empty list means a constant size.
        float s = k < scales.size() ? scales[k] : 1.0f;
        return path[k] + N[k] * (q.x * s) + B[k] * (q.y * s);
    };
    for (size_t k = 0; k < n; ++k)
        for (size_t j = 0; j <= pm; ++j) {
            // j = pm repeats the first profile point with u = 1, so the texture does not run
            // backwards over the last side.
            Vec2 pn = loopNormal(profile, j % pm);
            addVertex(m, place(k, profile[j % pm]), normalize(N[k] * pn.x + B[k] * pn.y),
                      {float(j) / float(pm), along[k] / total});
        }
    uint32_t row = uint32_t(pm) + 1;
    for (uint32_t k = 0; k + 1 < n; ++k)
        for (uint32_t j = 0; j < pm; ++j) {
            // a to b follows the profile and a to d follows the path.
            uint32_t a = k * row + j, b = a + 1, c = b + row, d = a + row;
            m.triangles.push_back({a, b, c});
            m.triangles.push_back({a, c, d});
        }
    if (caps) {
        // The profile is tessellated once in its own plane, then placed at both ends with the
        // frame and scale the walls used, so the rims match.
        Mesh cap = triangulate({profile});
        for (size_t end = 0; end < 2; ++end) {
            size_t k = end == 0 ? 0 : n - 1;
            Mesh c = cap;
            for (size_t v = 0; v < c.positions.size(); ++v) {
                c.positions[v] = place(k, {c.positions[v].x, c.positions[v].y});
                c.normals[v] = end == 0 ? T[k] * -1.0f : T[k];
            }
            // The start cap looks back along the path, so its winding is turned to agree with the
            // normals set above.
            if (end == 0)
                for (Tri &t : c.triangles)
                    std::swap(t.b, t.c);
            m = merge(std::move(m), c);
        }
    }
    return m;
}

Mesh tube(const std::vector<Vec3> &path, float radius, int sides, const std::vector<float> &scales, bool caps)
{
    // Three sides are the fewest sweep accepts.
    return sweep(path, circle(radius, std::max(sides, 3)), scales, caps);
}

// --- extrusion -----------------------------------------------------------------

// Drops repeated points and points on a straight run: the caps' tessellator
// would skip them and leave T-junctions against the sides.
static std::vector<Vec2> simplifyLoop(std::vector<Vec2> c)
{
    // Removing a point gives its neighbours a new angle, so passes repeat until one removes
    // nothing.
    bool changed = true;
    while (changed && c.size() >= 3) {
        changed = false;
        for (size_t i = 0; i < c.size() && c.size() >= 3; ++i) {
            Vec2 a = c[(i + c.size() - 1) % c.size()], b = c[i], d = c[(i + 1) % c.size()];
            Vec2 ab = b - a, bd = d - b;
            float cr = ab.x * bd.y - ab.y * bd.x, dt = ab.x * bd.x + ab.y * bd.y;
            float lab = std::sqrt(ab.x * ab.x + ab.y * ab.y), lbd = std::sqrt(bd.x * bd.x + bd.y * bd.y);
            // The cross product divided by both lengths is the sine of the turn, which makes the
            // limit independent of scale. A positive dot product is also required, so a spike that
            // doubles straight back is kept. In (0,0), (1,0), (2,0) the middle point goes.
            if (lab == 0 || lbd == 0 || (std::fabs(cr) <= 1e-6f * lab * lbd && dt > 0)) {
                c.erase(c.begin() + long(i));
                changed = true;
                // The next point has moved into this slot. At i = 0 the unsigned index wraps and
                // the loop's increment brings it back to 0.
                --i;
            }
        }
    }
    return c;
}

static Outline orientOutline(const Outline &in)
{
    Outline out;
    for (const auto &c : in) {
        std::vector<Vec2> s = simplifyLoop(c);
        // A loop that collapsed to a line or a point is left out.
        if (s.size() >= 3)
            out.push_back(std::move(s));
    }
    for (size_t i = 0; i < out.size(); ++i) {
        // Counts the loops around this one, so the winding of the input does not matter. For a
        // ring the outer loop has depth 0 and the hole 1; an island inside the hole has 2 and is
        // solid again. Only the first point is tested, so loops must not cross.
        int depth = 0;
        for (size_t j = 0; j < out.size(); ++j)
            if (j != i && insideLoop(out[j], out[i][0]))
                ++depth;
        // outer loops counter-clockwise, holes clockwise: the solid is always on the left
        bool wantCCW = depth % 2 == 0;
        if ((signedArea(out[i]) > 0) != wantCCW)
            std::reverse(out[i].begin(), out[i].end());
    }
    return out;
}

// Moves every point of an oriented loop into the solid by `d`, along the mitre.
static std::vector<Vec2> insetLoop(const std::vector<Vec2> &c, float d)
{
    size_t n = c.size();
    std::vector<Vec2> out(n);
    for (size_t i = 0; i < n; ++i) {
        // The edges into and out of the point. The solid lies to the left of both, so the left
        // normals point inwards for outer loops and holes alike.
        Vec2 e0 = c[i] - c[(i + n - 1) % n], e1 = c[(i + 1) % n] - c[i];
        auto left = [](Vec2 e) {
            float l = std::sqrt(e.x * e.x + e.y * e.y);
            return l > 0 ? Vec2{-e.y / l, e.x / l} : Vec2{0, 0};
        };
        Vec2 n0 = left(e0), n1 = left(e1), s = n0 + n1;
        float l = std::sqrt(s.x * s.x + s.y * s.y);
        // The edges run in opposite directions and their normals cancel, leaving no bisector to
        // follow.
        if (l < 1e-6f) {
            out[i] = c[i] + n1 * d;
            continue;
        }
        Vec2 mdir = s * (1.0f / l);
        // Moving both edges by d takes d / cosHalf along the bisector. At a square corner cosHalf
        // is 0.71, so the point moves 1.41 d, which is d in x and in y. The floor of 1/3 limits
        // the move to 3 d.
        float cosHalf = std::max(mdir.x * n1.x + mdir.y * n1.y, 1.0f / 3.0f);  // cap spikes at sharp tips
        out[i] = c[i] + mdir * (d / cosHalf);
    }
    return out;
}

Mesh extrude(const Outline &outlineIn, float depth, float creaseDegrees, float bevel)
{
    Outline outline = orientOutline(outlineIn);
    Mesh out;
    if (outline.empty())
        return out;
    float h = depth * 0.5f;
    // Two bevels cannot take more than the whole depth. Depth must not be negative, as clamp needs
    // its lower bound no greater than its upper.
    bevel = std::clamp(bevel, 0.0f, h);
    Outline inset = outline;
    if (bevel > 0)
        for (auto &c : inset)
            c = insetLoop(c, bevel);

    // rings from front to back: (loops, z)
    std::vector<std::pair<const Outline *, float>> rings;
    // Depth 0.2 with bevel 0.05 gives rings at z = 0.1, 0.05, -0.05 and -0.1, joined by three
    // bands. Without a bevel there are two rings and one band. The rings point at the local
    // outlines, which must stay unchanged from here on.
    if (bevel > 0)
        rings.push_back({&inset, h});
    rings.push_back({&outline, h - bevel});
    rings.push_back({&outline, -h + bevel});
    if (bevel > 0)
        rings.push_back({&inset, -h});

    Mesh sides;
    for (size_t r = 0; r + 1 < rings.size(); ++r) {
        const Outline &A = *rings[r].first, &B = *rings[r + 1].first;
        float za = rings[r].second, zb = rings[r + 1].second;
        for (size_t ci = 0; ci < A.size(); ++ci) {
            // insetLoop keeps the number and order of points, so index i means the same corner in
            // both rings.
            const auto &ca = A[ci], &cb = B[ci];
            size_t n = ca.size();
            // u is the distance along this contour and restarts at 0 for the next one; v is the
            // depth z.
            float u = 0;
            for (size_t i = 0; i < n; ++i) {
                size_t j = (i + 1) % n;
                Vec2 e = ca[j] - ca[i];
                float un = u + std::sqrt(e.x * e.x + e.y * e.y);
                Vec3 pa{ca[i].x, ca[i].y, za}, pb{cb[i].x, cb[i].y, zb}, pc{cb[j].x, cb[j].y, zb},
                    pd{ca[j].x, ca[j].y, za};
                // Summing both triangles of the quad leaves a usable normal when one of them has
                // collapsed.
                Vec3 fn = normalize(cross(pb - pa, pc - pa) + cross(pc - pa, pd - pa));
                uint32_t a = addVertex(sides, pa, fn, {u, za}), b = addVertex(sides, pb, fn, {u, zb}),
                         c = addVertex(sides, pc, fn, {un, zb}), d = addVertex(sides, pd, fn, {un, za});
                sides.triangles.push_back({a, b, c});
                sides.triangles.push_back({a, c, d});
                u = un;
            }
        }
    }
    // Smoothing comes before the caps are added, so wall normals do not blend with the caps and
    // the rims stay sharp.
    sides = smoothNormals(std::move(sides), creaseDegrees);

    // The caps use the inset loops, which are the outermost rings of the walls; without a bevel
    // they equal the outline.
    Mesh front = translate(triangulate(inset), {0, 0, h});
    Mesh back = flipWinding(translate(triangulate(inset), {0, 0, -h}));
    return merge({front, sides, back});
}

// --- operations -------------------------------------------------------------------

Mesh transform(Mesh m, const Mat4 &t)
{
    const float *a = t.m;
    // cofactors of the upper 3x3 = det · inverse transpose
    float c[9] = {a[5] * a[10] - a[6] * a[9], a[6] * a[8] - a[4] * a[10], a[4] * a[9] - a[5] * a[8],
                  a[9] * a[2] - a[10] * a[1], a[10] * a[0] - a[8] * a[2], a[8] * a[1] - a[9] * a[0],
                  a[1] * a[6] - a[2] * a[5],  a[2] * a[4] - a[0] * a[6],  a[0] * a[5] - a[1] * a[4]};
    // Using cofactors avoids dividing by the determinant, and normalising later removes the extra
    // factor. Scaling by {2, 1, 1} gives cofactors 1, 2, 2, so the normal direction (1, 1, 0)
    // becomes (1, 2, 0), still perpendicular to the stretched surface.
    float det = a[0] * c[0] + a[1] * c[1] + a[2] * c[2];
    // Under a mirror the cofactors point normals inwards. Scaling x by -1 turns (1,0,0) into
    // (1,0,0) by cofactors alone, and the sign corrects it to (-1,0,0).
    float sign = det < 0 ? -1.0f : 1.0f;
    for (Vec3 &p : m.positions)
        p = transformPoint(t, p);
    for (Vec3 &n : m.normals) {
        Vec3 r{c[0] * n.x + c[3] * n.y + c[6] * n.z, c[1] * n.x + c[4] * n.y + c[7] * n.z,
               c[2] * n.x + c[5] * n.y + c[8] * n.z};
        n = normalize(r * sign);
    }
    // A mirror also reverses the winding; swapping two corners turns the faces outwards again.
    if (det < 0)
        for (Tri &tr : m.triangles)
            std::swap(tr.b, tr.c);
    return m;
}

Mesh translate(Mesh m, Vec3 d)
{
    // Moving a mesh leaves its normals alone, so the matrix route is not needed.
    for (Vec3 &p : m.positions)
        p = p + d;
    return m;
}

Mesh rotate(Mesh m, Vec3 axis, float degrees)
{
    return transform(std::move(m), rotation(axis, degrees));
}
Mesh scale(Mesh m, Vec3 s)
{
    return transform(std::move(m), scaling(s));
}

Mesh merge(Mesh a, const Mesh &b)
{
    // Must be read before the vertices are appended. If `a` has 24 vertices, index 0 of `b`
    // becomes 24. Vertices that coincide are not joined.
    uint32_t base = uint32_t(a.positions.size());
    a.positions.insert(a.positions.end(), b.positions.begin(), b.positions.end());
    a.normals.insert(a.normals.end(), b.normals.begin(), b.normals.end());
    a.uvs.insert(a.uvs.end(), b.uvs.begin(), b.uvs.end());
    for (const Tri &t : b.triangles)
        a.triangles.push_back({t.a + base, t.b + base, t.c + base});
    return a;
}

Mesh merge(const std::vector<Mesh> &parts)
{
    Mesh m;
    // The growing mesh is moved through each call, so only the new part is copied.
    for (const Mesh &p : parts)
        m = merge(std::move(m), p);
    return m;
}

Mesh flipWinding(Mesh m)
{
    // Winding and normals turn together; changing one alone would make lighting and face culling
    // disagree.
    for (Tri &t : m.triangles)
        std::swap(t.b, t.c);
    for (Vec3 &n : m.normals)
        n = n * -1.0f;
    return m;
}

Mesh flatNormals(Mesh m)
{
    // The result stays split, three vertices per triangle, even where neighbours are coplanar.
    Mesh out = unweld(m);
    for (size_t t = 0; t < out.triangles.size(); ++t) {
        Vec3 n = normalize(faceNormal(out, out.triangles[t]));
        for (int k = 0; k < 3; ++k)
            out.normals[3 * t + size_t(k)] = n;
    }
    return out;
}

Mesh smoothNormals(Mesh m, float creaseDegrees)
{
    Mesh u = unweld(m);
    size_t nt = u.triangles.size();
    std::vector<Vec3> fn(nt);
    std::vector<float> angle(3 * nt);
    for (size_t t = 0; t < nt; ++t) {
        fn[t] = normalize(faceNormal(u, u.triangles[t]));
        for (size_t k = 0; k < 3; ++k) {
            Vec3 p = u.positions[3 * t + k], q = u.positions[3 * t + (k + 1) % 3], r = u.positions[3 * t + (k + 2) % 3];
            // The corner's angle is its weight, so the way a face is cut does not matter: a
            // square's corner counts 90 degrees as one triangle or as two of 45. The clamp keeps
            // rounding from making acos return NaN.
            float c = dot(normalize(q - p), normalize(r - p));
            angle[3 * t + k] = std::acos(std::clamp(c, -1.0f, 1.0f));
        }
    }
    // Corners group by exact position whatever their uvs, so a texture seam does not break the
    // shading.
    std::map<PosKey, std::vector<uint32_t>> groups;
    for (uint32_t v = 0; v < u.positions.size(); ++v)
        groups[posKey(u.positions[v])].push_back(v);
    // The small margin lets coplanar faces still match at a crease of 0, when rounding puts their
    // dot product just under 1.
    float limit = std::cos(radians(creaseDegrees)) - 1e-6f;
    std::vector<Vec3> normals(u.positions.size());
    for (const auto &g : groups)
        for (uint32_t v : g.second) {
            // Each corner is compared with its own face, not through a chain of neighbours. On a
            // cube with a 30 degree crease the other faces give 0 against a limit of about 0.87,
            // so it stays flat. A degenerate face then collects nothing and keeps its old normal.
            Vec3 own = fn[v / 3], sum{};
            for (uint32_t w : g.second)
                if (dot(own, fn[w / 3]) >= limit)
                    sum = sum + fn[w / 3] * angle[w];
            normals[v] = length(sum) > 0 ? normalize(sum) : u.normals[v];
        }
    u.normals = normals;
    // Corners whose normals came out equal are joined again; creases and uv seams stay split.
    return weld(u);
}

// --- texture coordinates ------------------------------------------------------------

static Vec2 project(Vec3 p, Axis axis, float s)
{
    // Drops the coordinate along the axis. `s` is texture repeats per unit, so 2 units at 0.5
    // cover one repeat.
    switch (axis) {
    case Axis::X:
        return {p.z * s, p.y * s};
    case Axis::Y:
        return {p.x * s, p.z * s};
    default:
        return {p.x * s, p.y * s};
    }
}

Mesh planarUV(Mesh m, Axis axis, float scale)
{
    // The uv depends on position alone, so shared vertices need no splitting.
    for (size_t v = 0; v < m.positions.size(); ++v)
        m.uvs[v] = project(m.positions[v], axis, scale);
    return m;
}

Mesh boxUV(Mesh m, float scale)
{
    // Neighbouring triangles may choose different axes and then need different uvs at the same
    // point.
    Mesh u = unweld(m);
    for (size_t t = 0; t < u.triangles.size(); ++t) {
        Vec3 n = faceNormal(u, u.triangles[t]);
        float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
        // Only the largest component matters, so the normal needs no normalising. Ties go to X,
        // then Y: (1, 1, 0) projects along X.
        Axis axis = ax >= ay && ax >= az ? Axis::X : (ay >= az ? Axis::Y : Axis::Z);
        for (size_t k = 0; k < 3; ++k)
            u.uvs[3 * t + k] = project(u.positions[3 * t + k], axis, scale);
    }
    return weld(u);
}

Mesh cylindricalUV(Mesh m, float scale)
{
    Mesh u = unweld(m);
    for (size_t t = 0; t < u.triangles.size(); ++t) {
        float us[3];
        for (size_t k = 0; k < 3; ++k) {
            Vec3 p = u.positions[3 * t + k];
            // The angle starts at +z and grows towards +x; the negative half is moved up so that u
            // covers one turn from 0 to 1.
            float a = std::atan2(p.x, p.z) / (2 * kPi);
            us[k] = a < 0 ? a + 1 : a;
        }
        // a triangle across the seam takes the side of its largest u
        float hi = std::max({us[0], us[1], us[2]});
        for (size_t k = 0; k < 3; ++k) {
            // Corners at 0.95, 0.98 and 0.02 become 0.95, 0.98 and 1.02. Without this the triangle
            // would squeeze nearly the whole texture in backwards; u can pass 1, so the texture
            // has to repeat.
            if (hi - us[k] > 0.5f)
                us[k] += 1;
            u.uvs[3 * t + k] = {us[k], u.positions[3 * t + k].y * scale};
        }
    }
    return weld(u);
}

// --- queries ---------------------------------------------------------------------

size_t triangleCount(const Mesh &m)
{
    return m.triangles.size();
}

Bounds bounds(const Mesh &m)
{
    if (m.positions.empty())
        return {};
    // Starting from a real point keeps the origin out of the box unless the mesh reaches it.
    Bounds b{m.positions[0], m.positions[0]};
    for (const Vec3 &p : m.positions) {
        b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z)};
        b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z)};
    }
    return b;
}

bool valid(const Mesh &m, std::string *why)
{
    // Reports the first problem found; on success `why` is left as it was.
    auto fail = [&](const char *msg) {
        if (why)
            *why = msg;
        return false;
    };
    size_t n = m.positions.size();
    // Must come first, because the loop over the vertices reads all three arrays with one index.
    if (m.normals.size() != n || m.uvs.size() != n)
        return fail("positions, normals and uvs differ in count");
    for (const Tri &t : m.triangles)
        if (t.a >= n || t.b >= n || t.c >= n)
            return fail("triangle index out of range");
    for (size_t v = 0; v < n; ++v) {
        const Vec3 &p = m.positions[v], &q = m.normals[v];
        const Vec2 &t = m.uvs[v];
        // Rejects infinities as well as NaN. An empty mesh passes, and triangles without area are
        // not looked for.
        for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, t.x, t.y})
            if (!std::isfinite(f))
                return fail("a number is not finite");
    }
    return true;
}

}  // namespace mk
