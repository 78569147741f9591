// The kitchen's two textures, painted procedurally, and the helpers the
// kitchen generator files share.
//
// kitchen.png is a 4 x 4 atlas of materials (wood, painted cabinet, metals,
// ceramics, the lamp shade, the night sky, the microscope's lens...);
// wall.png holds the floor tiles, the plaster, the backsplash tiles and the
// ceiling in its four quarters.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>

#include "kitchen_common.h"

using namespace mk;

// --- mesh helpers -------------------------------------------------------------

Mesh region(Mesh m, Rect r)
{
    for (Vec2 &uv : m.uvs)
        uv = r.at({std::clamp(uv.x, 0.0f, 1.0f), std::clamp(uv.y, 0.0f, 1.0f)});
    return m;
}

Mesh placeBox(Vec3 c, Vec3 size)
{
    return translate(box(size), c);
}

Mesh alongZ(Mesh m)
{
    return rotate(m, {1, 0, 0}, 90);
}

Mesh refine(const Mesh &m, float maxEdge)
{
    Mesh out;
    for (const Tri &t : m.triangles) {
        const uint32_t id[3] = {t.a, t.b, t.c};
        float longest = 0;
        for (int e = 0; e < 3; e++)
            longest = std::max(longest, length(m.positions[id[e]] - m.positions[id[(e + 1) % 3]]));
        int n = std::max(1, int(std::ceil(longest / maxEdge)));
        // barycentric grid: row r has n - r + 1 points
        uint32_t base = uint32_t(out.positions.size());
        auto at = [&](int r, int c) { return base + uint32_t(r * (n + 1) - r * (r - 1) / 2 + c); };
        for (int r = 0; r <= n; r++)
            for (int c = 0; c <= n - r; c++) {
                float wb = float(c) / n, wc = float(r) / n, wa = 1 - wb - wc;
                auto mix3 = [&](Vec3 a, Vec3 b, Vec3 cc) { return a * wa + b * wb + cc * wc; };
                out.positions.push_back(mix3(m.positions[t.a], m.positions[t.b], m.positions[t.c]));
                out.normals.push_back(normalize(mix3(m.normals[t.a], m.normals[t.b], m.normals[t.c])));
                out.uvs.push_back(m.uvs[t.a] * wa + m.uvs[t.b] * wb + m.uvs[t.c] * wc);
            }
        for (int r = 0; r < n; r++)
            for (int c = 0; c < n - r; c++) {
                out.triangles.push_back({at(r, c), at(r, c + 1), at(r + 1, c)});
                if (c + 1 < n - r)
                    out.triangles.push_back({at(r, c + 1), at(r + 1, c + 1), at(r + 1, c)});
            }
    }
    return out;
}

Mesh weld(const Mesh &m)
{
    // Exact bit patterns as the key: only truly identical corners merge, so
    // the mesh draws exactly as before.
    using Key = std::array<uint32_t, 8>;
    std::map<Key, uint32_t> seen;
    std::vector<uint32_t> remap(m.positions.size());
    Mesh out;
    for (size_t i = 0; i < m.positions.size(); i++) {
        const float f[8] = {m.positions[i].x, m.positions[i].y, m.positions[i].z, m.normals[i].x,
                            m.normals[i].y,   m.normals[i].z,   m.uvs[i].x,       m.uvs[i].y};
        Key k;
        std::memcpy(k.data(), f, sizeof f);
        auto [it, fresh] = seen.try_emplace(k, uint32_t(out.positions.size()));
        if (fresh) {
            out.positions.push_back(m.positions[i]);
            out.normals.push_back(m.normals[i]);
            out.uvs.push_back(m.uvs[i]);
        }
        remap[i] = it->second;
    }
    for (const Tri &t : m.triangles)
        out.triangles.push_back({remap[t.a], remap[t.b], remap[t.c]});
    return out;
}

void addQuad(Mesh &m, Vec3 p, Vec3 eu, Vec3 ev, Vec2 uv0, Vec2 du, Vec2 dv)
{
    uint32_t base = uint32_t(m.positions.size());
    Vec3 n = normalize(cross(eu, ev));
    m.positions.insert(m.positions.end(), {p, p + eu, p + eu + ev, p + ev});
    m.normals.insert(m.normals.end(), {n, n, n, n});
    m.uvs.insert(m.uvs.end(), {uv0, uv0 + du, uv0 + du + dv, uv0 + dv});
    m.triangles.push_back({base, base + 1, base + 2});
    m.triangles.push_back({base, base + 2, base + 3});
}

