// Act one's assets: the kitchen room (kitchenwall.obj, wall.png), its
// furniture with the lamp and the microscope (kitchen2.obj, kitchen.png) and,
// through kitchen_rat.cpp, the rat with its bone and sniff tables.
//
// Kitchen space has z up and one unit is a metre. The scenes' cameras fix
// where things stand: the rat's table, the lamp, the microscope's eyepiece,
// the floor under the low glide. Those numbers are the named constants below.
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "kitchen_common.h"

using namespace mk;

namespace {

// --- the room -----------------------------------------------------------------
// Floor below the low glide at z = -1.35; ceiling above the lamp at z 1.15.
// The cells are a quarter metre so the fisheye bends the room smoothly.
constexpr float kRoomX0 = -1.6f, kRoomX1 = 1.4f;
constexpr float kRoomY0 = -2.4f, kRoomY1 = 3.35f;
constexpr float kFloorZ = -1.45f, kCeilingZ = 1.55f;
constexpr float kCell = 0.25f;
// The window over the counter in the -x wall, on cell lines.
constexpr float kWindowY0 = -1.4f, kWindowY1 = -0.4f;
constexpr float kWindowZ0 = -0.2f, kWindowZ1 = 0.8f;

// Furniture standing flush against the room, whose outlines the room leaves
// out behind it. The counter with base cabinets runs along the -x wall under
// the window; its plinth stands on the floor.
constexpr float kCounterX0 = -1.6f, kCounterX1 = -1.0f, kCounterY0 = -2.4f, kCounterY1 = 0.8f;
constexpr float kCounterTop = -0.55f;
constexpr float kPlinthX0 = -1.6f, kPlinthX1 = -1.11f;
// Tiled backsplash above the counter (13 x 3 cells); in the window's width
// only its lowest row.
constexpr float kSplashY0 = -2.4f, kSplashY1 = 0.85f, kSplashZ0 = -0.55f, kSplashZ1 = 0.2f;
// Wall cabinets either side of the window.
constexpr float kUpperA0 = -2.35f, kUpperA1 = -1.55f, kUpperB0 = -0.25f, kUpperB1 = 0.8f;
constexpr float kUpperZ0 = 0.15f, kUpperZ1 = 0.85f;
// The door in the -y wall.
constexpr float kDoorX = 0.65f, kDoorWidth = 0.85f, kDoorHeight = 2.0f;

// Wall atlas: floor tiles, plaster, backsplash tiles, ceiling.
constexpr Rect kFloorTiles = {0.0f, 0.5f, 0.5f, 1.0f};
constexpr Rect kPlaster = {0.0f, 0.0f, 0.5f, 0.5f};
constexpr Rect kSplashTiles = {0.5f, 0.5f, 1.0f, 1.0f};
constexpr Rect kCeiling = {0.5f, 0.0f, 1.0f, 0.5f};

// One wall as a grid of cells from p0 along eu (nu cells) and ev (nv cells);
// cross(eu, ev) faces into the room. `skip` drops cells (the window hole).
template <typename Skip>
void wallGrid(Mesh &m, Vec3 p0, Vec3 eu, Vec3 ev, int nu, int nv, Rect r, float uvPerCell, Skip skip)
{
    for (int j = 0; j < nv; j++)
        for (int i = 0; i < nu; i++) {
            if (skip(i, j))
                continue;
            Vec3 p = p0 + eu * float(i) + ev * float(j);
            // plaster runs on across the wall; uvPerCell 0 repeats the region per two cells
            Vec2 uv0, du, dv;
            if (uvPerCell > 0) {
                // the painted region tiles seamlessly, so it repeats every 1/uvPerCell cells
                int per = int(std::lround(1.0f / uvPerCell));
                uv0 = {(i % per) * uvPerCell, (j % per) * uvPerCell};
                du = {uvPerCell, 0};
                dv = {0, uvPerCell};
            } else {
                uv0 = {(i % 2) * 0.5f, (j % 2) * 0.5f};
                du = {0.5f, 0};
                dv = {0, 0.5f};
            }
            addQuad(m, p, eu, ev, r.at(uv0), r.at(uv0 + du) - r.at(uv0), r.at(uv0 + dv) - r.at(uv0));
        }
}

// A rectangle of a wall's own plane (or the floor's) that furniture standing
// flush against it covers from every point in the room.
struct Cover {
    float a0, a1, b0, b1;
};

// True when the cell [a0, a1] x [b0, b1], widened by a margin, lies wholly
// under the covers: the room is drawn before the furniture, so such a cell
// would be lit and textured only to be painted over. The margin keeps the
// cells along a cover's edge, which fill the pixels between that edge and
// the next cell. Covers run past the room's corners where the furniture
// meets another wall. They meet or overlap and are wider than a cell, so no
// uncovered strip can hide between the points of a 9 x 9 grid over the cell.
bool hiddenCell(float a0, float a1, float b0, float b1, std::initializer_list<Cover> covers)
{
    constexpr float kEps = 1e-4f, kMargin = 0.02f;
    a0 -= kMargin, a1 += kMargin, b0 -= kMargin, b1 += kMargin;
    for (int i = 0; i <= 8; i++)
        for (int j = 0; j <= 8; j++) {
            float a = a0 + (a1 - a0) * i / 8, b = b0 + (b1 - b0) * j / 8;
            bool under = false;
            for (const Cover &c : covers)
                under = under || (a > c.a0 - kEps && a < c.a1 + kEps && b > c.b0 - kEps && b < c.b1 + kEps);
            if (!under)
                return false;
        }
    return true;
}

Mesh makeRoom()
{
    Mesh m;
    const int nx = int(std::lround((kRoomX1 - kRoomX0) / kCell));
    const int ny = int(std::lround((kRoomY1 - kRoomY0) / kCell));
    const int nz = int(std::lround((kCeilingZ - kFloorZ) / kCell));
    auto none = [](int, int) { return false; };
    const float wallUV = 1.0f / 8;  // the plaster region spans two metres
    // floor: tiles repeat every half metre; eighth-metre cells because the
    // fisheye glides just above it
    const float half = kCell / 2;
    // (none under the counter's plinth, which stands on the floor)
    auto underPlinth = [&](int i, int j) {
        float x = kRoomX0 + i * half, y = kRoomY0 + j * half;
        return hiddenCell(x, x + half, y, y + half, {{kPlinthX0 - 1, kPlinthX1, kCounterY0 - 1, kCounterY1}});
    };
    wallGrid(m, {kRoomX0, kRoomY0, kFloorZ}, {half, 0, 0}, {0, half, 0}, 2 * nx, 2 * ny, kFloorTiles, 0.25f,
             underPlinth);
    // ceiling
    wallGrid(m, {kRoomX0, kRoomY0, kCeilingZ}, {0, kCell, 0}, {kCell, 0, 0}, ny, nx, kCeiling, wallUV / 2, none);
    // -x wall with the window hole, and without the plaster that the
    // counter, the tiled backsplash and the wall cabinets hide
    auto window = [](int i, int j) {
        float y = kRoomY0 + (i + 0.5f) * kCell, z = kFloorZ + (j + 0.5f) * kCell;
        if (y > kWindowY0 && y < kWindowY1 && z > kWindowZ0 && z < kWindowZ1)
            return true;
        float y0 = kRoomY0 + i * kCell, z0 = kFloorZ + j * kCell;
        return hiddenCell(y0, y0 + kCell, z0, z0 + kCell,
                          {{kCounterY0 - 1, kCounterY1, kFloorZ - 1, kCounterTop},
                           {kSplashY0 - 1, kSplashY1, kSplashZ0, kSplashZ0 + kCell},
                           {kSplashY0 - 1, kWindowY0, kSplashZ0, kSplashZ1},
                           {kWindowY1, kSplashY1, kSplashZ0, kSplashZ1},
                           {kUpperA0, kUpperA1, kUpperZ0, kUpperZ1},
                           {kUpperB0, kUpperB1, kUpperZ0, kUpperZ1}});
    };
    wallGrid(m, {kRoomX0, kRoomY0, kFloorZ}, {0, kCell, 0}, {0, 0, kCell}, ny, nz, kPlaster, wallUV, window);
    // +x wall
    wallGrid(m, {kRoomX1, kRoomY1, kFloorZ}, {0, -kCell, 0}, {0, 0, kCell}, ny, nz, kPlaster, wallUV, none);
    // -y wall, without the plaster behind the door
    auto behindDoor = [&](int i, int j) {
        float x1 = kRoomX1 - i * kCell, z0 = kFloorZ + j * kCell;
        return hiddenCell(x1 - kCell, x1, z0, z0 + kCell,
                          {{kDoorX - kDoorWidth / 2, kDoorX + kDoorWidth / 2, kFloorZ - 1, kFloorZ + kDoorHeight}});
    };
    wallGrid(m, {kRoomX1, kRoomY0, kFloorZ}, {-kCell, 0, 0}, {0, 0, kCell}, nx, nz, kPlaster, wallUV, behindDoor);
    // +y wall
    wallGrid(m, {kRoomX0, kRoomY1, kFloorZ}, {kCell, 0, 0}, {0, 0, kCell}, nx, nz, kPlaster, wallUV, none);
    // tiled backsplash behind the counter, a hair in front of the -x wall
    wallGrid(m, {kRoomX0 + 0.004f, kSplashY0, kSplashZ0}, {0, kCell, 0}, {0, 0, kCell}, 13, 3, kSplashTiles, 0,
             [](int i, int j) {
                 float y = kSplashY0 + (i + 0.5f) * kCell, z = kSplashZ0 + (j + 0.5f) * kCell;
                 return y > kWindowY0 && y < kWindowY1 && z > kWindowZ0;
             });
    // skirting board
    for (float y0 : {kRoomY0, kRoomY1 - 0.02f})
        m = merge(m, region(placeBox({kRoomX0 + 1.5f, y0 + 0.01f, kFloorZ + 0.04f}, {3.0f, 0.02f, 0.08f}), kCeiling));
    return m;
}

// --- furniture ---------------------------------------------------------------
// Kitchen atlas regions (see kitchen_tex.cpp for what is painted where).
constexpr Rect kWood = atlas4(0, 0), kDarkWood = atlas4(1, 0), kCabinet = atlas4(2, 0), kSteel = atlas4(3, 0);
constexpr Rect kCeramic = atlas4(0, 1), kEnamelRed = atlas4(1, 1), kBlackEnamel = atlas4(2, 1), kChrome = atlas4(3, 1);
constexpr Rect kShade = atlas4(0, 2), kBulb = atlas4(1, 2), kNight = atlas4(2, 2), kGranite = atlas4(3, 2);
constexpr Rect kJar = atlas4(0, 3), kFruit = atlas4(1, 3), kLens = atlas4(2, 3), kCheese = atlas4(3, 3);

// The rat's table: its top is just below the rat's feet (the rat stands at
// z -0.634); its +x edge leaves the low glide free beside it, and it holds
// the microscope at the -x end.
constexpr float kTableX0 = -1.05f, kTableX1 = 0.0f, kTableY0 = 1.05f, kTableY1 = 2.95f;
constexpr float kTableTop = -0.65f;

Mesh makeTable()
{
    const float thick = 0.04f, leg = 0.055f;
    Vec3 c = {(kTableX0 + kTableX1) / 2, (kTableY0 + kTableY1) / 2, kTableTop - thick / 2};
    Mesh top = region(placeBox(c, {kTableX1 - kTableX0, kTableY1 - kTableY0, thick}), kWood);
    Mesh apron = region(
        placeBox(c - Vec3{0, 0, 0.06f}, {kTableX1 - kTableX0 - 0.12f, kTableY1 - kTableY0 - 0.12f, 0.08f}), kDarkWood);
    std::vector<Mesh> parts = {top, apron};
    float legH = kTableTop - thick - kFloorZ;
    for (float x : {kTableX0 + 0.07f, kTableX1 - 0.07f})
        for (float y : {kTableY0 + 0.07f, kTableY1 - 0.07f})
            parts.push_back(region(placeBox({x, y, kFloorZ + legH / 2}, {leg, leg, legH}), kDarkWood));
    return merge(parts);
}

Mesh makeChair(Vec3 seat, float facing)
{
    const float seatZ = -1.0f;
    std::vector<Mesh> parts;
    parts.push_back(region(placeBox({0, 0, seatZ}, {0.42f, 0.42f, 0.035f}), kWood));
    for (float x : {-0.18f, 0.18f})
        for (float y : {-0.18f, 0.18f})
            parts.push_back(
                region(placeBox({x, y, (kFloorZ + seatZ) / 2}, {0.035f, 0.035f, seatZ - kFloorZ}), kDarkWood));
    for (float x : {-0.18f, 0.18f})
        parts.push_back(region(placeBox({x, -0.19f, seatZ + 0.25f}, {0.035f, 0.03f, 0.5f}), kDarkWood));
    parts.push_back(region(placeBox({0, -0.19f, seatZ + 0.42f}, {0.4f, 0.025f, 0.12f}), kWood));
    Mesh chair = rotate(merge(parts), {0, 0, 1}, facing);
    return translate(chair, {seat.x, seat.y, 0});
}

// Counter with base cabinets, sink and stove along the -x wall, under the window.

Mesh makeCounter()
{
    std::vector<Mesh> parts;
    float h = kCounterTop - 0.04f - kFloorZ;
    float cx = (kCounterX0 + kCounterX1) / 2;
    parts.push_back(region(placeBox({cx - 0.02f, (kCounterY0 + kCounterY1) / 2, kFloorZ + 0.08f + (h - 0.08f) / 2},
                                    {kCounterX1 - kCounterX0 - 0.04f, kCounterY1 - kCounterY0, h - 0.08f}),
                           kCabinet));
    // plinth (reaching a hair past the wall)
    parts.push_back(
        region(placeBox({(kPlinthX0 - 0.01f + kPlinthX1) / 2, (kCounterY0 + kCounterY1) / 2, kFloorZ + 0.04f},
                        {kPlinthX1 - kPlinthX0 + 0.01f, kCounterY1 - kCounterY0, 0.08f}),
               kBlackEnamel));
    // doors with handles
    for (float y = kCounterY0 + 0.3f; y < kCounterY1; y += 0.6f) {
        parts.push_back(
            region(placeBox({kCounterX1 - 0.015f, y, kFloorZ + 0.08f + (h - 0.08f) / 2}, {0.02f, 0.57f, h - 0.12f}),
                   kDarkWood));
        parts.push_back(
            region(placeBox({kCounterX1 + 0.01f, y + 0.22f, kCounterTop - 0.2f}, {0.02f, 0.02f, 0.14f}), kChrome));
    }
    // worktop
    parts.push_back(region(placeBox({cx + 0.01f, (kCounterY0 + kCounterY1) / 2, kCounterTop - 0.02f},
                                    {kCounterX1 - kCounterX0 + 0.02f, kCounterY1 - kCounterY0, 0.04f}),
                           kGranite));
    // sink under the window: a steel basin rim and a dark basin floor
    float sy = (kWindowY0 + kWindowY1) / 2;
    parts.push_back(region(placeBox({-1.33f, sy, kCounterTop + 0.003f}, {0.42f, 0.62f, 0.006f}), kSteel));
    parts.push_back(region(placeBox({-1.33f, sy, kCounterTop + 0.007f}, {0.34f, 0.5f, 0.004f}), kLens));
    Mesh spout = tube({{-1.55f, sy, kCounterTop},
                       {-1.55f, sy, kCounterTop + 0.28f},
                       {-1.5f, sy, kCounterTop + 0.33f},
                       {-1.4f, sy, kCounterTop + 0.3f}},
                      0.012f, 10);
    parts.push_back(region(spout, kChrome));
    // stove: a steel plate with four dark rings and a pot on one of them
    float sty = 0.25f;
    parts.push_back(region(placeBox({-1.3f, sty, kCounterTop + 0.005f}, {0.55f, 0.6f, 0.01f}), kSteel));
    for (float dx : {-0.12f, 0.12f})
        for (float dy : {-0.14f, 0.14f})
            parts.push_back(region(
                translate(alongZ(torus(0.06f, 0.008f, 20, 6)), {-1.3f + dx, sty + dy, kCounterTop + 0.012f}), kLens));
    Mesh pot = lathe(
        {{0, 0}, {0.1f, 0}, {0.105f, 0.01f}, {0.105f, 0.14f}, {0.112f, 0.145f}, {0.1f, 0.145f}, {0.098f, 0.02f}}, 28);
    parts.push_back(region(translate(alongZ(pot), {-1.18f, sty + 0.14f, kCounterTop + 0.012f}), kEnamelRed));
    parts.push_back(region(
        translate(rotate(cylinder(0.01f, 0.18f, 8), {0, 0, 1}, 90), {-1.18f, sty + 0.14f + 0.19f, kCounterTop + 0.14f}),
        kBlackEnamel));
    // kettle and jars near the window
    Mesh kettle = lathe({{0, 0}, {0.08f, 0}, {0.09f, 0.05f}, {0.075f, 0.15f}, {0.03f, 0.19f}, {0, 0.2f}}, 24);
    parts.push_back(region(translate(alongZ(kettle), {-1.4f, -1.85f, kCounterTop}), kChrome));
    for (int i = 0; i < 3; i++) {
        Mesh jar = alongZ(cylinder(0.05f, 0.16f - 0.03f * i, 20));
        parts.push_back(region(translate(jar, {-1.5f, 0.55f - 0.13f * i, kCounterTop + 0.08f - 0.015f * i}), kJar));
        parts.push_back(region(translate(alongZ(cylinder(0.053f, 0.02f, 20)),
                                         {-1.5f, 0.55f - 0.13f * i, kCounterTop + 0.16f - 0.03f * i + 0.01f}),
                               kDarkWood));
    }
    // cutting board with a loaf
    parts.push_back(region(placeBox({-1.25f, -0.15f, kCounterTop + 0.01f}, {0.3f, 0.4f, 0.02f}), kWood));
    parts.push_back(region(
        translate(scale(sphere(1, 20, 10), {0.08f, 0.13f, 0.06f}), {-1.25f, -0.15f, kCounterTop + 0.03f}), kCheese));
    return merge(parts);
}

// Wall cabinets either side of the window, and the window frame with the night outside.
Mesh makeUpperCabinets()
{
    std::vector<Mesh> parts;
    for (auto [y0, y1] : {std::pair{kUpperA0, kUpperA1}, std::pair{kUpperB0, kUpperB1}}) {
        float cy = (y0 + y1) / 2;
        parts.push_back(
            region(placeBox({kRoomX0 + 0.17f, cy, (kUpperZ0 + kUpperZ1) / 2}, {0.34f, y1 - y0, kUpperZ1 - kUpperZ0}),
                   kCabinet));
        int doors = int(std::lround((y1 - y0) / 0.4f));
        float w = (y1 - y0) / doors;
        for (int d = 0; d < doors; d++) {
            float y = y0 + w * (d + 0.5f);
            parts.push_back(region(placeBox({-1.255f, y, 0.5f}, {0.015f, w - 0.02f, 0.66f}), kDarkWood));
            parts.push_back(region(
                placeBox({-1.24f, y + (d % 2 ? -1 : 1) * (w / 2 - 0.05f), 0.22f}, {0.015f, 0.015f, 0.1f}), kChrome));
        }
    }
    // window: night sky pane set back in the wall, a frame and a cross bar
    float cy = (kWindowY0 + kWindowY1) / 2, cz = (kWindowZ0 + kWindowZ1) / 2;
    parts.push_back(
        region(placeBox({kRoomX0 - 0.06f, cy, cz}, {0.01f, kWindowY1 - kWindowY0, kWindowZ1 - kWindowZ0}), kNight));
    for (float s : {-1.0f, 1.0f}) {
        parts.push_back(region(placeBox({kRoomX0 - 0.02f, cy + s * 0.5f, cz}, {0.1f, 0.05f, 1.02f}), kCabinet));
        parts.push_back(region(placeBox({kRoomX0 - 0.02f, cy, cz + s * 0.5f}, {0.1f, 1.02f, 0.05f}), kCabinet));
    }
    parts.push_back(region(placeBox({kRoomX0 - 0.04f, cy, cz}, {0.03f, 0.03f, 1.0f}), kCabinet));
    parts.push_back(region(placeBox({kRoomX0 - 0.04f, cy, cz}, {0.03f, 1.0f, 0.03f}), kCabinet));
    // sill
    parts.push_back(region(placeBox({kRoomX0 + 0.05f, cy, kWindowZ0 - 0.02f}, {0.16f, 1.1f, 0.03f}), kCabinet));
    return merge(parts);
}

// Shelves on the +y wall above the table, with jars, mugs and plates.
Mesh makeShelves()
{
    std::vector<Mesh> parts;
    for (float z : {0.05f, 0.45f}) {
        parts.push_back(region(placeBox({-0.65f, kRoomY1 - 0.12f, z}, {1.1f, 0.24f, 0.03f}), kWood));
        for (float x : {-1.1f, -0.2f})
            parts.push_back(region(placeBox({x, kRoomY1 - 0.02f, z - 0.08f}, {0.03f, 0.04f, 0.16f}), kDarkWood));
        for (int i = 0; i < 4; i++) {
            float x = -1.05f + 0.26f * i;
            if ((i + (z > 0.2f)) % 2 == 0) {
                Mesh jar = alongZ(cylinder(0.05f, 0.18f, 18));
                parts.push_back(region(translate(jar, {x, kRoomY1 - 0.12f, z + 0.105f}), kJar));
                parts.push_back(region(
                    translate(alongZ(cylinder(0.052f, 0.025f, 18)), {x, kRoomY1 - 0.12f, z + 0.205f}), kEnamelRed));
            } else {
                Mesh mug = lathe({{0, 0}, {0.04f, 0}, {0.042f, 0.1f}, {0.036f, 0.1f}, {0.034f, 0.01f}, {0, 0.01f}}, 20);
                parts.push_back(region(translate(alongZ(mug), {x, kRoomY1 - 0.12f, z + 0.015f}), kCeramic));
                parts.push_back(region(translate(rotate(torus(0.025f, 0.006f, 12, 6), {0, 1, 0}, 90),
                                                 {x + 0.045f, kRoomY1 - 0.12f, z + 0.065f}),
                                       kCeramic));
            }
        }
    }
    // plates standing on the lower shelf
    for (int i = 0; i < 3; i++)
        parts.push_back(region(translate(rotate(cylinder(0.11f, 0.012f, 24), {1, 0, 0}, 80),
                                         {-0.3f - 0.02f * i, kRoomY1 - 0.15f + 0.02f * i, 0.17f}),
                               kCeramic));
    return merge(parts);
}

// Fridge in the +x/+y corner and a door in the -y wall.
Mesh makeFridgeAndDoor()
{
    std::vector<Mesh> parts;
    parts.push_back(region(placeBox({0.95f, 3.0f, (kFloorZ + 0.4f) / 2}, {0.7f, 0.66f, 0.4f - kFloorZ}), kCeramic));
    parts.push_back(region(placeBox({0.95f, 2.66f, -0.6f}, {0.68f, 0.02f, 0.005f}), kSteel));
    parts.push_back(region(placeBox({0.68f, 2.65f, -0.2f}, {0.025f, 0.03f, 0.5f}), kChrome));
    parts.push_back(region(placeBox({0.68f, 2.65f, -0.95f}, {0.025f, 0.03f, 0.25f}), kChrome));
    // door
    parts.push_back(region(
        placeBox({kDoorX, kRoomY0 + 0.02f, kFloorZ + kDoorHeight / 2}, {kDoorWidth, 0.04f, kDoorHeight}), kDarkWood));
    for (float s : {-1.0f, 1.0f})
        parts.push_back(
            region(placeBox({kDoorX + s * 0.45f, kRoomY0 + 0.03f, kFloorZ + 1.03f}, {0.06f, 0.06f, 2.06f}), kCabinet));
    parts.push_back(region(placeBox({kDoorX, kRoomY0 + 0.03f, kFloorZ + 2.06f}, {0.96f, 0.06f, 0.06f}), kCabinet));
    parts.push_back(region(translate(sphere(0.03f, 12, 8), {0.32f, kRoomY0 + 0.07f, kFloorZ + 1.0f}), kChrome));
    // the kitchen clock on the -x wall, which the flight to the microscope
    // faces half way along
    const Vec3 clock = {kRoomX0, 1.65f, 0.2f};
    parts.push_back(
        region(translate(rotate(cylinder(0.16f, 0.03f, 48), {0, 0, 1}, 90), clock + Vec3{0.015f, 0, 0}), kCeramic));
    parts.push_back(
        region(translate(rotate(torus(0.16f, 0.015f, 48, 8), {0, 0, 1}, 90), clock + Vec3{0.03f, 0, 0}), kDarkWood));
    for (int h = 0; h < 12; h++) {
        float a = h * 3.14159265f / 6;
        Vec3 at = clock + Vec3{0.031f, 0.13f * std::sin(a), 0.13f * std::cos(a)};
        parts.push_back(region(placeBox(at, {0.004f, 0.012f, 0.012f}), kBlackEnamel));
    }
    // ten past ten
    for (auto [deg, len, width] : {std::tuple{-60.0f, 0.08f, 0.012f}, std::tuple{60.0f, 0.12f, 0.008f}}) {
        Mesh hand = translate(box({0.004f, width, len}), {0, 0, len / 2});
        hand = rotate(hand, {1, 0, 0}, deg);
        parts.push_back(region(translate(hand, clock + Vec3{0.034f, 0, 0}), kBlackEnamel));
    }
    // a picture frame on the +x wall
    parts.push_back(region(placeBox({kRoomX1 - 0.02f, 0.8f, 0.3f}, {0.03f, 0.7f, 0.5f}), kDarkWood));
    parts.push_back(region(placeBox({kRoomX1 - 0.036f, 0.8f, 0.3f}, {0.005f, 0.6f, 0.4f}), kNight));
    return merge(parts);
}

// The hanging lamp: the scenes aim at it near (0.454, 0.526, 1.155); the
// bulb sits where the shaders put the light.
constexpr Vec3 kLampBulb = {0.454f, 0.526f, 1.07f};

Mesh makeLamp()
{
    std::vector<Mesh> parts;
    Vec3 b = kLampBulb;
    // cord from the ceiling rose down to the shade
    parts.push_back(region(
        translate(alongZ(cylinder(0.006f, kCeilingZ - (b.z + 0.13f), 6)), {b.x, b.y, (kCeilingZ + b.z + 0.13f) / 2}),
        kBlackEnamel));
    parts.push_back(region(translate(alongZ(cylinder(0.05f, 0.03f, 20)), {b.x, b.y, kCeilingZ - 0.015f}), kShade));
    // enamel shade, open below, with a rolled rim
    Mesh shade =
        lathe({{0.2f, -0.04f}, {0.17f, 0.0f}, {0.1f, 0.06f}, {0.045f, 0.1f}, {0.03f, 0.13f}, {0.0f, 0.135f}}, 40);
    parts.push_back(region(translate(alongZ(shade), {b.x, b.y, b.z}), kShade));
    parts.push_back(region(translate(alongZ(torus(0.2f, 0.006f, 40, 6)), {b.x, b.y, b.z - 0.04f}), kShade));
    parts.push_back(region(translate(alongZ(cylinder(0.022f, 0.04f, 12)), {b.x, b.y, b.z + 0.07f}), kSteel));
    parts.push_back(region(translate(sphere(0.038f, 20, 12), b), kBulb));
    return merge(parts);
}

// The microscope at the -x end of the table. The flight into it ends at the
// eyepiece's opening, looking down the tube along (-1, 0, -1): the eyepiece
// is tilted 45 degrees towards +x.
constexpr Vec3 kEyepiece = {-0.707f, 1.652f, -0.35f};

Mesh makeMicroscope()
{
    std::vector<Mesh> parts;
    Vec3 out = normalize({1, 0, 1});
    auto onAxis = [&](float d) { return kEyepiece - out * d; };
    // a cylinder (along Y at the origin) laid on the eyepiece axis, its far end d1 down the tube
    auto axisPart = [&](Mesh m, float d0, float d1) {
        m = rotate(alongZ(m), {0, 1, 0}, 45);
        return translate(m, onAxis((d0 + d1) / 2));
    };
    // eyepiece with a rubber cup; the lens sits deep enough to be seen past the near plane
    parts.push_back(region(axisPart(cylinder(0.024f, 0.07f, 32, false), 0.0f, 0.07f), kBlackEnamel));
    parts.push_back(region(axisPart(cylinder(0.021f, 0.07f, 32, false), 0.0f, 0.07f), kLens));
    parts.push_back(region(axisPart(torus(0.0225f, 0.003f, 32, 8), 0.0f, 0.0f), kChrome));
    parts.push_back(region(axisPart(cylinder(0.02f, 0.002f, 32), 0.12f, 0.12f), kLens));
    parts.push_back(region(axisPart(cylinder(0.03f, 0.012f, 32, false), 0.07f, 0.082f), kChrome));
    // The head is a block on the same axis, wide enough that in the last
    // frames, with the eyepiece itself inside the near plane, every ray
    // round the lens meets its dark inside walls.
    constexpr float kHeadFrom = 0.075f, kHeadLength = 0.16f;
    Vec3 head = onAxis(kHeadFrom + kHeadLength / 2);
    Mesh block = rotate(box({kHeadLength, 0.12f, 0.11f}), {0, 1, 0}, -45);
    parts.push_back(region(translate(block, head), kBlackEnamel));
    // turret and objective over the stage, below the head block so the
    // last frames inside it see only dark walls round the lens
    const float turretX = -0.8f, stageZ = -0.605f;
    parts.push_back(region(translate(alongZ(cylinder(0.03f, 0.02f, 24)), {turretX, head.y, -0.56f}), kChrome));
    parts.push_back(region(translate(alongZ(cone(0.007f, 0.013f, 0.02f, 16)), {turretX, head.y, -0.58f}), kChrome));
    parts.push_back(region(placeBox({turretX, head.y, stageZ}, {0.12f, 0.12f, 0.012f}), kBlackEnamel));
    parts.push_back(region(placeBox({turretX, head.y, stageZ + 0.007f}, {0.075f, 0.025f, 0.002f}), kJar));
    // arm from the base up behind the stage to the back of the head
    const float armX = -0.92f;
    Mesh arm = tube(catmullRom({{armX + 0.03f, head.y, kTableTop + 0.02f},
                                {armX, head.y, stageZ},
                                {armX + 0.01f, head.y, -0.53f},
                                {-0.875f, head.y, -0.515f}},
                               6),
                    0.022f, 12);
    parts.push_back(region(arm, kBlackEnamel));
    for (float s : {-1.0f, 1.0f})
        parts.push_back(region(
            translate(rotate(cylinder(0.022f, 0.02f, 20), {1, 0, 0}, 90), {armX, head.y + s * 0.032f, stageZ - 0.02f}),
            kChrome));
    // base standing on the table top
    parts.push_back(region(placeBox({-0.86f, head.y, kTableTop + 0.015f}, {0.22f, 0.15f, 0.03f}), kBlackEnamel));
    return merge(parts);
}

// Things on the table: a fruit bowl, a mug and a wedge of cheese near the
// rat, kept out of the line between the rat and its close-up camera.
Mesh makeTableThings()
{
    std::vector<Mesh> parts;
    Mesh bowl = lathe({{0, 0}, {0.06f, 0}, {0.13f, 0.07f}, {0.125f, 0.075f}, {0.055f, 0.01f}, {0, 0.01f}}, 32);
    parts.push_back(region(translate(alongZ(bowl), {-0.7f, 2.55f, kTableTop}), kCeramic));
    const Vec3 fruit[] = {
        {-0.72f, 2.53f, 0.05f}, {-0.66f, 2.58f, 0.055f}, {-0.75f, 2.6f, 0.06f}, {-0.69f, 2.5f, 0.085f}};
    for (Vec3 f : fruit)
        parts.push_back(region(translate(sphere(0.04f, 16, 10), {f.x, f.y, kTableTop + f.z}), kFruit));
    Mesh mug = lathe({{0, 0}, {0.04f, 0}, {0.042f, 0.1f}, {0.036f, 0.1f}, {0.034f, 0.01f}, {0, 0.01f}}, 20);
    parts.push_back(region(translate(alongZ(mug), {-0.35f, 1.35f, kTableTop}), kEnamelRed));
    parts.push_back(
        region(translate(rotate(torus(0.025f, 0.006f, 12, 6), {1, 0, 0}, 90), {-0.35f, 1.395f, kTableTop + 0.05f}),
               kEnamelRed));
    // cheese wedge behind the rat as the close-up sees it
    Outline wedge = {{{0, 0}, {0.11f, 0}, {0, 0.07f}}};
    Mesh cheese = boxUV(extrude(wedge, 0.05f), 9.0f);
    parts.push_back(region(translate(cheese, {-0.2f, 2.28f, kTableTop + 0.025f}), kCheese));
    // under the table, where the low glide ends: a mousetrap set with cheese
    const Vec3 trap = {-0.22f, 2.42f, kFloorZ};
    parts.push_back(region(placeBox({trap.x, trap.y, trap.z + 0.006f}, {0.1f, 0.2f, 0.012f}), kWood));
    Mesh bail = tube({{trap.x - 0.04f, trap.y + 0.02f, trap.z + 0.013f},
                      {trap.x - 0.04f, trap.y + 0.08f, trap.z + 0.013f},
                      {trap.x + 0.04f, trap.y + 0.08f, trap.z + 0.013f},
                      {trap.x + 0.04f, trap.y + 0.02f, trap.z + 0.013f}},
                     0.0018f, 6);
    parts.push_back(region(bail, kChrome));
    parts.push_back(
        region(translate(alongZ(torus(0.012f, 0.002f, 16, 6)), {trap.x, trap.y - 0.01f, trap.z + 0.014f}), kChrome));
    parts.push_back(region(translate(cheese, {trap.x - 0.03f, trap.y - 0.07f, trap.z + 0.037f}), kCheese));
    // a saucer of milk beside the table leg
    Mesh saucer = lathe({{0, 0}, {0.05f, 0}, {0.08f, 0.015f}, {0.075f, 0.017f}, {0.045f, 0.005f}, {0, 0.005f}}, 28);
    parts.push_back(region(translate(alongZ(saucer), {0.25f, 2.2f, kFloorZ}), kCeramic));
    // a book under the lamp's light
    parts.push_back(region(placeBox({-0.45f, 1.8f, kTableTop + 0.015f}, {0.16f, 0.22f, 0.03f}), kEnamelRed));
    return merge(parts);
}

}  // namespace

int main()
{
    Mesh room = makeRoom();
    Mesh furniture = merge({makeTable(), makeChair({-1.3f, 2.0f, 0}, -90), makeChair({-0.5f, 3.12f, 0}, 180),
                            makeCounter(), makeUpperCabinets(), makeShelves(), makeFridgeAndDoor(), makeLamp(),
                            makeMicroscope(), makeTableThings()});
    furniture = weld(refine(furniture, 0.35f));
    room = weld(room);
    bool ok = writeOBJ("data/kitchenwall.obj", room) && writeOBJ("data/kitchen2.obj", furniture);
    ok = ok && writeKitchenTextures() && writeRatAssets();
    std::printf("kitchen: walls %zu, furniture %zu triangles\n", triangleCount(room), triangleCount(furniture));
    return ok ? 0 : 1;
}
