// Procedural images, text and PNG files.
#include "image.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace mk {

namespace {

float clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// Each argument has its own odd multiplier, so swapping two of them gives a different value.
// Unsigned overflow wraps by definition and is part of the mix.
uint32_t hash3(uint32_t a, uint32_t b, uint32_t c)
{
    // a small avalanche mix; fixed, so every build draws the same noise
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

int wrapCell(int i, int period)
{
    if (period <= 0)
        return i;
    // The remainder takes the sign of i in C++, so negatives are shifted up: with period 4, -1
    // gives -1 and then 3. A period of 0 or less means no wrapping.
    int r = i % period;
    return r < 0 ? r + period : r;
}

float smooth(float t)
{
    return t * t * (3 - 2 * t);
}

}  // namespace

Image makeImage(int width, int height, int channels, Color fill)
{
    Image img;
    // Negative sizes become 0 and the channel count is held to 1..4, so the pixel vector always
    // matches the stored dimensions. The fill goes through setPixel, which reduces the colour to
    // the channels there are.
    img.width = std::max(width, 0), img.height = std::max(height, 0), img.channels = std::clamp(channels, 1, 4);
    img.pixels.resize(size_t(img.width) * size_t(img.height) * size_t(img.channels));
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            setPixel(img, x, y, fill);
    return img;
}

Color getPixel(const Image &img, int x, int y)
{
    if (img.width == 0 || img.height == 0)
        return {};
    // Reads outside the image repeat the nearest edge pixel, whereas setPixel and blendPixel
    // ignore such positions. One and two channels come back as grey copied to r, g and b, and a
    // missing alpha reads as 1.
    x = std::clamp(x, 0, img.width - 1), y = std::clamp(y, 0, img.height - 1);
    const float *p = &img.pixels[(size_t(y) * size_t(img.width) + size_t(x)) * size_t(img.channels)];
    switch (img.channels) {
    case 1:
        return {p[0], p[0], p[0], 1};
    case 2:
        return {p[0], p[0], p[0], p[1]};
    case 3:
        return {p[0], p[1], p[2], 1};
    default:
        return {p[0], p[1], p[2], p[3]};
    }
}

void setPixel(Image &img, int x, int y, Color c)
{
    if (x < 0 || y < 0 || x >= img.width || y >= img.height)
        return;
    float *p = &img.pixels[(size_t(y) * size_t(img.width) + size_t(x)) * size_t(img.channels)];
    switch (img.channels) {
    case 1:
        // Grey is the plain mean of the three: (0.9, 0.3, 0) is stored as 0.4.
        p[0] = (c.r + c.g + c.b) / 3;
        break;
    case 2:
        p[0] = (c.r + c.g + c.b) / 3, p[1] = c.a;
        break;
    case 3:
        p[0] = c.r, p[1] = c.g, p[2] = c.b;
        break;
    default:
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        break;
    }
}

// t is not clamped here; values outside 0..1 extrapolate, so callers limit it where that matters.
Color mix(Color a, Color b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

void blendPixel(Image &img, int x, int y, Color c, float coverage)
{
    // This test cannot be left to setPixel alone: getPixel would clamp the position and the work
    // would be done for a pixel that is then dropped.
    if (x < 0 || y < 0 || x >= img.width || y >= img.height)
        return;
    float k = clamp01(c.a * coverage);
    if (k <= 0)
        return;
    Color d = getPixel(img, x, y);
    Color out = mix(d, c, k);
    // The mix above also interpolated alpha, which would lower it under a translucent colour. It
    // is replaced by the "over" rule: k = 0.5 on an alpha of 0.5 gives 0.75.
    out.a = d.a + k * (1 - d.a);
    setPixel(img, x, y, out);
}

// --- noise ---------------------------------------------------------------------------

float hash01(uint32_t a, uint32_t b, uint32_t seed)
{
    // Keeps the top 24 bits, which a float holds exactly, so the largest result is just below 1
    // and 1 itself is never returned.
    return float(hash3(a, b, seed) >> 8) / float(1u << 24);
}

// Blends the hashes of the four surrounding lattice corners, first along x and then along y.
// Corner indices are wrapped, so the noise tiles: with period 4 the right-hand corner of cell 3 is
// index 4, which wraps to 0.
float valueNoise(float x, float y, uint32_t seed, int period)
{
    // floor, not a cast, because a cast rounds towards zero and would make the cells on both sides
    // of 0 share an index.
    float fx = std::floor(x), fy = std::floor(y);
    int ix = int(fx), iy = int(fy);
    float tx = smooth(x - fx), ty = smooth(y - fy);
    auto at = [&](int i, int j) { return hash01(uint32_t(wrapCell(i, period)), uint32_t(wrapCell(j, period)), seed); };
    float a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float fbm(float x, float y, int octaves, uint32_t seed, int period)
{
    float sum = 0, amp = 0.5f, norm = 0, freq = 1;
    for (int o = 0; o < octaves; ++o) {
        // The period grows with the frequency, so the octaves repeat over the same span: period 4
        // becomes 8 and then 16. The seed moves on per octave so that the layers do not line up.
        sum += amp * valueNoise(x * freq, y * freq, seed + uint32_t(o) * 1013u, period > 0 ? period * int(freq) : 0);
        norm += amp;
        amp *= 0.5f, freq *= 2;
    }
    // Dividing by the summed weights keeps the result in the range of a single octave; three
    // octaves add up to 0.875. With no octaves the result is 0.
    return norm > 0 ? sum / norm : 0;
}

// A separate mix from hash3, so latticeNoise and valueNoise give different patterns for the same
// seed. The low 24 bits are used here, and the result again stays below 1.
float latticeHash01(int x, int y, uint32_t seed)
{
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return float(h & 0xffffff) / float(0x1000000);
}

float latticeNoise(float x, float y, int period, uint32_t seed)
{
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    float fx = x - x0, fy = y - y0;
    // The remainder is taken twice so that negative indices land in 0..period-1 as well: with
    // period 4, -1 gives -1, then 3, then 3.
    auto wrap = [period](int v) { return period > 0 ? ((v % period) + period) % period : v; };
    auto s = [](float t) { return t * t * (3 - 2 * t); };
    float a = latticeHash01(wrap(x0), wrap(y0), seed), b = latticeHash01(wrap(x0 + 1), wrap(y0), seed);
    float c = latticeHash01(wrap(x0), wrap(y0 + 1), seed), d = latticeHash01(wrap(x0 + 1), wrap(y0 + 1), seed);
    float u = s(fx), v = s(fy);
    return (a + (b - a) * u) + ((c + (d - c) * u) - (a + (b - a) * u)) * v;
}

float latticeFbm(float x, float y, int period, int octaves, uint32_t seed)
{
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; o++) {
        sum += latticeNoise(x, y, period, seed + o) * amp;
        norm += amp;
        x *= 2;
        y *= 2;
        // Position and period double together, which keeps an octave tiling over the same stretch
        // as the first; a period of 0 stays 0, meaning no tiling.
        period *= 2;
        amp *= 0.5f;
    }
    return sum / norm;
}

// Scatters one point per lattice cell and returns the distances to the nearest (f1) and second
// nearest (f2) among the 3 by 3 cells around the position, with an id hashed from the nearest
// one's cell.
CellSample cells(float x, float y, uint32_t seed, int period)
{
    int ix = int(std::floor(x)), iy = int(std::floor(y));
    CellSample s{1e9f, 1e9f, 0};
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            // The wrapped index picks the random offset, while the unwrapped one places the point.
            // Distances therefore stay right across the seam of a tiling pattern.
            uint32_t cx = uint32_t(wrapCell(ix + i, period)), cy = uint32_t(wrapCell(iy + j, period));
            float px = float(ix + i) + hash01(cx, cy, seed), py = float(iy + j) + hash01(cx, cy, seed + 7919u);
            float d = std::hypot(px - x, py - y);
            if (d < s.f1) {
                // The old nearest moves down to second before it is replaced. Distances 0.6, 0.3,
                // 0.5 in turn leave f1 at 0.6, 0.3, 0.3 and f2 at 1e9, 0.6, 0.5.
                s.f2 = s.f1, s.f1 = d, s.id = hash3(cx, cy, seed + 104729u);
            } else if (d < s.f2) {
                s.f2 = d;
            }
        }
    return s;
}

// --- painting -----------------------------------------------------------------------------

void fill(Image &img, const std::function<Color(float, float)> &f)
{
    // The callback gets pixel centres scaled to 0..1, so it does not depend on the resolution: a
    // width of 4 gives 0.125, 0.375, 0.625 and 0.875.
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            setPixel(img, x, y, f((float(x) + 0.5f) / float(img.width), (float(y) + 0.5f) / float(img.height)));
}

void verticalGradient(Image &img, Color top, Color bottom)
{
    for (int y = 0; y < img.height; ++y) {
        // Dividing by height - 1 makes the last row exactly `bottom`. A single row would divide by
        // zero, so it takes `top`.
        float t = img.height > 1 ? float(y) / float(img.height - 1) : 0;
        for (int x = 0; x < img.width; ++x)
            setPixel(img, x, y, mix(top, bottom, t));
    }
}

void radialGradient(Image &img, float cx, float cy, float radius, Color inner, Color outer)
{
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
            // Beyond the radius the colour stays at `outer`; a radius of 0 or less paints the
            // whole image with it.
            setPixel(img, x, y, mix(inner, outer, radius > 0 ? clamp01(d / radius) : 1));
        }
}

