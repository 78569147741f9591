// The two message images of act three: light text on transparency, with a soft
// dark halo so it stays readable over bright geometry. They are stretched over
// the whole screen, so the text keeps wide margins and works at 4:3 and 5:4.
//
// Text rasterising and PNG output are local here until the modelling kit's
// image module is available.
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

struct Image {
    int w = kWidth, h = kHeight;
    std::vector<float> cover = std::vector<float>(kWidth * kHeight, 0.0f);  // text coverage
};

// One line of text, centred on (cx, baseline) in pixels from the top left.
bool drawText(Image &img, FT_Face face, const std::string &text, int pixels, float cx, int baseline, float spacing)
{
    if (FT_Set_Pixel_Sizes(face, 0, pixels))
        return false;
    float width = 0;
    for (char ch : text) {
        if (FT_Load_Char(face, (unsigned char)ch, FT_LOAD_DEFAULT))
            return false;
        width += face->glyph->advance.x / 64.0f + spacing;
    }
    float pen = cx - (width - spacing) / 2;
    for (char ch : text) {
        if (FT_Load_Char(face, (unsigned char)ch, FT_LOAD_RENDER))
            return false;
        FT_GlyphSlot g = face->glyph;
        int x0 = (int)std::lround(pen) + g->bitmap_left, y0 = baseline - g->bitmap_top;
        for (unsigned r = 0; r < g->bitmap.rows; r++)
            for (unsigned c = 0; c < g->bitmap.width; c++) {
                int x = x0 + (int)c, y = y0 + (int)r;
                if (x < 0 || y < 0 || x >= img.w || y >= img.h)
                    continue;
                float v = g->bitmap.buffer[r * g->bitmap.pitch + c] / 255.0f;
                float &d = img.cover[y * img.w + x];
                d = std::max(d, v);
            }
        pen += g->advance.x / 64.0f + spacing;
    }
    return true;
}

// Halo: the coverage spread by a small disc, as the shadow's alpha.
std::vector<float> halo(const Image &img, int radius)
{
    std::vector<float> out(img.cover.size(), 0.0f);
    for (int y = 0; y < img.h; y++)
        for (int x = 0; x < img.w; x++) {
            float v = img.cover[y * img.w + x];
            if (v <= 0)
                continue;
            for (int dy = -radius; dy <= radius; dy++)
                for (int dx = -radius; dx <= radius; dx++) {
                    int px = x + dx, py = y + dy;
                    if (px < 0 || py < 0 || px >= img.w || py >= img.h)
                        continue;
                    float fall = 1.0f - std::sqrt((float)(dx * dx + dy * dy)) / (radius + 1);
                    if (fall <= 0)
                        continue;
                    float &o = out[py * img.w + px];
                    o = std::max(o, v * fall);
                }
        }
    return out;
}

bool writeRGBA(const char *path, const Image &img, const float ink[3])
{
    std::vector<float> shadow = halo(img, 6);
    std::vector<unsigned char> rgba(img.w * img.h * 4);
    for (int i = 0; i < img.w * img.h; i++) {
        float t = img.cover[i], s = shadow[i] * 0.75f;
        float a = t + s * (1 - t);
        for (int c = 0; c < 3; c++) {
            // Premultiplied mix of ink over a near-black shadow, stored straight.
            float v = a > 0 ? (ink[c] * t + 0.02f * s * (1 - t)) / a : 0.0f;
            rgba[i * 4 + c] = (unsigned char)std::lround(std::clamp(v, 0.0f, 1.0f) * 255);
        }
        rgba[i * 4 + 3] = (unsigned char)std::lround(std::clamp(a, 0.0f, 1.0f) * 255);
    }
    FILE *f = std::fopen(path, "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, img.w, img.h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < img.h; y++)
        png_write_row(png, &rgba[y * img.w * 4]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

struct Line {
    const char *text;
    int pixels;
    float cx;  // fraction of the width
    float baseline;  // fraction of the height
    float spacing;
};

bool message(FT_Face face, const char *path, const std::vector<Line> &lines, const float ink[3])
{
    Image img;
    for (const Line &l : lines)
        if (!drawText(img, face, l.text, l.pixels, l.cx * kWidth, (int)(l.baseline * kHeight), l.spacing))
            return false;
    return writeRGBA(path, img, ink);
}

} // namespace

bool writeMessages()
{
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib))
        return false;
    if (FT_New_Face(lib, MODELKIT_DEFAULT_FONT, 0, &face)) {
        std::fprintf(stderr, "cannot open font %s\n", MODELKIT_DEFAULT_FONT);
        FT_Done_FreeType(lib);
        return false;
    }
    // The columns stand in the left half of the screen: the first message sits
    // to their right, where the glow spills over it.
    const float cold[3] = {0.80f, 0.95f, 1.0f};
    bool ok = message(face, "data/simplemsg.png",
                      {
                          {"LIFE IS SIMPLE", 44, 0.73f, 0.32f, 3},
                          {"A  T  G  C", 84, 0.73f, 0.50f, 2},
                          {"four letters, twisted", 27, 0.73f, 0.62f, 1},
                          {"until they mean something", 27, 0.73f, 0.67f, 1},
                      },
                      cold);
    // The molecule fills the frame: the second message rides the lower third.
    const float warm[3] = {1.0f, 0.92f, 0.75f};
    ok = message(face, "data/checkmsg.png",
                 {
                     {"CHECK THE CODE", 84, 0.5f, 0.16f, 5},
                     {"three billion letters, copied without a typo", 34, 0.5f, 0.84f, 1},
                     {"(mostly)", 30, 0.5f, 0.90f, 1},
                 },
                 warm) && ok;
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return ok;
}
