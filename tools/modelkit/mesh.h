// Triangle meshes for the asset generators: primitives, operations and UVs.
//
// A Mesh is a plain record of four arrays. Vertex i has positions[i],
// normals[i] and uvs[i]; triangles index vertices, 0-based, counter-clockwise
// seen from outside (the GL default front face). A vertex carries one normal
// and one uv, so hard edges and UV seams are made by duplicating vertices;
// writeOBJ then writes each vertex as its own v/vt/vn triple.
//
// Defaults and conventions:
//   - Y is up. Primitives are centred on the origin unless said otherwise.
//   - Angles are in degrees (rotate, lathe sweep, crease angles).
//   - Round primitives duplicate the seam column so the uvs run 0..1 without
//     wrapping; caps get their own vertices. No primitive keeps a vertex
//     that no triangle uses (the seam copy of a pole is dropped).
//   - Every function takes meshes by value and returns a new mesh, so a
//     generator reads like a recipe: merge(body, translate(head, {0, 1, 0})).
//   - Nothing is random; the same calls give the same mesh, bit for bit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mk {

struct Vec2 {
    float x = 0, y = 0;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

struct Tri {
    uint32_t a = 0, b = 0, c = 0;
};

struct Mesh {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<Tri> triangles;
};

// Column-major 4x4 matrix, translation at m[12], m[13], m[14] (as in GL).
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct Bounds {
    Vec3 min, max;
};

// --- small vector helpers -------------------------------------------------
inline Vec3 operator+(Vec3 a, Vec3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(Vec3 a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}
inline Vec2 operator+(Vec2 a, Vec2 b)
{
    return {a.x + b.x, a.y + b.y};
}
inline Vec2 operator-(Vec2 a, Vec2 b)
{
    return {a.x - b.x, a.y - b.y};
}
inline Vec2 operator*(Vec2 a, float s)
{
    return {a.x * s, a.y * s};
}
float dot(Vec3 a, Vec3 b);
Vec3 cross(Vec3 a, Vec3 b);
float length(Vec3 a);
Vec3 normalize(Vec3 a);  // the zero vector stays zero

// --- matrices -------------------------------------------------------------
Mat4 operator*(const Mat4 &a, const Mat4 &b);  // a·b: b is applied first
Mat4 translation(Vec3 d);
Mat4 rotation(Vec3 axis, float degrees);
Mat4 scaling(Vec3 s);
Vec3 transformPoint(const Mat4 &m, Vec3 p);

// --- primitives -------------------------------------------------------------
// Axis-aligned box of the given full size: 24 vertices, 12 triangles, each
// face with its own normal and uvs 0..1.
Mesh box(Vec3 size);
// Cylinder along Y from -height/2 to +height/2. With caps:
// 2(s+1) side + 2(s+2) cap vertices, 4s triangles; without: 2(s+1), 2s.
Mesh cylinder(float radius, float height, int segments = 32, bool caps = true);
// Tapered cylinder (cone when topRadius is 0), same layout as cylinder
// less the unused seam copy of a tip.
Mesh cone(float bottomRadius, float topRadius, float height, int segments = 32, bool caps = true);
// Cylinder with hemispherical ends along Y; `length` is the straight part,
// the total height is length + 2·radius. `rings` is per hemisphere.
Mesh capsule(float radius, float length, int segments = 32, int rings = 8);
// UV sphere: (segments+1)(rings+1) - 2 vertices, 2·segments·(rings-1) triangles.
Mesh sphere(float radius, int segments = 32, int rings = 16);
// Icosahedron subdivided n times: 10·4^n + 2 vertices, 20·4^n triangles;
// uvs are spherical (a seam where u wraps is not split).
Mesh icosphere(float radius, int subdivisions = 2);
// Torus around Y in the XZ plane: (segments+1)(sides+1) vertices, 2·segments·sides triangles.
Mesh torus(float majorRadius, float minorRadius, int segments = 48, int sides = 16);
// Revolves a profile (x = radius ≥ 0, y = height) around Y by `degrees`.
// Give the profile from bottom to top so the normals face outwards. A point
// repeated in the profile makes a crease there. (segments+1)·n vertices,
// 2·segments·(n-1) triangles less those that would collapse (on the axis or
// between repeated points); u runs around, v along the profile.
Mesh lathe(const std::vector<Vec2> &profile, int segments = 32, float degrees = 360.0f);
// Sweeps a closed counter-clockwise 2D profile along a polyline with
// rotation-minimising frames; `scales` (empty or one per path point) scales
// the profile at each point. Caps close the two ends (the path is taken as open).
Mesh sweep(const std::vector<Vec3> &path, const std::vector<Vec2> &profile, const std::vector<float> &scales = {},
           bool caps = true);
// A tube of the given radius along a polyline (sweep of a circle).
Mesh tube(const std::vector<Vec3> &path, float radius, int sides = 16, const std::vector<float> &scales = {},
          bool caps = true);
// Circle of n points, counter-clockwise, starting on +x.
std::vector<Vec2> circle(float radius, int n);
// Catmull-Rom curve through the control points, `perSpan` samples per span.
std::vector<Vec3> catmullRom(const std::vector<Vec3> &points, int perSpan = 8);

// A plane outline: one or more closed contours; holes are found by nesting,
// so contour orientation does not matter.
using Outline = std::vector<std::vector<Vec2>>;
// Triangulates an outline (odd winding rule) into a flat mesh at z = 0
// facing +z. Uses GLU's tessellator.
Mesh triangulate(const Outline &outline);
// Extrudes an outline along Z from -depth/2 to +depth/2: front and back caps
// plus sides. Side normals are smoothed where the outline turns by less than
// creaseDegrees. A bevel > 0 insets the caps by that amount and joins them
// to the sides with a 45° chamfer (keep it smaller than the thinnest stroke).
Mesh extrude(const Outline &outline, float depth, float creaseDegrees = 30.0f, float bevel = 0.0f);

// --- operations -------------------------------------------------------------
Mesh transform(Mesh m, const Mat4 &t);  // normals by the inverse transpose; mirrors keep winding outward
Mesh translate(Mesh m, Vec3 d);
Mesh rotate(Mesh m, Vec3 axis, float degrees);
Mesh scale(Mesh m, Vec3 s);
Mesh merge(Mesh a, const Mesh &b);
Mesh merge(const std::vector<Mesh> &parts);
Mesh flipWinding(Mesh m);  // also turns the normals round
// Every triangle gets its own three vertices with the face normal.
Mesh flatNormals(Mesh m);
// Normals averaged over the triangles meeting at a position whose face
// normals differ by less than creaseDegrees (angle-weighted); vertices that
// end up equal are shared again.
Mesh smoothNormals(Mesh m, float creaseDegrees = 60.0f);

// --- texture coordinates ----------------------------------------------------
enum class Axis { X, Y, Z };
// Projects along `axis`: u, v are the other two coordinates (x,y for Z;
// z,y for X; x,z for Y) times `scale`.
Mesh planarUV(Mesh m, Axis axis, float scale = 1.0f);
// Planar projection chosen per triangle by its dominant normal axis
// (triangles are split off so faces do not share uvs).
Mesh boxUV(Mesh m, float scale = 1.0f);
// u = angle around Y in 0..1, v = y · scale.
Mesh cylindricalUV(Mesh m, float scale = 1.0f);

// --- queries ----------------------------------------------------------------
size_t triangleCount(const Mesh &m);
Bounds bounds(const Mesh &m);  // all zero for an empty mesh
// True when the arrays agree in size, every index is in range and every
// number is finite; otherwise `why` says what is wrong.
bool valid(const Mesh &m, std::string *why = nullptr);

}  // namespace mk