void fillRect(Image &img, float x0, float y0, float x1, float y1, Color c)
{
    if (x0 > x1)
        std::swap(x0, x1);
    if (y0 > y1)
        std::swap(y0, y1);
    for (int y = std::max(0, int(std::floor(y0))); y < std::min(img.height, int(std::ceil(y1))); ++y)
        for (int x = std::max(0, int(std::floor(x0))); x < std::min(img.width, int(std::ceil(x1))); ++x) {
            // Coverage is the area of the pixel inside the rectangle, which gives soft edges at
            // fractional positions. From x0 = 1.25 to x1 = 3.5, pixel 1 gets 0.75 across, pixel 2
            // gets 1 and pixel 3 gets 0.5.
            float cover = (std::min(x1, float(x + 1)) - std::max(x0, float(x))) *
                          (std::min(y1, float(y + 1)) - std::max(y0, float(y)));
            blendPixel(img, x, y, c, cover);
        }
}

void fillCircle(Image &img, float cx, float cy, float radius, Color c)
{
    for (int y = std::max(0, int(cy - radius - 1)); y < std::min(img.height, int(cy + radius + 2)); ++y)
        for (int x = std::max(0, int(cx - radius - 1)); x < std::min(img.width, int(cx + radius + 2)); ++x) {
            float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
            // The edge fades over one pixel centred on the radius: for radius 5, a distance of 4.5
            // gives 1, 5 gives 0.5 and 5.5 gives 0. The loop bounds reach a little past the radius
            // to take in that fringe.
            blendPixel(img, x, y, c, clamp01(radius - d + 0.5f));
        }
}

