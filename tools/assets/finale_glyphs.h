// Glyph outlines from a TrueType font as modelkit outlines, in font units
// divided by the em size (so 1.0 is one em), y up, baseline at 0.
// Local to act four until the modelling kit's letters module lands.
#pragma once

#include <string>

#include "modelkit/mesh.h"

struct GlyphOutline {
    mk::Outline outline;
    float advance = 0;  // pen advance, in ems
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;  // ink box, in ems
};

// False (with a line on stderr) when the font or the glyph cannot be read.
bool loadGlyph(const std::string &fontpath, char c, GlyphOutline *out);
