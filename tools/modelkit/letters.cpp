// 3D letters: FreeType outlines, flattened, triangulated and extruded.
#include "letters.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <cstdio>
#include <memory>

#include "image.h"

namespace mk {

namespace {

// Turns characters into solids: FreeType walks a glyph's outline and calls moveTo, lineTo, conicTo
// and cubicTo, which append points to the loops of the Flattener passed as their user pointer.
// outlineOf scales font units to model units, tidies the loops and hands them on for extrude to
// give them depth. A FontFace owns the library and face for the length of one call; word opens it
// once and reuses it for the whole string, moving a pen by kerning and advance.
struct FontFace {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    explicit FontFace(const std::string &path)
    {
        if (FT_Init_FreeType(&lib))
            return;
        // On failure the null face is the signal that outlineOf and word test; the library handle
        // stays set, so the destructor still releases it.
        if (FT_New_Face(lib, path.c_str(), 0, &face)) {
            face = nullptr;
            std::fprintf(stderr, "modelkit: cannot load font %s\n", path.c_str());
        }
    }
    ~FontFace()
    {
        // The face goes first, because closing the library also destroys the faces that belong to
        // it.
        if (face)
            FT_Done_Face(face);
        if (lib)
            FT_Done_FreeType(lib);
    }
    // A copy would release the same two handles a second time.
    FontFace(const FontFace &) = delete;
    FontFace &operator=(const FontFace &) = delete;
};

struct Flattener {
    Outline loops;
    // FreeType passes only control and end points, so a curve's start has to be remembered here.
    Vec2 last;
    float scale;
    int steps;
    // With size 1 and 2048 units per em, an x of 1024 becomes 0.5.
    Vec2 at(const FT_Vector *v) const { return {float(v->x) * scale, float(v->y) * scale}; }
    void add(Vec2 p)
    {
        // Needs a loop opened by moveTo. Consecutive repeats are dropped so that they make no
        // zero-length edges.
        auto &l = loops.back();
        if (!l.empty() && l.back().x == p.x && l.back().y == p.y)
            return;
        l.push_back(p);
    }
};

int moveTo(const FT_Vector *to, void *user)
{
    auto *f = static_cast<Flattener *>(user);
    f->loops.emplace_back();
    f->last = f->at(to);
    f->add(f->last);
    // Zero tells FreeType to go on; another value would stop the walk.
    return 0;
}
int lineTo(const FT_Vector *to, void *user)
{
    auto *f = static_cast<Flattener *>(user);
    f->last = f->at(to);
    f->add(f->last);
    return 0;
}
int conicTo(const FT_Vector *control, const FT_Vector *to, void *user)
{
    auto *f = static_cast<Flattener *>(user);
    Vec2 p0 = f->last, p1 = f->at(control), p2 = f->at(to);
    // Starts at 1 because the curve's start is already in the loop. At the last step s is 0, so
    // the end is hit exactly.
    for (int i = 1; i <= f->steps; ++i) {
        float t = float(i) / float(f->steps), s = 1 - t;
        f->add(p0 * (s * s) + p1 * (2 * s * t) + p2 * (t * t));
    }
    f->last = p2;
    return 0;
}
int cubicTo(const FT_Vector *c1, const FT_Vector *c2, const FT_Vector *to, void *user)
{
    auto *f = static_cast<Flattener *>(user);
    Vec2 p0 = f->last, p1 = f->at(c1), p2 = f->at(c2), p3 = f->at(to);
    for (int i = 1; i <= f->steps; ++i) {
        float t = float(i) / float(f->steps), s = 1 - t;
        f->add(p0 * (s * s * s) + p1 * (3 * s * s * t) + p2 * (3 * s * t * t) + p3 * (t * t * t));
    }
    f->last = p3;
    return 0;
}

Outline outlineOf(FontFace &font, char32_t ch, const LetterStyle &style, float *advance)
{
    if (advance)
        *advance = -1;
    if (!font.face)
        return {};
    // NO_SCALE keeps coordinates in font units, so no pixel size has to be set first.
    if (FT_Load_Char(font.face, ch, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP))
        return {};
    FT_GlyphSlot g = font.face->glyph;
    float scale = style.size / float(font.face->units_per_EM);
    if (advance)
        *advance = float(g->advance.x) * scale;
    if (g->format != FT_GLYPH_FORMAT_OUTLINE)
        return {};
    // With zero steps a curve would add no points at all, not even its end.
    Flattener f{{}, {}, scale, std::max(1, style.curveSegments)};
    FT_Outline_Funcs funcs{moveTo, lineTo, conicTo, cubicTo, 0, 0};
    FT_Outline_Decompose(&g->outline, &funcs, &f);
    Outline out;
    for (auto &l : f.loops) {
        // the closing point repeats the first
        if (l.size() > 1 && l.front().x == l.back().x && l.front().y == l.back().y)
            l.pop_back();
        // Fewer than three points enclose no area.
        if (l.size() >= 3)
            out.push_back(std::move(l));
    }
    return out;
}

}  // namespace

Outline glyphOutline(char32_t ch, const LetterStyle &style, float *advance)
{
    FontFace font(style.font);
    return outlineOf(font, ch, style, advance);
}

Mesh letter(char32_t ch, const LetterStyle &style)
{
    Outline o = glyphOutline(ch, style);
    if (o.empty())
        return {};
    return extrude(o, style.depth, style.creaseDegrees, style.bevel);
}

Mesh word(const std::string &text, const LetterStyle &style, float *width)
{
    FontFace font(style.font);
    Mesh out;
    float pen = 0;
    FT_UInt prev = 0;
    for (char32_t cp : decodeUTF8(text)) {
        // Without a font nothing is laid out and the width comes out as 0.
        if (!font.face)
            break;
        FT_UInt gi = FT_Get_Char_Index(font.face, cp);
        // Index 0 means a missing glyph, and also that there is no previous character yet.
        if (prev && gi && FT_HAS_KERNING(font.face)) {
            FT_Vector k;
            if (!FT_Get_Kerning(font.face, prev, gi, FT_KERNING_UNSCALED, &k))
                pen += float(k.x) * style.size / float(font.face->units_per_EM);
        }
        float advance = 0;
        Outline o = outlineOf(font, cp, style, &advance);
        if (!o.empty())
            out = merge(std::move(out),
                        translate(extrude(o, style.depth, style.creaseDegrees, style.bevel), {pen, 0, 0}));
        // A glyph that failed to load reports -1, which must not pull the pen back.
        if (advance > 0)
            pen += advance;
        prev = gi;
    }
    if (width)
        *width = pen;
    return out;
}

}  // namespace mk
