// Small helpers shared by the kitchen act's generator files: atlas regions,
// z-up placement of modelkit's y-up primitives. Pictures and their noise are
// modelkit's (mk::Image, mk::latticeFbm, mk::writePNG).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modelkit/image.h"
#include "modelkit/mesh.h"
#include "modelkit/obj.h"

// A rectangle of a texture atlas in uv units.
struct Rect {
    float u0, v0, u1, v1;
    constexpr mk::Vec2 at(mk::Vec2 uv) const { return {u0 + (u1 - u0) * uv.x, v0 + (v1 - v0) * uv.y}; }
};

// Cell (i, j) of a 4 x 4 atlas, pulled in by two texels of 1024 so linear
// filtering never reaches the neighbour.
constexpr Rect atlas4(int i, int j)
{
    const float in = 2.0f / 1024;
    return {i * 0.25f + in, j * 0.25f + in, (i + 1) * 0.25f - in, (j + 1) * 0.25f - in};
}

// Maps uvs in 0..1 into the region (values outside are clamped).
mk::Mesh region(mk::Mesh m, Rect r);
// A box of the given size centred at c (kitchen space: x, y, z with z up).
mk::Mesh placeBox(mk::Vec3 c, mk::Vec3 size);
// Turns a y-up primitive so its axis runs along z.
mk::Mesh alongZ(mk::Mesh m);
// Splits every triangle whose longest edge exceeds maxEdge into n² smaller
// ones, so the fisheye can bend long faces and their depths stay right.
mk::Mesh refine(const mk::Mesh &m, float maxEdge);
// Merges vertices that agree exactly in position, normal and uv: the
// split faces and the walls' cells share their corners, so each corner is
// transformed and lit once instead of once per triangle.
mk::Mesh weld(const mk::Mesh &m);
// Appends the quad p, p+eu, p+eu+ev, p+ev facing cross(eu, ev); uv = uv0 + a·du + b·dv.
void addQuad(mk::Mesh &m, mk::Vec3 p, mk::Vec3 eu, mk::Vec3 ev, mk::Vec2 uv0, mk::Vec2 du, mk::Vec2 dv);

bool writeKitchenTextures();
bool writeRatAssets();