void drawLine(Image &img, float x0, float y0, float x1, float y1, float width, Color c)
{
    float half = width * 0.5f, dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    int xa = std::max(0, int(std::min(x0, x1) - half - 1)), xb = std::min(img.width, int(std::max(x0, x1) + half + 2));
    int ya = std::max(0, int(std::min(y0, y1) - half - 1)), yb = std::min(img.height, int(std::max(y0, y1) + half + 2));
    for (int y = ya; y < yb; ++y)
        for (int x = xa; x < xb; ++x) {
            float px = float(x) + 0.5f - x0, py = float(y) + 0.5f - y0;
            // Projects the pixel centre onto the line and clamps to its ends, so distances past an
            // end are measured from the end point and the caps come out round. A line of no length
            // keeps t at 0 and draws a dot.
            float t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0f, 1.0f) : 0;
            float d = std::hypot(px - t * dx, py - t * dy);
            blendPixel(img, x, y, c, clamp01(half - d + 0.5f));
        }
}

void blur(Image &img, int radius, bool wrap)
{
    if (radius <= 0 || img.width == 0 || img.height == 0)
        return;
    int ch = img.channels;
    std::vector<float> tmp(img.pixels.size());
    auto pass = [&](bool horizontal) {
        // One lambda serves both directions: n is the length of a line along the blur, and j or i
        // becomes x or y according to `horizontal`.
        int n = horizontal ? img.width : img.height, lines = horizontal ? img.height : img.width;
        for (int l = 0; l < lines; ++l)
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < ch; ++c) {
                    float sum = 0;
                    for (int k = -radius; k <= radius; ++k) {
                        int j = i + k;
                        // The window can reach more than one image length beyond the edge, so
                        // wrapping needs a full modulus: with n = 3, j = -4 gives 2. Without
                        // wrapping the edge pixel is repeated.
                        j = wrap ? ((j % n) + n) % n : std::clamp(j, 0, n - 1);
                        int x = horizontal ? j : l, y = horizontal ? l : j;
                        sum += img.pixels[(size_t(y) * size_t(img.width) + size_t(x)) * size_t(ch) + size_t(c)];
                    }
                    int x = horizontal ? i : l, y = horizontal ? l : i;
                    tmp[(size_t(y) * size_t(img.width) + size_t(x)) * size_t(ch) + size_t(c)] =
                        sum / float(2 * radius + 1);
                }
        // The next pass reads what this one wrote. The old pixels left in tmp do no harm, because
        // a pass overwrites the whole buffer.
        img.pixels.swap(tmp);
    };
    // three box passes with a third of the radius each approach a Gaussian
    int r = radius;
    // The lambda captures `radius` by reference, so this assignment sets the window it uses. A
    // radius of 7 becomes 2, five samples wide per pass; 1 and 2 both become 1.
    radius = std::max(1, r / 3);
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
}

