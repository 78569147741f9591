// PNG decoding: row order, expansion of palette, low and high bit depths,
// refusal of damaged files; the PNG suite checked against ffmpeg's decoding.
#include "kit_files.h"
#include "texture.h"

#include <png.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks decodePNG on pictures written with known pixels, on hand-damaged files and on an
// installed picture suite, by looking at the returned block, size, channel count and stderr text.
// The block is expected bottom row first, so comparisons with top-first data flip the row index.
// The PNGDecode tests make their own input files, while the PNGCorpus tests read the suite and
// skip themselves when it is absent. For the basic pictures the reference pixels come from an
// ffmpeg process read through a pipe. An image that decoded is handed to freePNGImage once its
// checks are done.
TEST(PNGDecode, RowsBottomFirstAndTightlyPacked)
{
    // 3 x 2 RGB: the file's first row is the last 9 bytes of the block.
    std::vector<unsigned char> px = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    PNGImage img;
    ASSERT_EQ(decodePNG(writePNG("rgb.png", 3, 2, PNG_FORMAT_RGB, px).c_str(), &img), 0);
    EXPECT_EQ(img.width, 3u);
    EXPECT_EQ(img.height, 2u);
    EXPECT_EQ(img.channels, 3u);
    // A row is 3 x 3 = 9 bytes, so the block must open with 10 to 18 and go on with 1 to 9. Rows
    // padded to a multiple of 4 would put the second one at offset 12 and fail the next check.
    EXPECT_EQ(memcmp(img.pixels, px.data() + 9, 9), 0);
    EXPECT_EQ(memcmp(img.pixels + 9, px.data(), 9), 0);
    freePNGImage(&img);
}

TEST(PNGDecode, ChannelsPerColourType)
{
    // Grey with alpha is the one format here whose channel count changes, from 2 to 4.
    struct Case {
        png_uint_32 format;
        unsigned inChannels, outChannels;
    } cases[] = {{PNG_FORMAT_GRAY, 1, 1}, {PNG_FORMAT_GA, 2, 4}, {PNG_FORMAT_RGB, 3, 3}, {PNG_FORMAT_RGBA, 4, 4}};
    for (const Case &c : cases) {
        const unsigned w = 5, h = 3;  // odd width: rows are not multiples of 4 bytes
        std::vector<unsigned char> px(w * h * c.inChannels);
        // 37 is odd, so the values modulo 256 repeat only after 256 bytes; the largest picture has
        // 5 * 3 * 4 = 60. A shifted row or swapped channel therefore cannot match by chance.
        for (size_t i = 0; i < px.size(); i++)
            px[i] = (unsigned char)(i * 37 + 11);
        PNGImage img;
        // The assertion leaves the test when decoding fails, so the loops below don't read pixels
        // that were not delivered.
        ASSERT_EQ(decodePNG(writePNG("ch" + std::to_string(c.inChannels) + ".png", w, h, c.format, px).c_str(), &img),
                  0);
        ASSERT_EQ(img.channels, c.outChannels);
        for (unsigned y = 0; y < h; y++)
            for (unsigned x = 0; x < w; x++) {
                const unsigned char *src = &px[(y * w + x) * c.inChannels];
                // For RGB at x = 1, y = 0 the source offset is 3 and the decoded one ((3 - 1 - 0)
                // * 5 + 1) * 3 = 33, in the last row of the block.
                const unsigned char *dst = &img.pixels[((h - 1 - y) * w + x) * c.outChannels];
                if (c.inChannels == 2) {  // grey and alpha become grey, grey, grey, alpha
                    EXPECT_EQ(dst[0], src[0]);
                    EXPECT_EQ(dst[1], src[0]);
                    EXPECT_EQ(dst[2], src[0]);
                    EXPECT_EQ(dst[3], src[1]);
                } else {
                    EXPECT_EQ(memcmp(dst, src, c.inChannels), 0) << x << "," << y;
                }
            }
        freePNGImage(&img);
    }
}

// A grey PNG declaring w x h; with rows, every row is written (zeros, which
// deflate to almost nothing), else the file ends after its header.
std::string declaredPNG(const std::string &name, png_uint_32 w, png_uint_32 h, bool rows)
{
    // The empty file is written to get a path; fopen then opens it again for libpng to fill.
    const std::string path = writeTempFile(name, "");
    FILE *f = fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here with a nonzero value, so the jump point is set
    // before the calls that write. Both branches then reach the clean-up below.
    if (setjmp(png_jmpbuf(png))) {
        ADD_FAILURE() << "cannot write " << path;
    } else {
        png_init_io(png, f);
        png_set_compression_level(png, 1);
        png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // png_write_end stays inside this branch because libpng treats ending a file without image
        // data as an error.
        if (rows) {
            std::vector<png_byte> row(w, 0);
            for (png_uint_32 y = 0; y < h; y++)
                png_write_row(png, row.data());
            png_write_end(png, nullptr);
        }
    }
    png_destroy_write_struct(&png, &info);
    // Closing flushes the stdio buffer, so the decoder finds the complete file once the path is
    // returned.
    fclose(f);
    return path;
}

