// Build-time glyph atlas for the studio's text: renders the printable ASCII
// characters of a monospaced TrueType font with FreeType into one grey
// image, one cell per character in a 16-wide grid, and writes it as a C++
// header the studio compiles in, so the studio itself needs no font at run
// time.
//   studio_make_atlas FONT.ttf PIXEL-HEIGHT OUT.h
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kFirst = 32, kLast = 126, kColumns = 16;

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: studio_make_atlas FONT.ttf PIXEL-HEIGHT OUT.h\n");
        return 2;
    }
    const int pixels = atoi(argv[2]);
    FT_Library lib;
    FT_Face face;
    if (pixels < 6 || FT_Init_FreeType(&lib) || FT_New_Face(lib, argv[1], 0, &face) ||
        FT_Set_Pixel_Sizes(face, 0, (FT_UInt)pixels)) {
        fprintf(stderr, "studio_make_atlas: cannot use the font %s at %s pixels\n", argv[1], argv[2]);
        return 1;
    }
    // A monospaced font: one advance for all; the cell holds ascent to descent.
    if (FT_Load_Char(face, 'M', FT_LOAD_DEFAULT)) {
        fprintf(stderr, "studio_make_atlas: %s has no 'M'\n", argv[1]);
        return 1;
    }
    const int advance = (int)(face->glyph->advance.x >> 6);
    const int ascent = (int)(face->size->metrics.ascender >> 6);
    const int descent = (int)(-face->size->metrics.descender >> 6);
    const int cellw = advance, cellh = ascent + descent;
    const int rows = (kLast - kFirst + 1 + kColumns - 1) / kColumns;
    const int width = cellw * kColumns, height = cellh * rows;
    std::vector<unsigned char> atlas((size_t)width * height, 0);

    for (int c = kFirst; c <= kLast; c++) {
        if (FT_Load_Char(face, (FT_ULong)c, FT_LOAD_RENDER))
            continue;
        const FT_GlyphSlot g = face->glyph;
        const int cx = (c - kFirst) % kColumns * cellw, cy = (c - kFirst) / kColumns * cellh;
        for (unsigned int y = 0; y < g->bitmap.rows; y++)
            for (unsigned int x = 0; x < g->bitmap.width; x++) {
                const int px = cx + g->bitmap_left + (int)x, py = cy + ascent - g->bitmap_top + (int)y;
                // Parts of a glyph beyond its cell (rare accents) are cut off.
                if (px < cx || px >= cx + cellw || py < cy || py >= cy + cellh)
                    continue;
                atlas[(size_t)py * width + px] = g->bitmap.buffer[y * g->bitmap.pitch + x];
            }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);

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
