// TrueType outlines flattened into polygons: quadratic and cubic arcs become
// a fixed number of chords each, so the same font gives the same mesh.
#include "finale_glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kChordsPerArc = 6;

// State handed through FreeType's user pointer. The callbacks receive no start point for an arc,
// so each one must leave its end in `at` for the next.
struct Pen {
    mk::Outline *outline;
    float scale;
    mk::Vec2 at;
};

mk::Vec2 toEm(const FT_Vector *v, float scale)
{
    return {v->x * scale, v->y * scale};
}

// Opens a new loop; the other callbacks append to the last one, so they rely on this having run
// first. A nonzero return would stop the decomposition.
int moveTo(const FT_Vector *to, void *user)
{
    Pen *p = static_cast<Pen *>(user);
    p->outline->push_back({});
    p->at = toEm(to, p->scale);
    p->outline->back().push_back(p->at);
    return 0;
}

int lineTo(const FT_Vector *to, void *user)
{
    Pen *p = static_cast<Pen *>(user);
    p->at = toEm(to, p->scale);
    p->outline->back().push_back(p->at);
    return 0;
}

int conicTo(const FT_Vector *control, const FT_Vector *to, void *user)
{
    Pen *p = static_cast<Pen *>(user);
    mk::Vec2 a = p->at, b = toEm(control, p->scale), c = toEm(to, p->scale);
    // Starts at 1 because the loop already holds the arc's start. At i = 3 the weights are 0.25,
    // 0.5, 0.25; at i = 6, u is 0 and the point is exactly c.
    for (int i = 1; i <= kChordsPerArc; i++) {
        float t = (float)i / kChordsPerArc, u = 1 - t;
        p->outline->back().push_back(a * (u * u) + b * (2 * u * t) + c * (t * t));
    }
    p->at = c;
    return 0;
}

int cubicTo(const FT_Vector *c1, const FT_Vector *c2, const FT_Vector *to, void *user)
{
    Pen *p = static_cast<Pen *>(user);
    mk::Vec2 a = p->at, b = toEm(c1, p->scale), c = toEm(c2, p->scale), d = toEm(to, p->scale);
    for (int i = 1; i <= kChordsPerArc; i++) {
        float t = (float)i / kChordsPerArc, u = 1 - t;
        p->outline->back().push_back(a * (u * u * u) + b * (3 * u * u * t) + c * (3 * u * t * t) + d * (t * t * t));
    }
    p->at = d;
    return 0;
}

// A contour's closing point repeats its first; the extruder wants it once.
void dropClosingPoints(mk::Outline &outline)
{
    for (auto &loop : outline) {
        // Exact comparison works because equal font coordinates scale to equal floats and arcs end
        // exactly on their end point.
        while (loop.size() > 1 && loop.back().x == loop.front().x && loop.back().y == loop.front().y)
            loop.pop_back();
    }
    // Fewer than three points enclose no area.
    outline.erase(std::remove_if(outline.begin(), outline.end(), [](const auto &l) { return l.size() < 3; }),
                  outline.end());
}

}  // namespace

// When the font or character fails to load, `out` is left untouched; a later failure can leave it
// partly filled, so check the result first.
bool loadGlyph(const std::string &fontpath, char c, GlyphOutline *out)
{
    FT_Library lib;
    if (FT_Init_FreeType(&lib))
        return false;
    FT_Face face;
    bool ok = false;
    if (FT_New_Face(lib, fontpath.c_str(), 0, &face) == 0) {
        if (FT_Load_Char(face, (unsigned char)c, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0 &&
            face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            // Unscaled loading keeps font units: with 2048 units per em, 1024 becomes 0.5.
            Pen pen{&out->outline, 1.0f / face->units_per_EM, {}};
            FT_Outline_Funcs funcs{moveTo, lineTo, conicTo, cubicTo, 0, 0};
            out->outline.clear();
            ok = FT_Outline_Decompose(&face->glyph->outline, &funcs, &pen) == 0;
            dropClosingPoints(out->outline);
            out->advance = face->glyph->advance.x * pen.scale;
            FT_BBox box;
            FT_Outline_Get_CBox(&face->glyph->outline, &box);
            out->xmin = box.xMin * pen.scale, out->xmax = box.xMax * pen.scale;
            out->ymin = box.yMin * pen.scale, out->ymax = box.yMax * pen.scale;
            ok = ok && !out->outline.empty();
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    if (!ok)
        fprintf(stderr, "cannot read glyph '%c' from %s\n", c, fontpath.c_str());
    return ok;
}
