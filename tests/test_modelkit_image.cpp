// Procedural images: PNG files that round-trip through libpng byte for byte,
// tiling noise, antialiased shapes, blur and text drawn through FreeType.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "kit_files.h"
#include "modelkit/image.h"

using namespace mk;

namespace {

// Every channel a whole number of 255ths, different per pixel and channel.
Image pattern(int w, int h, int channels)
{
    Image img = makeImage(w, h, channels);
    // 37 is odd, so the values run through all 256 bytes before any repeats: channel 0 gives 11,
    // channel 1 gives 48, channel 7 gives 270 % 256 = 14. A swapped channel or shifted row can't
    // pass for the right one.
    for (size_t i = 0; i < img.pixels.size(); ++i)
        img.pixels[i] = float((i * 37 + 11) % 256) / 255.0f;
    return img;
}

}  // namespace

TEST(ModelkitImage, PNGRoundTripsThroughLibpng)
{
    for (int channels : {3, 4}) {
        SCOPED_TRACE(channels);
        Image img = pattern(13, 7, channels);  // odd sizes catch row stride mistakes
        std::string path = tempPath("modelkit_rt.png");
        ASSERT_TRUE(writePNG(path, img));
        Image back;
        ASSERT_TRUE(readPNG(path, back));
        EXPECT_EQ(back.width, 13);
        EXPECT_EQ(back.height, 7);
        EXPECT_EQ(back.channels, channels);
        ASSERT_EQ(back.pixels.size(), img.pixels.size());
        // Compared as bytes, since a channel only has to survive as its 8-bit value, not as the
        // identical float.
        for (size_t i = 0; i < img.pixels.size(); ++i)
            ASSERT_EQ(std::lround(back.pixels[i] * 255), std::lround(img.pixels[i] * 255)) << i;
        std::string bytes = readFile(path);
        // 8-bit depth and colour type 2 (RGB) or 6 (RGBA) in the IHDR chunk
        EXPECT_EQ(bytes[24], 8);
        // Byte 24 follows the 8-byte signature, the chunk's length and type (4 + 4) and the width
        // and height (4 + 4); the colour type comes right after the depth.
        EXPECT_EQ(bytes[25], channels == 4 ? 6 : 2);
        // A tIME chunk holds a modification time, which could make two writes of one image differ
        // and break the same-bytes test below.
        for (const char *chunk : {"tIME", "tEXt", "zTXt", "iTXt"})
            EXPECT_EQ(bytes.find(chunk), std::string::npos) << chunk;
        std::remove(path.c_str());
    }
}

TEST(ModelkitImage, PNGSameImageSameBytesAndFailuresReported)
{
    Image img = makeImage(64, 32, 3);
    fill(img, [](float u, float v) { return Color{fbm(u * 8, v * 4, 4, 3), u, v, 1}; });
    std::string a = tempPath("modelkit_a.png"), b = tempPath("modelkit_b.png");
    ASSERT_TRUE(writePNG(a, img));
    ASSERT_TRUE(writePNG(b, img));
    EXPECT_EQ(readFile(a), readFile(b));
    std::remove(a.c_str());
    std::remove(b.c_str());
    // Failures have to come back as false, for a default-constructed image as well as for a
    // directory that does not exist.
    EXPECT_FALSE(writePNG(tempPath("modelkit_empty.png"), Image{}));
    EXPECT_FALSE(writePNG("/nonexistent-dir/x.png", img));
    Image out;
    EXPECT_FALSE(readPNG("/nonexistent-dir/x.png", out));
}

TEST(ModelkitImage, OutOfRangeValuesAreClampedWhenWritten)
{
    Image img = makeImage(2, 1, 3);
    setPixel(img, 0, 0, {-0.5f, 1.5f, 0.5f, 1});
    setPixel(img, 1, 0, {1, 0, 0.2f, 1});
    std::string path = tempPath("modelkit_clamp.png");
    ASSERT_TRUE(writePNG(path, img));
    Image back;
    ASSERT_TRUE(readPNG(path, back));
    EXPECT_EQ(back.pixels[0], 0.0f);
    EXPECT_EQ(back.pixels[1], 1.0f);
    EXPECT_EQ(std::lround(back.pixels[2] * 255), 128);  // 127.5 rounds up
    // Pixel 1 starts at index 3, so index 5 is its blue: 0.2 * 255 = 51.
    EXPECT_EQ(std::lround(back.pixels[5] * 255), 51);
    std::remove(path.c_str());
}

