// Build-time glyph atlas for the studio's text: renders the printable ASCII
// characters of a monospaced TrueType font into one grey image, one cell per
// character in a 16-wide grid, and writes it as a C++ header the studio
// compiles in, so the studio itself needs no font at run time.
//   studio_make_atlas FONT.ttf PIXEL-HEIGHT OUT.h
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "modelkit/image.h"

namespace {

constexpr int kFirst = 32, kLast = 126, kColumns = 16;

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: studio_make_atlas FONT.ttf PIXEL-HEIGHT OUT.h\n");
        return 2;
    }
    const std::string font = argv[1];
    const int pixels = atoi(argv[2]);
    mk::FontMetrics metrics;
    const float advanceM = pixels >= 6 ? mk::textWidth("M", (float)pixels, font) : -1;
    if (advanceM <= 0 || !mk::fontMetrics((float)pixels, metrics, font)) {
        fprintf(stderr, "studio_make_atlas: cannot use the font %s at %s pixels\n", argv[1], argv[2]);
        return 1;
    }
    // A monospaced font: one advance for all; the cell holds ascent to descent.
    const int cellw = (int)advanceM, ascent = (int)metrics.ascent;
    const int cellh = ascent + (int)metrics.descent;
    const int rows = (kLast - kFirst + 1 + kColumns - 1) / kColumns;
    const int width = cellw * kColumns, height = cellh * rows;
    std::vector<unsigned char> atlas((size_t)width * height, 0);

    for (int c = kFirst; c <= kLast; c++) {
        // Each glyph is drawn white on black in its own cell, so parts beyond
        // the cell (rare accents) are cut off; the grey is the coverage.
        mk::Image cell = mk::makeImage(cellw, cellh, 3, {0, 0, 0, 1});
        mk::drawText(cell, std::string(1, (char)c), 0, (float)ascent, (float)pixels, {1, 1, 1, 1}, font);
        const int cx = (c - kFirst) % kColumns * cellw, cy = (c - kFirst) / kColumns * cellh;
        for (int y = 0; y < cellh; y++)
            for (int x = 0; x < cellw; x++)
                atlas[(size_t)(cy + y) * width + cx + x] =
                    (unsigned char)std::lround(std::clamp(cell.pixels[((size_t)y * cellw + x) * 3], 0.0f, 1.0f) * 255);
    }

    FILE *out = fopen(argv[3], "w");
    if (!out) {
        fprintf(stderr, "studio_make_atlas: cannot write %s\n", argv[3]);
        return 1;
    }
    fprintf(out,
            "// Made by studio_make_atlas at build time; do not edit.\n#pragma once\n"
            "constexpr int kAtlasFirst = %d, kAtlasLast = %d, kAtlasColumns = %d;\n"
            "constexpr int kAtlasCellWidth = %d, kAtlasCellHeight = %d;\n"
            "constexpr int kAtlasWidth = %d, kAtlasHeight = %d;\n"
            "// Coverage, top row first.\nconstexpr unsigned char kAtlas[] = {",
            kFirst, kLast, kColumns, cellw, cellh, width, height);
    for (size_t i = 0; i < atlas.size(); i++)
        fprintf(out, "%s%d,", i % 32 ? "" : "\n", atlas[i]);
    fprintf(out, "\n};\n");
    if (fclose(out) != 0) {
        fprintf(stderr, "studio_make_atlas: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
