// Procedural images for the asset generators: a float image record, noise,
// gradients, shapes, blur, blending, text through FreeType, and an 8-bit PNG
// writer (and reader, for checks and compositing).
//
// Defaults and conventions:
//   - Pixels are floats 0..1, `channels` per pixel (3 = RGB, 4 = RGBA),
//     row 0 is the top of the picture as an image viewer shows it.
//   - Coordinates in pixels; a pixel's centre is at (x + 0.5, y + 0.5).
//   - Noise functions take a seed and an optional period (in lattice cells,
//     0 = none); with a period the pattern tiles, so a texture can wrap.
//   - Text uses MODELKIT_DEFAULT_FONT (DejaVu Sans Bold) unless a path is given.
//   - writePNG stores 8 bits per channel, rounded, with no time or text chunk:
//     the same image always gives the same bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mk {

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
};

struct Image {
    int width = 0, height = 0, channels = 3;
    std::vector<float> pixels;  // width · height · channels, rows top first
};

Image makeImage(int width, int height, int channels = 3, Color fill = {0, 0, 0, 1});
Color getPixel(const Image &img, int x, int y);    // clamped to the edges
void setPixel(Image &img, int x, int y, Color c);  // ignored outside
Color mix(Color a, Color b, float t);
// src over dst: the colour's alpha times `coverage` decides how much of it shows.
void blendPixel(Image &img, int x, int y, Color c, float coverage = 1.0f);

// --- noise (all return 0..1 and are pure functions of their arguments) ---------
float valueNoise(float x, float y, uint32_t seed, int period = 0);
// Sum of `octaves` value-noise layers, each twice the frequency and half the amplitude.
float fbm(float x, float y, int octaves, uint32_t seed, int period = 0);
struct CellSample {
    float f1 = 0, f2 = 0;  // distances to the nearest and second-nearest feature point, in cells
    uint32_t id = 0;       // a hash of the nearest cell, for per-cell colours
};
// Worley cells: one feature point per lattice cell.
CellSample cells(float x, float y, uint32_t seed, int period = 0);
float hash01(uint32_t a, uint32_t b = 0, uint32_t seed = 0);  // 0..1

// A second value-noise family with its own lattice hash, which the kitchen's
// pictures are painted with: the period (0 = none) comes before the seed, and
// octave o of the sum uses seed + o.
float latticeHash01(int x, int y, uint32_t seed);                 // 0..1
float latticeNoise(float x, float y, int period, uint32_t seed);  // 0..1
// Octaves of latticeNoise, each twice the frequency and half the amplitude,
// divided by the sum of the amplitudes.
float latticeFbm(float x, float y, int period, int octaves, uint32_t seed);

// --- painting -------------------------------------------------------------------
// Calls f(u, v) for every pixel with u, v = pixel centre / size (0..1, v down).
void fill(Image &img, const std::function<Color(float u, float v)> &f);
// From `top` at row 0 to `bottom` at the last row.
void verticalGradient(Image &img, Color top, Color bottom);
// `inner` at the centre fading to `outer` at `radius` pixels and beyond.
void radialGradient(Image &img, float cx, float cy, float radius, Color inner, Color outer);
void fillRect(Image &img, float x0, float y0, float x1, float y1, Color c);  // antialiased edges
void fillCircle(Image &img, float cx, float cy, float radius, Color c);      // antialiased edge
void drawLine(Image &img, float x0, float y0, float x1, float y1, float width, Color c);
// Three box-blur passes, roughly a Gaussian of the given radius; `wrap`
// samples across the edges so tiling textures stay seamless.
void blur(Image &img, int radius, bool wrap = false);
// Lays `src` over `dst` at (x, y) with the given opacity, using src's alpha.
void blend(Image &dst, const Image &src, int x = 0, int y = 0, float opacity = 1.0f);

// --- text -------------------------------------------------------------------------
// Draws UTF-8 text with its left end at x on the baseline y; `pixelHeight`
// is the font's em size in pixels. False when the font cannot be loaded.
bool drawText(Image &img, const std::string &text, float x, float baseline, float pixelHeight, Color c,
              const std::string &fontPath = MODELKIT_DEFAULT_FONT);
// Advance width of the text in pixels (with kerning), or -1 when the font fails.
float textWidth(const std::string &text, float pixelHeight, const std::string &fontPath = MODELKIT_DEFAULT_FONT);
// Whole pixels above and below the baseline that the font's lines take.
struct FontMetrics {
    float ascent = 0, descent = 0;
};
bool fontMetrics(float pixelHeight, FontMetrics &out, const std::string &fontPath = MODELKIT_DEFAULT_FONT);
// UTF-8 to code points; a malformed byte becomes U+FFFD.
std::vector<char32_t> decodeUTF8(const std::string &text);

// --- PNG ------------------------------------------------------------------------------
// 8-bit RGB or RGBA by the image's channels (1 or 2 channels are written as
// grey expanded to RGB / RGBA). False with one line on stderr on failure.
bool writePNG(const std::string &path, const Image &img);
// The same from 8-bit pixels as they are: `channels` 3 or 4 per pixel, rows
// top first; with `keepAlpha` false an RGBA picture is stored as RGB. `level`
// is zlib's compression level (0 to 9).
bool writePNG8(const std::string &path, int width, int height, int channels, const unsigned char *pixels,
               bool keepAlpha = true, int level = 9);
// Reads any PNG libpng understands into 3 or 4 float channels. False on failure.
bool readPNG(const std::string &path, Image &img);

}  // namespace mk