void blend(Image &dst, const Image &src, int x, int y, float opacity)
{
    // blendPixel drops what falls outside dst, so x and y may be negative or let src hang over an
    // edge. The source's own alpha is multiplied by opacity.
    for (int j = 0; j < src.height; ++j)
        for (int i = 0; i < src.width; ++i)
            blendPixel(dst, x + i, y + j, getPixel(src, i, j), opacity);
}

// --- text ------------------------------------------------------------------------------------

std::vector<char32_t> decodeUTF8(const std::string &s)
{
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = (unsigned char)s[i];
        // The leading bits give the sequence length, and 0 marks a byte that cannot start one. For
        // C3 A9 the length is 2, the first byte contributes 3, and (3 << 6) | 0x29 is 0xE9.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = len > 0 && i + size_t(len) <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            unsigned char d = (unsigned char)s[i + size_t(k)];
            if ((d >> 6) != 2)
                ok = false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if (!ok) {
            // A broken sequence yields one replacement character and skips a single byte, so
            // decoding picks up again at the next valid start. E2 82 at the end of the string
            // gives two of them.
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += size_t(len);
    }
    return out;
}

namespace {

// One FreeType library and face for the length of a call.
struct Font {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    Font(const std::string &path, float pixelHeight)
    {
        // A constructor cannot return failure, so a null `face` is the sign of it, and users of
        // Font must test it before anything else.
        if (FT_Init_FreeType(&lib))
            return;
        if (FT_New_Face(lib, path.c_str(), 0, &face)) {
            face = nullptr;
            std::fprintf(stderr, "modelkit: cannot load font %s\n", path.c_str());
            return;
        }
        // Sizes are in 1/64 point, and at 72 dpi a point is a pixel: 16 pixels are passed as 1024.
        // A width of 0 means the same as the height.
        FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(pixelHeight * 64)), 72, 72);
    }
    ~Font()
    {
        // The face belongs to the library and has to be released before it.
        if (face)
            FT_Done_Face(face);
        if (lib)
            FT_Done_FreeType(lib);
    }
    Font(const Font &) = delete;
    Font &operator=(const Font &) = delete;
};

