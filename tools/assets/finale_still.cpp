// The picture behind the credits: a deep blue stage with a faint ellipse
// where the names turn, and the three labels "code", "graphics", "music" in
// a column at the right, each with a thin leader line pointing at the ring.
// The names cross the middle of the frame from about 10 % to 88 % of its
// width, so the labels keep to the right margin and the band above.
//
// Text rasterising and PNG output are local here until the modelling kit's
// image module lands.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1024, kHeight = 768;

struct Picture {
    std::vector<float> rgb = std::vector<float>(size_t(kWidth) * kHeight * 3, 0.0f);
    float *at(int x, int y) { return &rgb[(size_t(y) * kWidth + x) * 3]; }
    void blend(int x, int y, const float c[3], float a)
    {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight || a <= 0)
            return;
        float *p = at(x, y);
        for (int k = 0; k < 3; k++)
            p[k] += (c[k] - p[k]) * std::min(a, 1.0f);
    }
};

// Vertical gradient with a soft light behind the ring.
void backdrop(Picture &pic)
{
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++) {
            float v = (float)y / kHeight;
            float dx = (x - kWidth * 0.47f) / kWidth, dy = (y - kHeight * 0.5f) / kHeight;
            float glow = std::exp(-(dx * dx * 3.0f + dy * dy * 9.0f) * 6.0f);
            float *p = pic.at(x, y);
            p[0] = 0.02f + 0.05f * v + 0.10f * glow;
            p[1] = 0.03f + 0.06f * v + 0.16f * glow;
            p[2] = 0.10f + 0.12f * v + 0.30f * glow;
        }
}

// A thin anti-aliased ellipse: the ring seen from in front, flattened.
void ringTrace(Picture &pic, float cx, float cy, float rx, float ry, const float c[3])
{
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++) {
            float u = (x - cx) / rx, v = (y - cy) / ry;
            float r = std::sqrt(u * u + v * v);
            float d = std::fabs(r - 1.0f) * std::min(rx, ry);
            pic.blend(x, y, c, 0.35f * std::max(0.0f, 1.0f - d / 1.5f));
        }
}

void line(Picture &pic, float x0, float y0, float x1, float y1, const float c[3], float alpha)
{
    int steps = (int)std::ceil(std::hypot(x1 - x0, y1 - y0) * 2);
    for (int i = 0; i <= steps; i++) {
        float t = (float)i / steps;
        float x = x0 + (x1 - x0) * t, y = y0 + (y1 - y0) * t;
        for (int oy = -1; oy <= 1; oy++)
            for (int ox = -1; ox <= 1; ox++) {
                float d = std::hypot((int)x + ox - x, (int)y + oy - y);
                pic.blend((int)x + ox, (int)y + oy, c, alpha * std::max(0.0f, 1.0f - d));
            }
    }
}

float textWidth(FT_Face face, const std::string &s, int pixels)
{
    FT_Set_Pixel_Sizes(face, 0, pixels);
    float w = 0;
    for (char ch : s)
        if (FT_Load_Char(face, (unsigned char)ch, FT_LOAD_DEFAULT) == 0)
            w += face->glyph->advance.x / 64.0f + pixels * 0.08f;
    return w;
}

// One line of text with its left end at x; returns the right end.
float text(Picture &pic, FT_Face face, const std::string &s, int pixels, float x, int baseline, const float c[3])
{
    FT_Set_Pixel_Sizes(face, 0, pixels);
    float pen = x;
    for (char ch : s) {
        if (FT_Load_Char(face, (unsigned char)ch, FT_LOAD_RENDER))
            continue;
        FT_GlyphSlot g = face->glyph;
        int x0 = (int)std::lround(pen) + g->bitmap_left, y0 = baseline - g->bitmap_top;
        for (unsigned r = 0; r < g->bitmap.rows; r++)
            for (unsigned k = 0; k < g->bitmap.width; k++)
                pic.blend(x0 + (int)k, y0 + (int)r, c, g->bitmap.buffer[r * g->bitmap.pitch + k] / 255.0f);
        pen += g->advance.x / 64.0f + pixels * 0.08f;
    }
    return pen;
}

bool savePNG(const char *path, Picture &pic)
{
    FILE *f = fopen(path, "wb");
    if (!f) {
        fprintf(stderr, "cannot write %s\n", path);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        fprintf(stderr, "cannot write %s\n", path);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<unsigned char> row(kWidth * 3);
    for (int y = 0; y < kHeight; y++) {
        const float *p = pic.at(0, y);
        for (int i = 0; i < kWidth * 3; i++)
            row[i] = (unsigned char)std::lround(std::clamp(p[i], 0.0f, 1.0f) * 255.0f);
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return fclose(f) == 0;
}

}  // namespace

bool writeStill(const std::string &fontpath, const char *path)
{
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) || FT_New_Face(lib, fontpath.c_str(), 0, &face)) {
        fprintf(stderr, "cannot open font %s\n", fontpath.c_str());
        return false;
    }
    Picture pic;
    backdrop(pic);

    // The ring's outline as the viewer sees it: about 44 % of the width wide
    // around the middle, its height the swing of the names.
    const float ringc[3] = {0.45f, 0.60f, 0.95f};
    ringTrace(pic, kWidth * 0.47f, kHeight * 0.52f, kWidth * 0.40f, kHeight * 0.27f, ringc);

    // Labels at the right, top to bottom in the order the names are credited.
    const float ink[3] = {0.92f, 0.88f, 0.70f}, lead[3] = {0.75f, 0.62f, 0.35f};
    const char *labels[] = {"code", "graphics", "music"};
    const int size = 22;
    for (int i = 0; i < 3; i++) {
        int baseline = (int)(kHeight * (0.38f + 0.13f * i));
        float left = kWidth * 0.985f - textWidth(face, labels[i], size);
        line(pic, kWidth * 0.80f, baseline - size * 0.3f, left - 8, baseline - size * 0.3f, lead, 0.8f);
        text(pic, face, labels[i], size, left, baseline, ink);
    }
    // A small headline in the band above the ring.
    const float head[3] = {0.55f, 0.65f, 0.85f};
    text(pic, face, "credits", 26, kWidth * 0.06f, (int)(kHeight * 0.09f), head);

    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return savePNG(path, pic);
}