TEST(ModelkitImage, NoiseIsBoundedSeededAndTilesWithItsPeriod)
{
    int differ = 0;
    for (int i = 0; i < 400; ++i) {
        // The integer division i / 20 makes a 20 x 20 grid, x from -3 to 4.03 and y from -4 to
        // 3.79, so lattice cells on both sides of zero are sampled.
        float x = float(i % 20) * 0.37f - 3, y = float(i / 20) * 0.41f - 4;
        float n = valueNoise(x, y, 5), f = fbm(x, y, 5, 5);
        CellSample c = cells(x, y, 5);
        EXPECT_GE(n, 0);
        EXPECT_LE(n, 1);
        EXPECT_GE(f, 0);
        EXPECT_LE(f, 1);
        EXPECT_LE(c.f1, c.f2);
        EXPECT_LT(c.f1, 1.5f);
        EXPECT_EQ(n, valueNoise(x, y, 5));
        if (valueNoise(x, y, 6) != n)
            ++differ;
        // The last argument is the period here. The shifts are one period forwards and two back;
        // the tolerance absorbs the rounding of x + 8.
        EXPECT_NEAR(valueNoise(x + 8, y - 16, 5, 8), valueNoise(x, y, 5, 8), 1e-5);
        EXPECT_NEAR(fbm(x + 4, y + 4, 4, 9, 4), fbm(x, y, 4, 9, 4), 1e-5);
        EXPECT_NEAR(cells(x + 6, y, 2, 6).f1, cells(x, y, 2, 6).f1, 1e-4);
        // The id has to match exactly: a cell one period away counts as the same cell, or whatever
        // is chosen by id would show a seam.
        EXPECT_EQ(cells(x + 6, y, 2, 6).id, cells(x, y, 2, 6).id);
    }
    EXPECT_GT(differ, 300);  // another seed is another pattern
}

TEST(ModelkitImage, LatticeNoiseKeepsItsHashIsBoundedAndTiles)
{
    // Values of the hash the kitchen's pictures were first painted with.
    const struct {
        int x, y;
        uint32_t seed;
        float h;
    } kHashes[] = {{0, 0, 0u, 0x0p+0f},
                   {3, -7, 11u, 0x1.1a16c8p-2f},
                   {255, 128, 33u, 0x1.bf140cp-1f},
                   {-1, 5, 9u, 0x1.897324p-2f}};
    // Hex floats and an exact comparison pin every bit, so even a change in rounding fails here.
    for (const auto &c : kHashes)
        EXPECT_EQ(latticeHash01(c.x, c.y, c.seed), c.h) << c.x << " " << c.y;
    for (int i = 0; i < 400; ++i) {
        float x = float(i % 20) * 0.37f - 3, y = float(i / 20) * 0.41f - 4;
        // latticeNoise takes the period before the seed, the reverse of valueNoise: 8 is the
        // period and 5 the seed.
        float n = latticeNoise(x, y, 8, 5), f = latticeFbm(x, y, 4, 3, 9);
        EXPECT_GE(n, 0);
        EXPECT_LE(n, 1);
        EXPECT_GE(f, 0);
        EXPECT_LE(f, 1);
        EXPECT_NEAR(latticeNoise(x + 8, y - 16, 8, 5), n, 1e-5);
        EXPECT_NEAR(latticeFbm(x + 4, y + 4, 4, 3, 9), f, 1e-5);
    }
}

