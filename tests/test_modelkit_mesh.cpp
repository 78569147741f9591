// Mesh primitives and operations: exact counts, bounds, known vertices,
// outward winding, closed surfaces and their enclosed volume.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <map>
#include <tuple>

#include "modelkit/mesh.h"

using namespace mk;

namespace {

// Builds meshes with the modelkit functions and measures the results by independent means rather
// than trusting the builders. Three helpers do the measuring: signed volume, pairing of edges by
// position, and agreement between normals and winding. A table test applies them to the primitives
// first, and later tests reuse them after transforms, merging, smoothing, extrusion and sweeping.
// The helpers complement each other: a mesh turned fully inside out is still closed and may have
// matching normals, so its negative volume is what gives it away.
constexpr double kPi = 3.14159265358979323846;

// Volume by the divergence theorem: positive only when every face winds outwards.
double volume(const Mesh &m)
{
    double v = 0;
    for (const Tri &t : m.triangles) {
        Vec3 a = m.positions[t.a], b = m.positions[t.b], c = m.positions[t.c];
        // Six times the signed volume of the tetrahedron from the origin to this triangle. For a
        // closed mesh the choice of origin cancels out; for an open one the sum has no such
        // meaning. On box({2, 4, 6}) each face contributes 8, for example area 24 times distance 1
        // over 3 on +x, and six of them give 48.
        v += dot(a, cross(b, c));
    }
    return v / 6.0;
}

// Every edge (by position) is used once in each direction: no holes, no flipped faces.
bool closedSurface(const Mesh &m)
{
    using P = std::tuple<float, float, float>;
    // Keyed by position and not by vertex index, because hard edges and uv seams hold several
    // vertices at one point and would look like holes.
    std::map<std::pair<P, P>, int> edges;
    auto key = [&](uint32_t i) {
        Vec3 p = m.positions[i];
        // Positions are matched exactly, with no tolerance, so the two sides of a seam must end up
        // with the same floats. Adding 0.0f turns -0 into +0.
        return P{p.x + 0.0f, p.y + 0.0f, p.z + 0.0f};
    };
    for (const Tri &t : m.triangles) {
        uint32_t v[3] = {t.a, t.b, t.c};
        for (int k = 0; k < 3; ++k)
            edges[{key(v[k]), key(v[(k + 1) % 3])}]++;
    }
    // count() has to come before the second lookup: operator[] would insert a missing reverse edge
    // instead of reporting it.
    for (const auto &e : edges)
        if (e.second != 1 || edges.count({e.first.second, e.first.first}) == 0 ||
            edges[{e.first.second, e.first.first}] != 1)
            return false;
    return true;
}

// Vertex normals agree with the winding of every triangle that uses them.
int normalsAgainstWinding(const Mesh &m)
{
    // Counts corners, not triangles, so one flipped face can add up to three.
    int bad = 0;
    for (const Tri &t : m.triangles) {
        Vec3 fn = cross(m.positions[t.b] - m.positions[t.a], m.positions[t.c] - m.positions[t.a]);
        // A triangle with next to no area has no usable direction, and normalizing its cross
        // product would give noise.
        if (length(fn) < 1e-9f)
            continue;
        for (uint32_t v : {t.a, t.b, t.c})
            if (dot(normalize(fn), m.normals[v]) <= 0.0f)
                ++bad;
    }
    return bad;
}

double polygonArea(int n, double r)
{
    // The regular polygon is n triangles with two sides r and the angle 2π/n between them. For n =
    // 8, r = 1 that is 4 · sin 45° = 2.828, so the cylinder of height 2 below must hold 5.657.
    return 0.5 * n * r * r * std::sin(2 * kPi / n);
}

}  // namespace

struct PrimitiveCase {
    const char *name;
    std::function<Mesh()> make;
    size_t vertices, triangles;
    // Zero also marks closed round shapes whose faceted volume is not worked out here; those are
    // held just to a positive volume.
    double volume;  // exact for the faceted shape; 0 when the mesh is open
};