// --- painting ----------------------------------------------------------------

namespace {

struct Colour {
    float r, g, b;
};

Colour mix(Colour a, Colour b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour operator*(Colour a, float s)
{
    return {a.r * s, a.g * s, a.b * s};
}

// Paints one cell of a size x size region at (ox, oy); f gets coordinates in 0..1.
template <typename F>
void paint(Image &p, int ox, int oy, int size, F f)
{
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            // rows are stored top first, uv v = 0 is the bottom row
            Colour c = f((x + 0.5f) / size, (y + 0.5f) / size);
            setPixel(p, ox + x, p.height - 1 - (oy + y), {c.r, c.g, c.b});
        }
}

Colour wood(float u, float v, Colour light, Colour dark, uint32_t seed)
{
    // grain: rings stretched along u, bent by noise
    float bend = latticeFbm(u * 4, v * 4, 4, 4, seed) * 6;
    float ring = std::fabs(std::sin((v * 18 + bend) * 3.14159f));
    float streak = latticeFbm(u * 2, v * 40, 2, 3, seed + 7);
    Colour c = mix(dark, light, 0.35f + 0.45f * ring);
    return c * (0.8f + 0.35f * streak);
}

Colour kitchenMaterial(int i, int j, float u, float v)
{
    const uint32_t seed = 101 + uint32_t(i * 4 + j) * 17;
    float n = latticeFbm(u * 8, v * 8, 8, 4, seed);
    switch (j * 4 + i) {
    case 0:  // table wood
        return wood(u, v, {0.78f, 0.52f, 0.3f}, {0.45f, 0.25f, 0.12f}, seed);
    case 1:  // dark wood
        return wood(v, u, {0.5f, 0.3f, 0.17f}, {0.24f, 0.12f, 0.06f}, seed);
    case 2: {  // painted cabinet: cream with a routed panel line
        float edge = std::min(std::min(u, 1 - u), std::min(v, 1 - v));
        float groove = (edge > 0.08f && edge < 0.1f) ? 0.75f : 1.0f;
        return Colour{0.86f, 0.82f, 0.7f} * ((0.92f + 0.08f * n) * groove);
    }
    case 3: {  // brushed steel
        float brush = latticeFbm(u * 2, v * 90, 2, 3, seed);
        return Colour{0.62f, 0.64f, 0.66f} * (0.8f + 0.3f * brush);
    }
    case 4:  // white ceramic with a faint glaze mottle
        return Colour{0.93f, 0.92f, 0.88f} * (0.95f + 0.05f * n);
    case 5: {  // red enamel with wear
        float wear = latticeFbm(u * 16, v * 16, 16, 3, seed) > 0.72f ? 0.5f : 1.0f;
        return mix(Colour{0.2f, 0.18f, 0.17f}, Colour{0.72f, 0.12f, 0.08f} * (0.9f + 0.1f * n), wear);
    }
    case 6:  // black enamel of the microscope
        return Colour{0.08f, 0.08f, 0.09f} * (0.85f + 0.3f * n);
    case 7: {  // chrome: streaky reflections
        float s = 0.5f + 0.5f * std::sin(v * 20 + n * 4);
        return mix(Colour{0.35f, 0.36f, 0.4f}, Colour{0.95f, 0.95f, 0.97f}, s);
    }
    case 8: {  // lamp shade: green enamel
        return Colour{0.16f, 0.4f, 0.25f} * (0.85f + 0.25f * n);
    }
    case 9:  // bulb
        return {1.0f, 0.95f, 0.8f};
    case 10: {  // night sky with a few stars and a glow near the horizon
        float star = latticeHash01(int(u * 256), int(v * 256), seed) > 0.992f ? 0.9f : 0.0f;
        Colour sky = mix(Colour{0.08f, 0.1f, 0.22f}, Colour{0.01f, 0.02f, 0.06f}, v);
        return {sky.r + star, sky.g + star, sky.b + star * 0.9f};
    }
    case 11: {  // granite worktop
        float speck = latticeHash01(int(u * 256), int(v * 256), seed);
        Colour c = Colour{0.3f, 0.29f, 0.28f} * (0.8f + 0.4f * n);
        if (speck > 0.85f)
            c = {0.7f, 0.68f, 0.64f};
        else if (speck < 0.1f)
            c = {0.08f, 0.08f, 0.08f};
        return c;
    }
    case 12: {  // amber glass jar contents
        float grains = latticeHash01(int(u * 128), int(v * 128), seed);
        return Colour{0.6f, 0.38f, 0.15f} * (0.7f + 0.3f * grains + 0.2f * n);
    }
    case 13:  // fruit: orange peel
        return Colour{0.95f, 0.5f, 0.1f} * (0.85f + 0.2f * latticeFbm(u * 32, v * 32, 32, 2, seed));
    case 14: {  // lens: near black with a bluish ring glint
        float r = std::hypot(u - 0.5f, v - 0.5f);
        float glint = std::exp(-std::pow((r - 0.3f) * 25, 2)) * 0.35f;
        return {0.02f + glint * 0.4f, 0.03f + glint * 0.6f, 0.05f + glint};
    }
    default: {  // cheese and bread crumb: yellow with holes
        float hole = latticeFbm(u * 6, v * 6, 6, 2, seed) > 0.66f ? 0.7f : 1.0f;
        return Colour{0.96f, 0.8f, 0.35f} * ((0.9f + 0.1f * n) * hole);
    }
    }
}

Colour floorTiles(float u, float v)
{
    // 4 x 4 tiles in the region: a checker of terracotta and cream with grout
    float x = u * 4, y = v * 4;
    int ix = int(x), iy = int(y);
    float fx = x - ix, fy = y - iy;
    if (fx < 0.03f || fx > 0.97f || fy < 0.03f || fy > 0.97f)
        return {0.3f, 0.28f, 0.25f};
    float var = 0.9f + 0.2f * latticeHash01(ix, iy, 5) + 0.1f * latticeFbm(u * 16, v * 16, 16, 3, 9);
    Colour base = ((ix + iy) % 2) ? Colour{0.62f, 0.3f, 0.18f} : Colour{0.85f, 0.78f, 0.62f};
    return base * var;
}

Colour plaster(float u, float v)
{
    float n = latticeFbm(u * 16, v * 16, 16, 5, 21);
    // warm painted plaster, brush marks running up the wall
    float brush = latticeFbm(u * 64, v * 4, 64, 2, 22);
    return Colour{0.82f, 0.7f, 0.5f} * (0.82f + 0.2f * n + 0.06f * brush);
}

Colour splashTiles(float u, float v)
{
    // 8 x 4 small white-green glazed tiles
    float x = u * 8, y = v * 4;
    int ix = int(x), iy = int(y);
    float fx = x - ix, fy = y - iy;
    if (fx < 0.04f || fx > 0.96f || fy < 0.04f || fy > 0.96f)
        return {0.55f, 0.55f, 0.5f};
    float shade = 0.85f + 0.15f * latticeHash01(ix, iy, 33);
    float bevel = std::min(std::min(fx, 1 - fx), std::min(fy, 1 - fy)) < 0.1f ? 0.85f : 1.0f;
    return Colour{0.72f, 0.85f, 0.76f} * (shade * bevel);
}

Colour ceiling(float u, float v)
{
    return Colour{0.8f, 0.77f, 0.7f} * (0.88f + 0.12f * latticeFbm(u * 8, v * 8, 8, 4, 44));
}

}  // namespace

bool writeKitchenTextures()
{
    const int size = 1024, cell = 256;
    Image kitchen = makeImage(size, size);
    for (int j = 0; j < 4; j++)
        for (int i = 0; i < 4; i++)
            paint(kitchen, i * cell, j * cell, cell, [&](float u, float v) { return kitchenMaterial(i, j, u, v); });
    Image wall = makeImage(size, size);
    const int half = size / 2;
    paint(wall, 0, half, half, floorTiles);
    paint(wall, 0, 0, half, plaster);
    paint(wall, half, half, half, splashTiles);
    paint(wall, half, 0, half, ceiling);
    return writePNG("data/kitchen.png", kitchen) && writePNG("data/wall.png", wall);
}
