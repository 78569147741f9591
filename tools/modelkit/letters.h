// Solid 3D letters from a TrueType font, for logos and titles.
//
// A glyph's outline comes from FreeType (curves flattened into polygons),
// its caps are triangulated by GLU's tessellator (triangulate in mesh.h) and
// its sides extruded, smooth where the outline turns by less than the crease.
//
// Defaults: DejaVu Sans Bold (MODELKIT_DEFAULT_FONT), 1 unit per em (a
// capital is about 0.73 units tall), depth 0.2, no bevel, 30° crease,
// 8 segments per curve. A letter stands on the baseline y = 0 with the pen
// at x = 0, faces +z and spans z = -depth/2 .. +depth/2.
#pragma once

#include <string>

#include "mesh.h"

namespace mk {

struct LetterStyle {
    float size = 1.0f;  // em size in model units
    float depth = 0.2f;
    float bevel = 0.0f;
    float creaseDegrees = 30.0f;
    int curveSegments = 8;
    std::string font = MODELKIT_DEFAULT_FONT;
};

// The glyph's contours in model units; `advance` (if given) gets the pen
// advance. Empty for a blank glyph; empty and advance -1 when the font fails.
Outline glyphOutline(char32_t ch, const LetterStyle &style = {}, float *advance = nullptr);
// One solid character; an empty mesh for a space or a missing font.
Mesh letter(char32_t ch, const LetterStyle &style = {});
// A UTF-8 string laid out on one line with the font's advances and kerning,
// starting at x = 0 on the baseline; `width` (if given) gets the total advance.
Mesh word(const std::string &text, const LetterStyle &style = {}, float *width = nullptr);

}  // namespace mk