TEST(ModelkitMesh, PrimitivesHaveExactCountsWindOutwardAndEncloseTheirVolume)
{
    // The counts are spelled out by construction. A ring of 8 segments has 9 columns, since the
    // seam is stored twice for its uvs. The sphere with 4 stacks has 5 rows of 9, less one at each
    // pole, which gives 43; its triangles are 2 · 8 · 4 less 8 at each pole, which gives 48.
    const PrimitiveCase cases[] = {
        {"box",
         [] {
             return box({2, 4, 6});
         },
         24, 12, 48.0},
        {"cylinder", [] { return cylinder(1, 2, 8); }, 2 * 9 + 2 * 10, 32, polygonArea(8, 1) * 2},
        {"open cylinder", [] { return cylinder(1, 2, 8, false); }, 18, 16, 0},
        {"cone", [] { return cone(1, 0, 3, 6); }, 14 - 1 + 8, 12, polygonArea(6, 1) * 3 / 3},
        {"uv sphere", [] { return sphere(1, 8, 4); }, 9 * 5 - 2, 2 * 8 * 3, 0},
        {"icosphere 0", [] { return icosphere(1, 0); }, 12, 20, 0},
        {"icosphere 2", [] { return icosphere(1, 2); }, 162, 320, 0},
        {"torus", [] { return torus(2, 0.5f, 8, 4); }, 9 * 5, 64, 0},
        {"capsule", [] { return capsule(0.5f, 1, 8, 2); }, 9 * 6 - 2, 8 * 5 * 2 - 16, 0},
        {"lathe cup",
         [] {
             // Repeating (1, 0) and (1, 2) gives each corner two rows of vertices, so base, wall
             // and top can have normals of their own. The two zero-length spans add no triangles:
             // three spans of 12, less 6 at each end on the axis, leave 24.
             return lathe({{0, 0}, {1, 0}, {1, 0}, {1, 2}, {1, 2}, {0, 2}}, 6);
         },
         7 * 6 - 2, 6 * 3 * 2 - 6 - 6, polygonArea(6, 1) * 2},
        {"tube",
         [] {
             // Three rings of 17 and two caps of 16 vertices. The two spans give 64 triangles, and
             // each 16-sided cap needs 14.
             return tube({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}}, 0.5f, 16);
         },
         3 * 17 + 2 * 16, 4 * 16 + 2 * 14, polygonArea(16, 0.5) * 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m = c.make();
        std::string why;
        EXPECT_TRUE(valid(m, &why)) << why;
        EXPECT_EQ(m.positions.size(), c.vertices);
        EXPECT_EQ(triangleCount(m), c.triangles);
        EXPECT_EQ(normalsAgainstWinding(m), 0);
        std::vector<bool> used(m.positions.size());
        // Marks the vertices that triangles refer to, so that a correct total cannot hide orphans.
        for (const Tri &t : m.triangles)
            used[t.a] = used[t.b] = used[t.c] = true;
        EXPECT_EQ(std::count(used.begin(), used.end(), false), 0);
        // Chosen by the case's name, so renaming that case changes what is expected of it.
        bool open = std::string(c.name) == "open cylinder";
        EXPECT_EQ(closedSurface(m), !open);
        if (c.volume > 0) {
            EXPECT_NEAR(volume(m), c.volume, 1e-4 * c.volume);
        }
        if (!open) {
            EXPECT_GT(volume(m), 0);
        }
    }
}

TEST(ModelkitMesh, RoundPrimitivesApproachTheirExactVolume)
{
    // Facets miss the curved surface slightly, hence the 2 % margin around the textbook formulas.
    // The factor 8 below is the radius 2 cubed.
    EXPECT_NEAR(volume(sphere(1, 64, 32)), 4.0 / 3.0 * kPi, 0.02 * 4.0 / 3.0 * kPi);
    EXPECT_NEAR(volume(icosphere(2, 3)), 4.0 / 3.0 * kPi * 8, 0.02 * 4.0 / 3.0 * kPi * 8);
    EXPECT_NEAR(volume(torus(2, 0.5f, 64, 32)), 2 * kPi * kPi * 2 * 0.25, 0.02 * 2 * kPi * kPi * 2 * 0.25);
    // The capsule's length of 1 is the straight part alone; the two half spheres of radius 0.5
    // come on top of it.
    double cap = kPi * 0.25 * 1 + 4.0 / 3.0 * kPi * 0.125;
    EXPECT_NEAR(volume(capsule(0.5f, 1, 64, 16)), cap, 0.02 * cap);
}

