// Act four's assets: the 26 extruded letters of the credits and greetings,
// the two closing logos that wind against each other, and the still picture
// behind the credits. Writes data/a.obj ... data/z.obj, data/logo1.obj,
// data/logo2.obj and data/still.png under the working directory.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "modelkit/mesh.h"
#include "modelkit/obj.h"
#include "modelkit/letters.h"

bool writeStill(const char *path);

using namespace mk;

namespace {

// A letter fills a 6-unit cell: the names stand 7 (and 6.6 at the closest)
// apart, so neighbours never touch. Ascenders reach 6 units.
constexpr float kCellWidth = 6.0f;
constexpr float kAscender = 6.0f;
constexpr float kLetterDepth = 1.6f;
constexpr float kLetterBevel = 0.14f;  // well under the thinnest bold stroke (~1 unit)
constexpr float kCrease = 35.0f;       // rounded bowls smooth, corners stay sharp

Outline scaled(const Outline &o, float sx, float sy, float dx)
{
    Outline out = o;
    for (auto &loop : out)
        for (Vec2 &p : loop)
            p = {p.x * sx + dx, p.y * sy};
    return out;
}

struct Ink {
    float xmin = 1e9f, xmax = -1e9f, ymax = -1e9f;
};

Ink inkBox(const Outline &o)
{
    Ink k;
    for (const auto &loop : o)
        for (Vec2 p : loop)
            k.xmin = std::min(k.xmin, p.x), k.xmax = std::max(k.xmax, p.x), k.ymax = std::max(k.ymax, p.y);
    return k;
}

// Letters are modelled upright along +z with their face towards -y; the
// scenes turn them by 3π/2 about x to face the viewer. Origin: the left edge
// of the cell, on the baseline, centred in depth; each glyph is centred in
// its cell so the names read as evenly spaced words.
Mesh letter(char c, float emscale)
{
    Outline glyph = glyphOutline((char32_t)c);
    if (glyph.empty())
        return {};
    Ink ink = inkBox(glyph);
    float sx = emscale;
    float inkwidth = (ink.xmax - ink.xmin) * emscale;
    if (inkwidth > kCellWidth - 0.2f)  // m and w: narrow them rather than shrink every letter
        sx = emscale * (kCellWidth - 0.2f) / inkwidth;
    float dx = kCellWidth / 2 - (ink.xmin + ink.xmax) / 2 * sx;
    Mesh flat = extrude(scaled(glyph, sx, emscale, dx), kLetterDepth, kCrease, kLetterBevel);
    return rotate(std::move(flat), {1, 0, 0}, 90.0f);
}

// Model units per em, so that the ascender of l is 6 units tall.
float letterScale()
{
    Outline l = glyphOutline(U'l');
    return l.empty() ? 0.0f : kAscender / inkBox(l).ymax;
}

// The logos stand at the camera's target facing +z and turn about z in
// opposite senses, so each is centred on the origin. The closing view is
// about 9 units tall: the emblem's ring, 6 units across, fills two thirds
// of it and the title spans the ring.
constexpr float kEmblemRadius = 2.9f;
constexpr float kTitleWidth = 6.4f;
constexpr float kTitleFront = 0.45f;  // the title passes in front of the emblem

Mesh titleLogo()
{
    LetterStyle style;
    style.depth = 0.5f;
    style.bevel = 0.05f;
    style.creaseDegrees = kCrease;
    float width = 0;
    Mesh title = word("vesperlume", style, &width);
    float s = kTitleWidth / width;
    // Centre on x and on the x-height band so it turns about its middle.
    title = scale(std::move(title), {s, s, 1});
    return translate(std::move(title), {-kTitleWidth / 2, -0.27f * s, kTitleFront});
}

// A sun: a ring with sixteen rays pointing in towards a pierced hub.
Mesh emblemLogo()
{
    Mesh ring = torus(kEmblemRadius, 0.22f, 96, 16);
    ring = rotate(std::move(ring), {1, 0, 0}, 90.0f);  // from the XZ plane to face +z
    const int rays = 16;
    std::vector<Vec2> star;
    for (int i = 0; i < 2 * rays; i++) {
        float a = 3.14159265f * i / rays;
        float r = (i % 2 == 0) ? kEmblemRadius - 0.15f : 1.15f;
        star.push_back({r * std::cos(a), r * std::sin(a)});
    }
    Outline sun = {star, circle(0.55f, 48)};
    Mesh rays_ = extrude(sun, 0.35f, kCrease, 0.06f);
    return merge(ring, rays_);
}

bool write(const std::string &path, const Mesh &m)
{
    return writeOBJ(path, m);
}

}  // namespace

int main()
{
    bool ok = true;
    float emscale = letterScale();
    for (char c = 'a'; c <= 'z'; c++)
        ok &= write(std::string("data/") + c + ".obj", letter(c, emscale));
    ok &= write("data/logo1.obj", titleLogo());
    ok &= write("data/logo2.obj", emblemLogo());
    ok &= writeStill("data/still.png");
    return ok ? 0 : 1;
}