// Walks the glyphs, calling draw(glyph slot, pen x in 26.6) after loading each.
template <typename F>
float layoutText(Font &font, const std::string &text, FT_Int32 flags, F draw)
{
    FT_Pos pen = 0;
    FT_UInt prev = 0;
    for (char32_t cp : decodeUTF8(text)) {
        FT_UInt gi = FT_Get_Char_Index(font.face, cp);
        // Kerning needs a known glyph on both sides; index 0 is the font's missing-glyph box.
        // FreeType returns 0 on success, hence the negation below.
        if (prev && gi && FT_HAS_KERNING(font.face)) {
            FT_Vector k;
            if (!FT_Get_Kerning(font.face, prev, gi, FT_KERNING_DEFAULT, &k))
                pen += k.x;
        }
        // A glyph that fails to load takes no space, and `prev` stays at the last one that loaded.
        if (FT_Load_Glyph(font.face, gi, flags))
            continue;
        // The face has one glyph slot, overwritten by the next load, so draw must finish with it
        // before returning.
        draw(font.face->glyph, pen);
        pen += font.face->glyph->advance.x;
        prev = gi;
    }
    return float(pen) / 64.0f;
}

}  // namespace

bool drawText(Image &img, const std::string &text, float x, float baseline, float pixelHeight, Color c,
              const std::string &fontPath)
{
    Font font(fontPath, pixelHeight);
    if (!font.face)
        return false;
    layoutText(font, text, FT_LOAD_RENDER, [&](FT_GlyphSlot g, FT_Pos pen) {
        const FT_Bitmap &bm = g->bitmap;
        // The rounding applies to the glyph's position and not to the pen, so it does not add up
        // along the text.
        int ox = int(std::lround(x + float(pen) / 64.0f)) + g->bitmap_left;
        // bitmap_top counts upwards from the baseline while image rows count downwards, hence the
        // subtraction.
        int oy = int(std::lround(baseline)) - g->bitmap_top;
        for (unsigned r = 0; r < bm.rows; ++r)
            for (unsigned col = 0; col < bm.width; ++col) {
                // Rows are `pitch` bytes apart, which may be more than the width. The byte is the
                // glyph's coverage, 0 to 255.
                unsigned char v = bm.buffer[int(r) * bm.pitch + int(col)];
                if (v)
                    blendPixel(img, ox + int(col), oy + int(r), c, float(v) / 255.0f);
            }
    });
    return true;
}

bool fontMetrics(float pixelHeight, FontMetrics &out, const std::string &fontPath)
{
    Font font(fontPath, pixelHeight);
    if (!font.face)
        return false;
    out.ascent = float(font.face->size->metrics.ascender >> 6);
    // FreeType gives the descender as a negative number below the baseline. It is negated before
    // the shift, so -256 comes out as 4 pixels.
    out.descent = float(-font.face->size->metrics.descender >> 6);
    return true;
}

float textWidth(const std::string &text, float pixelHeight, const std::string &fontPath)
{
    Font font(fontPath, pixelHeight);
    // -1 reports a font that did not load, which keeps it apart from the width 0 of an empty text.
    if (!font.face)
        return -1;
    return layoutText(font, text, FT_LOAD_DEFAULT, [](FT_GlyphSlot, FT_Pos) {});
}

// --- PNG -------------------------------------------------------------------------------------