// A small file may declare a picture of gigabytes: the declared size is
// judged before any pixel is decoded, against the limits of an image.
TEST(PNGDecode, DeclaredSizeIsCheckedBeforeDecoding)
{
    // The sizes separate the two limits: 4097x1 breaks only the side limit, and 2049x2049 =
    // 4198401 breaks only the pixel count. 4096x1024 = 4194304 meets both exactly and must get
    // past the size check.
    struct Case {
        png_uint_32 w, h;
        bool rows;
        const char *needle;
    } cases[] = {
        // 64 KB that decode to 64 MB of grey.
        {8192, 8192, true, "declares 8192x8192 pixels, more than an image may have (4194304 pixels, 4096 a side)"},
        {8192, 8192, false, "declares 8192x8192 pixels"},
        {4097, 1, false, "declares 4097x1 pixels"},
        {2049, 2049, false, "declares 2049x2049 pixels"},
        // Just within: the size passes, the missing rows are what is refused.
        {4096, 1024, false, "damaged PNG"},
    };
    for (const Case &c : cases) {
        // The suffix keeps the two 8192x8192 cases in different files.
        const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h) + (c.rows ? "" : "-header") + ".png";
        const std::string path = declaredPNG(name, c.w, c.h, c.rows);
        PNGImage img;
        testing::internal::CaptureStderr();
        EXPECT_EQ(decodePNG(path.c_str(), &img), -1) << name;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(img.pixels, nullptr);
        // Position 0 means the message starts with the path, with nothing printed ahead of it.
        EXPECT_EQ(err.find(path + ": " + c.needle), 0u) << err;
        freePNGImage(&img);
    }
    // The largest real image, 1024x1024, is far inside.
    const std::string path = declaredPNG("1024x1024.png", 1024, 1024, true);
    PNGImage img;
    ASSERT_EQ(decodePNG(path.c_str(), &img), 0);
    EXPECT_EQ(img.width, 1024u);
    freePNGImage(&img);
}