TEST(ModelkitImage, ShapesCoverTheirArea)
{
    Image img = makeImage(64, 64, 3);
    fillCircle(img, 32, 32, 10, {1, 1, 1, 1});
    double sum = 0;
    for (size_t i = 0; i < img.pixels.size(); i += 3)
        sum += img.pixels[i];
    // White on black makes each red value the covered share of its pixel, so the sum is the area,
    // pi * 10 * 10 = 314.16, give or take about 1%.
    EXPECT_NEAR(sum, 3.14159265 * 100, 3);
    EXPECT_EQ(getPixel(img, 32, 32).r, 1.0f);
    EXPECT_EQ(getPixel(img, 32, 20).r, 0.0f);

    Image r = makeImage(10, 10, 4, {0, 0, 0, 0});
    // The last two coordinates are the far corner, not a size: x runs from 2.5 to 6, so pixel 2 is
    // half covered and pixel 6 is untouched.
    fillRect(r, 2.5f, 2, 6, 4, {1, 0, 0, 1});
    EXPECT_FLOAT_EQ(getPixel(r, 2, 2).a, 0.5f);  // half a pixel covered
    EXPECT_FLOAT_EQ(getPixel(r, 3, 3).r, 1.0f);
    EXPECT_FLOAT_EQ(getPixel(r, 6, 3).a, 0.0f);

    Image g = makeImage(1, 5, 3);
    // The end colours fall exactly on the first and last rows, so row 2 of 0..4 is 2 / 4 = 0.5 of
    // the way.
    verticalGradient(g, {1, 0, 0, 1}, {0, 0, 1, 1});
    EXPECT_FLOAT_EQ(getPixel(g, 0, 0).r, 1);
    EXPECT_FLOAT_EQ(getPixel(g, 0, 2).b, 0.5f);
    EXPECT_FLOAT_EQ(getPixel(g, 0, 4).b, 1);
}

TEST(ModelkitImage, BlurSpreadsSymmetricallyAndKeepsTheMean)
{
    Image img = makeImage(21, 21, 3);
    setPixel(img, 10, 10, {1, 1, 1, 1});
    blur(img, 6, true);
    double sum = 0;
    for (float v : img.pixels)
        sum += v;
    // One white pixel holds 1 in each of three channels, and blurring may spread that total of 3
    // but not change it.
    EXPECT_NEAR(sum, 3.0, 1e-4);
    EXPECT_NEAR(getPixel(img, 8, 10).g, getPixel(img, 12, 10).g, 1e-6);
    // Three pixels up against three to the right: both directions must blur alike.
    EXPECT_NEAR(getPixel(img, 10, 7).g, getPixel(img, 13, 10).g, 1e-6);
    EXPECT_GT(getPixel(img, 10, 10).r, getPixel(img, 11, 10).r);
    EXPECT_GT(getPixel(img, 12, 10).r, 0);
}

TEST(ModelkitImage, TextIsDrawnAboveTheBaselineAndMeasured)
{
    Image img = makeImage(200, 80, 3);
    ASSERT_TRUE(drawText(img, "HI", 20, 60, 40, {1, 1, 1, 1}));
    // The limits start inverted so that the first bright pixel replaces them; if nothing is drawn,
    // maxY stays -1 and the baseline check fails.
    int minX = 999, maxX = -1, minY = 999, maxY = -1;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (getPixel(img, x, y).r > 0.5f) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    // capitals sit on the baseline, about 0.73 em tall, starting near the pen
    EXPECT_EQ(maxY, 59);
    // Rows count downwards and row 59 is the last above the baseline at 60, so 60 - minY is the
    // height: 0.73 * 40 = 29.2 pixels.
    EXPECT_NEAR(60 - minY, 0.73 * 40, 2);
    EXPECT_NEAR(minX, 20 + 3, 2);
    float w = textWidth("HI", 40);
    EXPECT_NEAR(maxX, 20 + w, 5);
    EXPECT_NEAR(textWidth("HIHI", 40), 2 * w, 0.5);
    EXPECT_FALSE(drawText(img, "x", 0, 0, 10, {1, 1, 1, 1}, "/nonexistent.ttf"));
    // An unusable font gives -1, which can't be mistaken for a real width.
    EXPECT_EQ(textWidth("x", 10, "/nonexistent.ttf"), -1);
}

TEST(ModelkitImage, DecodesUTF8)
{
    // For example, C3 A9 carries the bits 3 and 0x29, and 3 * 64 + 0x29 = 0xE9. A malformed
    // sequence becomes one U+FFFD and decoding goes on, so the x after the stray byte is kept.
    const std::pair<std::string, std::vector<char32_t>> cases[] = {
        {"ab", {'a', 'b'}},
        {"\xc3\xa9", {0xE9}},
        {"\xe2\x82\xac!", {0x20AC, '!'}},
        {"\xf0\x9f\x99\x82", {0x1F642}},
        {"\xc3", {0xFFFD}},        // cut short
        {"\x80x", {0xFFFD, 'x'}},  // stray continuation byte
    };
    for (const auto &[in, want] : cases)
        EXPECT_EQ(decodeUTF8(in), want) << in;
}