TEST(ModelkitMesh, BoxBoundsAndFirstVertex)
{
    // Sizes are full extents about the origin. Halves of whole numbers are exact in floats, so
    // plain equality is used.
    Mesh m = box({2, 4, 6});
    Bounds b = bounds(m);
    EXPECT_EQ(b.min.x, -1);
    EXPECT_EQ(b.min.y, -2);
    EXPECT_EQ(b.min.z, -3);
    EXPECT_EQ(b.max.x, 1);
    EXPECT_EQ(b.max.y, 2);
    EXPECT_EQ(b.max.z, 3);
    // the +x face comes first, its corner at the low u, low v end
    EXPECT_EQ(m.positions[0].x, 1);
    EXPECT_EQ(m.positions[0].y, -2);
    EXPECT_EQ(m.positions[0].z, 3);
    EXPECT_EQ(m.normals[0].x, 1);
    EXPECT_EQ(m.normals[0].y, 0);
    EXPECT_EQ(m.normals[0].z, 0);
    EXPECT_EQ(m.uvs[0].x, 0);
    EXPECT_EQ(m.uvs[0].y, 0);
    // Corner 2 lies diagonally opposite corner 0, so the four vertices of a face go round it and
    // are not stored row by row.
    EXPECT_EQ(m.uvs[2].x, 1);
    EXPECT_EQ(m.uvs[2].y, 1);
}

TEST(ModelkitMesh, SphereAndCylinderKnownVertices)
{
    Mesh s = sphere(2, 8, 4);
    EXPECT_FLOAT_EQ(s.positions[0].y, 2);       // north pole first
    EXPECT_FLOAT_EQ(s.positions.back().y, -2);  // south pole last
    EXPECT_FLOAT_EQ(s.uvs[0].y, 1);             // v = 1 at the top: rows are bottom-up in GL
    // Each of the 8 segments has a pole vertex of its own, and the first segment runs from u = 0
    // to 1/8, with its middle at 1/16.
    EXPECT_FLOAT_EQ(s.uvs[0].x, 1.0f / 16);     // the pole's uv sits mid-segment
    Bounds b = bounds(s);
    EXPECT_NEAR(b.max.x, 2, 1e-5);
    EXPECT_NEAR(b.min.z, -2, 1e-5);
    Mesh c = cylinder(1, 2, 4, false);
    // The first column is at angle zero, which points along +z, and the bottom row comes first.
    EXPECT_NEAR(c.positions[0].x, 0, 1e-6);
    EXPECT_NEAR(c.positions[0].y, -1, 1e-6);
    EXPECT_NEAR(c.positions[0].z, 1, 1e-6);
}

TEST(ModelkitMesh, TransformsMoveRotateScaleAndMirrorKeepsFacesOutward)
{
    Mesh m = translate(box({1, 1, 1}), {10, 0, 0});
    EXPECT_FLOAT_EQ(bounds(m).min.x, 9.5f);
    Mesh r = rotate(box({2, 1, 1}), {0, 1, 0}, 90);  // +x turns to -z
    EXPECT_NEAR(r.positions[0].z, -1, 1e-6);
    EXPECT_NEAR(r.normals[0].z, -1, 1e-6);
    // The half depth of 0.5 along z has become the extent along x.
    EXPECT_NEAR(bounds(r).max.x, 0.5, 1e-6);
    // A negative factor on one axis mirrors the mesh and reverses its winding. Unless scale()
    // turns the triangles back, the volume below comes out negative.
    Mesh mirrored = scale(cone(1, 0.5f, 2, 12), {-1, 2, 1});
    EXPECT_EQ(normalsAgainstWinding(mirrored), 0);
    EXPECT_GT(volume(mirrored), 0);
    Mesh squashed = scale(sphere(1, 16, 8), {1, 0.25f, 1});
    EXPECT_EQ(normalsAgainstWinding(squashed), 0);
    // matrices compose right to left: scale first, then translate
    Mesh composed = transform(box({1, 1, 1}), translation({0, 5, 0}) * scaling({1, 4, 1}));
    // The top at 0.5 is scaled to 2 and then moved to 7. The opposite order would give (0.5 + 5) ·
    // 4 = 22.
    EXPECT_FLOAT_EQ(bounds(composed).max.y, 7);
}

TEST(ModelkitMesh, MergeOffsetsIndicesAndFlipTurnsInsideOut)
{
    Mesh m = merge({box({1, 1, 1}), translate(box({1, 1, 1}), {3, 0, 0})});
    EXPECT_EQ(m.positions.size(), 48u);
    EXPECT_EQ(triangleCount(m), 24u);
    // The first box owns triangles 0 to 11 and vertices 0 to 23, so the second one starts at
    // triangle 12 with its indices raised by 24.
    EXPECT_EQ(m.triangles[12].a, 24u);
    EXPECT_NEAR(volume(m), 2, 1e-5);
    EXPECT_NEAR(volume(flipWinding(box({1, 1, 1}))), -1, 1e-6);
    // flipWinding turns the normals along with the triangles, so this check still passes and the
    // sign of the volume is what shows the flip.
    EXPECT_EQ(normalsAgainstWinding(flipWinding(box({1, 1, 1}))), 0);
}