// Kept apart so nothing in the caller lives across libpng's longjmp.
static bool pngWriteRows(png_structp png, png_infop info, FILE *f, int w, int h, bool alpha, bool stripFiller,
                         int level, png_bytep *rows)
{
    // libpng reports errors by jumping back here, where setjmp then returns nonzero. It must run
    // before the calls below, which may raise one.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, f);
    png_set_compression_level(png, level);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows);
    // When the file has no alpha but the rows hold four bytes per pixel, libpng is told to drop
    // the fourth.
    png_write_png(png, info, stripFiller ? PNG_TRANSFORM_STRIP_FILLER_AFTER : PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

bool writePNG8(const std::string &path, int width, int height, int channels, const unsigned char *pixels,
               bool keepAlpha, int level)
{
    if (width <= 0 || height <= 0 || (channels != 3 && channels != 4) || !pixels) {
        std::fprintf(stderr, "writePNG %s: empty or malformed image\n", path.c_str());
        return false;
    }
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "writePNG %s: cannot open for writing\n", path.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    // The rows point straight into the caller's pixels, tightly packed, and nothing is copied. The
    // const_cast is there because libpng's row type is not const.
    for (int y = 0; y < height; ++y)
        rows[size_t(y)] = const_cast<png_bytep>(&pixels[size_t(y) * size_t(width) * size_t(channels)]);
    const bool alpha = channels == 4 && keepAlpha;
    bool ok =
        png && info && pngWriteRows(png, info, f, width, height, alpha, channels == 4 && !alpha, level, rows.data());
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // fclose stands on the left so that it runs even after a failed write. Its result counts too,
    // since buffered data may only reach the disk then.
    ok = std::fclose(f) == 0 && ok;
    if (!ok)
        std::fprintf(stderr, "writePNG %s: write failed\n", path.c_str());
    return ok;
}

bool writePNG(const std::string &path, const Image &img)
{
    // The size of the pixel vector is checked because getPixel indexes it by the stated dimensions
    // and would read past a shorter one.
    if (img.width <= 0 || img.height <= 0 ||
        img.pixels.size() != size_t(img.width) * size_t(img.height) * size_t(img.channels)) {
        std::fprintf(stderr, "writePNG %s: empty or malformed image\n", path.c_str());
        return false;
    }
    // Grey images are widened by getPixel: one channel is written as RGB, two as RGBA.
    bool alpha = img.channels == 2 || img.channels == 4;
    int outCh = alpha ? 4 : 3;
    std::vector<png_byte> bytes(size_t(img.width) * size_t(img.height) * size_t(outCh));
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            Color c = getPixel(img, x, y);
            float v[4] = {c.r, c.g, c.b, c.a};
            for (int k = 0; k < outCh; ++k)
                bytes[(size_t(y) * size_t(img.width) + size_t(x)) * size_t(outCh) + size_t(k)] =
                    png_byte(std::lround(clamp01(v[k]) * 255.0f));
        }
    return writePNG8(path, img.width, img.height, outCh, bytes.data());
}

bool readPNG(const std::string &path, Image &img)
{
    png_image pi;
    std::memset(&pi, 0, sizeof pi);
    pi.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&pi, path.c_str()))
        return false;
    // The file's own format has to be looked at before the next line replaces it with the one
    // wanted. Grey or palette files are thus converted, and the result has 3 or 4 channels.
    bool alpha = pi.format & PNG_FORMAT_FLAG_ALPHA;
    pi.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(pi));
    if (!png_image_finish_read(&pi, nullptr, bytes.data(), 0, nullptr)) {
        png_image_free(&pi);
        return false;
    }
    // The image is touched only after the whole file has been decoded, so a failed read leaves the
    // caller's one as it was.
    img.width = int(pi.width), img.height = int(pi.height), img.channels = alpha ? 4 : 3;
    img.pixels.resize(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        img.pixels[i] = float(bytes[i]) / 255.0f;
    return true;
}

}  // namespace mk