TEST(PNGDecode, RefusesWithOneLine)
{
    std::vector<unsigned char> px(4 * 4 * 3, 200);
    std::string good = writePNG("good.png", 4, 4, PNG_FORMAT_RGB, px);
    FILE *f = fopen(good.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string bytes;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        bytes.append(buf, n);
    fclose(f);
    std::string flipped = bytes;
    size_t idat = bytes.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    // The four letters of the type fill idat to idat + 3, and the data opens with a two-byte zlib
    // header, so idat + 6 is the first byte of the compressed stream. The chunk's length stays
    // intact.
    flipped[idat + 6] ^= 0x55;  // inside the image data: its checksum no longer matches
    // The first two contents lack the PNG signature. The other three start with its 8 bytes, so
    // they count as PNG and must fail later, with the other message.
    struct Case {
        std::string name, content, needle;
    } cases[] = {
        {"text.png", "this is not an image\n", "not a PNG file"},
        {"empty.png", "", "not a PNG file"},
        {"cut.png", bytes.substr(0, bytes.size() / 2), "damaged PNG"},
        {"sigonly.png", bytes.substr(0, 8), "damaged PNG"},
        {"flipped.png", flipped, "damaged PNG"},
    };
    for (const Case &c : cases) {
        std::string path = writeTempFile(c.name, c.content);
        PNGImage img;
        testing::internal::CaptureStderr();
        EXPECT_EQ(decodePNG(path.c_str(), &img), -1) << c.name;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(img.pixels, nullptr);
        EXPECT_NE(err.find(path + ": " + c.needle), std::string::npos) << err;
        // Exactly one newline is allowed, so a libpng message printed beside the decoder's own
        // would fail here.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    PNGImage img;
    testing::internal::CaptureStderr();
    EXPECT_EQ(decodePNG("/nonexistent/x.png", &img), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("/nonexistent/x.png: cannot open"), std::string::npos);
}

// The trailing slash is needed, since directory names are appended directly.
const std::string kSuite = "/usr/share/doc/libsixel-examples/examples/images/pngsuite/";

// RGBA as ffmpeg decodes it, top row first; empty when ffmpeg is missing or fails.
std::vector<unsigned char> ffmpegRGBA(const std::string &path)
{
    // The path is put between single quotes for the shell, so it must not contain one itself.
    std::string cmd = "ffmpeg -v error -i '" + path + "' -f rawvideo -pix_fmt rgba - 2>/dev/null";
    std::vector<unsigned char> out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    unsigned char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.insert(out.end(), buf, buf + n);
    // A nonzero status drops whatever was read, so partial output is not taken for a picture.
    if (pclose(p) != 0)
        out.clear();
    return out;
}

TEST(PNGCorpus, BasicSuiteMatchesReferenceDecoder)
{
    if (!fileExists(kSuite.c_str()))
        GTEST_SKIP() << "libsixel-examples not installed";
    if (system("ffmpeg -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg not installed";
    // The last two digits of a name are the bit depth, which the choice of tolerance below relies
    // on.
    const char *files[] = {"basn0g01", "basn0g02", "basn0g04", "basn0g08", "basn0g16",
                           "basn2c08", "basn2c16", "basn3p01", "basn3p02", "basn3p04",
                           "basn3p08", "basn4a08", "basn4a16", "basn6a08", "basn6a16"};
    for (const char *name : files) {
        std::string path = kSuite + "basic/" + name + ".png";
        PNGImage img;
        ASSERT_EQ(decodePNG(path.c_str(), &img), 0) << name;
        EXPECT_EQ(img.width, 32u);
        EXPECT_EQ(img.height, 32u);
        std::vector<unsigned char> ref = ffmpegRGBA(path);
        // This also stops on the empty result of a failed ffmpeg run, before ref is indexed.
        ASSERT_EQ(ref.size(), 32u * 32 * 4) << name;
        // 16-bit samples are cut to their high byte here; ffmpeg may round instead.
        const int tolerance = strstr(name, "16") ? 1 : 0;
        // Mismatches are counted per channel value and reported once per file, instead of up to
        // 4096 separate failures.
        int bad = 0;
        for (unsigned y = 0; y < 32; y++)
            for (unsigned x = 0; x < 32; x++) {
                const unsigned char *r = &ref[(y * 32 + x) * 4];
                const unsigned char *p = &img.pixels[((31 - y) * 32 + x) * img.channels];
                // Starts as opaque grey, which is right for one channel. Three channels replace
                // green and blue, and four replace alpha as well, so every layout is compared as
                // RGBA.
                unsigned char rgba[4] = {p[0], p[0], p[0], 255};
                if (img.channels >= 3) {
                    rgba[1] = p[1];
                    rgba[2] = p[2];
                }
                if (img.channels == 4)
                    rgba[3] = p[3];
                for (int k = 0; k < 4; k++)
                    if (abs(rgba[k] - r[k]) > tolerance)
                        bad++;
            }
        EXPECT_EQ(bad, 0) << name;
        freePNGImage(&img);
    }
}

TEST(PNGCorpus, SuiteLoadsAndCorruptedAreRefused)
{
    if (!fileExists(kSuite.c_str()))
        GTEST_SKIP() << "libsixel-examples not installed";
    struct Case {
        const char *dir;
        bool ok;
    } dirs[] = {{"basic", true},  {"interlacing", true}, {"palette", true}, {"transparency", true}, {"odd", true},
                {"filter", true}, {"zlib", true},        {"chunk", true},   {"corrupted", false}};
    // Whatever ls lists in a directory is taken for a picture, so a stray file there would count
    // as a case.
    for (const Case &d : dirs) {
        std::string dir = kSuite + d.dir;
        std::string cmd = "ls '" + dir + "'";
        FILE *p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char line[256];
        int seen = 0;
        while (fgets(line, sizeof line, p)) {
            // fgets keeps the newline, which would otherwise become part of the path.
            line[strcspn(line, "\n")] = '\0';
            std::string path = dir + "/" + line;
            PNGImage img;
            testing::internal::CaptureStderr();
            int r = decodePNG(path.c_str(), &img);
            std::string err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(r == 0, d.ok) << path << " " << err;
            if (r == 0) {
                // Two channels are not accepted, because grey with alpha is expanded to four.
                EXPECT_TRUE(img.channels == 1 || img.channels == 3 || img.channels == 4);
                EXPECT_TRUE(err.empty()) << err;
                freePNGImage(&img);
            } else {
                EXPECT_NE(err.find(path), std::string::npos);
            }
            seen++;
        }
        pclose(p);
        // A missing or empty directory gives no lines and the loop would pass without checking
        // anything; this makes it a failure.
        EXPECT_GT(seen, 0) << d.dir;
    }
}

}  // namespace