TEST(ModelkitMesh, SmoothNormalsRespectTheCreaseAngle)
{
    // box faces meet at 90°: below the crease they stay hard, above it the corners are shared
    Mesh hard = smoothNormals(box({2, 2, 2}), 60);
    EXPECT_EQ(hard.positions.size(), 24u);
    Mesh plain = box({2, 2, 2});
    for (Vec2 &t : plain.uvs)
        t = {0, 0};  // per-face uvs would keep the corners apart
    Mesh soft = smoothNormals(plain, 100);
    EXPECT_EQ(soft.positions.size(), 8u);
    EXPECT_EQ(triangleCount(soft), 12u);
    for (size_t v = 0; v < soft.positions.size(); ++v) {
        // At a cube corner three faces must count equally for the normal to point straight away
        // from the centre. If a face counted twice because two of its triangles meet there, the
        // dot product would be 4 / (√6 · √3) = 0.943.
        Vec3 expect = normalize(soft.positions[v]);
        EXPECT_NEAR(dot(expect, soft.normals[v]), 1, 1e-5);
    }
    Mesh flat = flatNormals(sphere(1, 8, 4));
    // Flat shading gives each triangle three vertices of its own, shared with no neighbour.
    EXPECT_EQ(flat.positions.size(), 3 * triangleCount(flat));
    EXPECT_EQ(normalsAgainstWinding(flat), 0);
    // a flat-shaded sphere smoothed again gets back one normal per position, except the uv seam
    Mesh again = smoothNormals(flat, 80);
    EXPECT_LT(again.positions.size(), flat.positions.size());
    EXPECT_EQ(normalsAgainstWinding(again), 0);
}

TEST(ModelkitMesh, ExtrudedOutlineWithHoleIsClosedWhateverTheContourOrientation)
{
    std::vector<Vec2> outer = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    std::vector<Vec2> holeCCW = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    std::vector<Vec2> holeCW(holeCCW.rbegin(), holeCCW.rend());
    std::vector<Vec2> outerCW(outer.rbegin(), outer.rend());
    for (const Outline &o : {Outline{outer, holeCW}, Outline{outer, holeCCW}, Outline{outerCW, holeCCW}}) {
        Mesh m = extrude(o, 1.0f);
        // The 2 by 2 square less its 1 by 1 hole, times depth 1. A hole taken as solid would
        // change this sum.
        EXPECT_NEAR(volume(m), 3.0, 1e-5);
        EXPECT_TRUE(closedSurface(m));
        EXPECT_EQ(normalsAgainstWinding(m), 0);
        Bounds b = bounds(m);
        EXPECT_FLOAT_EQ(b.min.z, -0.5f);
        EXPECT_FLOAT_EQ(b.max.z, 0.5f);
        EXPECT_FLOAT_EQ(b.min.x, -1);
        EXPECT_FLOAT_EQ(b.max.y, 1);
        // two caps of 8 triangles, 8 side quads; square corners stay hard at a 30° crease
        EXPECT_EQ(triangleCount(m), 32u);
        EXPECT_EQ(m.positions.size(), 2 * 8 + 8 * 4u);
    }
    Mesh bevelled = extrude({outer, holeCW}, 1.0f, 30, 0.1f);
    EXPECT_TRUE(closedSurface(bevelled));
    EXPECT_EQ(normalsAgainstWinding(bevelled), 0);
    EXPECT_LT(volume(bevelled), 3.0);
    EXPECT_GT(volume(bevelled), 2.5);
    // The bevel cuts into the shape: volume is lost, but outer width and depth stay as asked.
    EXPECT_FLOAT_EQ(bounds(bevelled).max.x, 1);
    EXPECT_FLOAT_EQ(bounds(bevelled).max.z, 0.5f);
}

TEST(ModelkitMesh, ExtrudedCircleGetsSmoothSides)
{
    Mesh m = extrude({circle(1, 32)}, 0.5f, 30);
    // 32 side positions per rim, shared by neighbouring quads: the turn is 11.25°
    EXPECT_EQ(m.positions.size(), 32u * 2 + 32u * 2 + 2u);
    EXPECT_TRUE(closedSurface(m));
    // The 32-sided polygon has area 3.1214, not π, so half of that is expected. The circle's
    // points must lie on the radius, not outside it.
    EXPECT_NEAR(volume(m), polygonArea(32, 1) * 0.5, 1e-4);
}

TEST(ModelkitMesh, SweepFollowsABentPathWithTaper)
{
    std::vector<Vec3> path = catmullRom({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}}, 6);
    // Four control points make three spans of 6 steps, plus the end point: 19 points, with control
    // point 1 at index 6.
    EXPECT_EQ(path.size(), 3u * 6 + 1);
    EXPECT_FLOAT_EQ(path[6].x, 1);
    EXPECT_FLOAT_EQ(path[6].y, 0);  // passes its control points
    std::vector<float> taper;
    for (size_t i = 0; i < path.size(); ++i)
        taper.push_back(1.0f - 0.8f * float(i) / float(path.size() - 1));
    // The taper holds one radius factor per path point, falling from 1 to 0.2, so the radius ends
    // at 0.02.
    Mesh m = tube(path, 0.1f, 8, taper);
    EXPECT_TRUE(closedSurface(m));
    EXPECT_EQ(normalsAgainstWinding(m), 0);
    EXPECT_GT(volume(m), 0);
    // a clockwise profile is turned round rather than producing an inside-out tube
    std::vector<Vec2> cw = circle(0.1f, 8);
    std::reverse(cw.begin(), cw.end());
    EXPECT_NEAR(volume(sweep(path, cw)), volume(tube(path, 0.1f, 8)), 1e-6);
}

TEST(ModelkitMesh, UVProjections)
{
    Mesh p = planarUV(box({2, 2, 2}), Axis::Z, 0.5f);
    for (size_t v = 0; v < p.positions.size(); ++v) {
        // Projection along z keeps x and y and multiplies them by the scale: the corner at (1, -1)
        // gets uv (0.5, -0.5).
        EXPECT_FLOAT_EQ(p.uvs[v].x, p.positions[v].x * 0.5f);
        EXPECT_FLOAT_EQ(p.uvs[v].y, p.positions[v].y * 0.5f);
    }
    Mesh b = boxUV(box({2, 2, 2}), 1);
    EXPECT_EQ(b.positions.size(), 24u);  // faces keep their own corners
    for (size_t v = 0; v < b.positions.size(); ++v) {
        Vec3 n = b.normals[v], q = b.positions[v];
        // The largest component of the normal picks the plane. Box normals lie along an axis, so
        // 0.5 separates them without ties.
        Vec2 want = std::fabs(n.x) > 0.5f ? Vec2{q.z, q.y} : std::fabs(n.y) > 0.5f ? Vec2{q.x, q.z} : Vec2{q.x, q.y};
        EXPECT_FLOAT_EQ(b.uvs[v].x, want.x);
        EXPECT_FLOAT_EQ(b.uvs[v].y, want.y);
    }
    // no triangle spans more than its share of the circle, even across the seam
    Mesh c = cylindricalUV(cylinder(1, 2, 16, false), 1);
    for (const Tri &t : c.triangles) {
        float lo = std::min({c.uvs[t.a].x, c.uvs[t.b].x, c.uvs[t.c].x});
        float hi = std::max({c.uvs[t.a].x, c.uvs[t.b].x, c.uvs[t.c].x});
        // A triangle joining u = 15/16 directly to u = 0 would span 0.9375 and squeeze the texture
        // backwards, so seam vertices must be split.
        EXPECT_LE(hi - lo, 1.0f / 16 + 1e-5f);
    }
}

TEST(ModelkitMesh, ValidRejectsBrokenMeshes)
{
    Mesh m = box({1, 1, 1});
    std::string why;
    Mesh badIndex = m;
    // The box has vertices 0 to 23, which makes 24 the first index out of range.
    badIndex.triangles[3].c = 24;
    EXPECT_FALSE(valid(badIndex, &why));
    EXPECT_EQ(why, "triangle index out of range");
    Mesh missingUV = m;
    missingUV.uvs.pop_back();
    EXPECT_FALSE(valid(missingUV));
    Mesh nan = m;
    nan.normals[5].y = std::nanf("");
    EXPECT_FALSE(valid(nan));
    // An empty mesh breaks no rule and counts as valid.
    EXPECT_TRUE(valid(Mesh{}));
}
