// The capture tool writes frames of the requested size at the requested
// times, named after the clock, and a boundary instant shows only the clear.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "texture.h"

#ifndef CAPTURE_TOOL
#error "CAPTURE_TOOL must name the capture executable"
#endif

namespace {

int run(const std::string &args)
{
    std::string cmd = std::string(CAPTURE_TOOL) + " " + args + " >/dev/null 2>&1";
    return system(cmd.c_str());
}

std::string scratch()
{
    char dir[] = "/tmp/vl-capture-XXXXXX";
    EXPECT_NE(mkdtemp(dir), nullptr);
    return dir;
}

// Fraction of pixels that are not the clear colour (black).
double litFraction(const PNGImage &img)
{
    size_t lit = 0, n = (size_t)img.width * img.height;
    for (size_t i = 0; i < n; i++) {
        const unsigned char *p = img.pixels + i * img.channels;
        lit += (p[0] | p[1] | p[2]) != 0;
    }
    return (double)lit / n;
}

}  // namespace

TEST(Capture, WritesFramesOfTheRequestedSizeNamedByTime)
{
    std::string dir = scratch();
    ASSERT_EQ(run("--size 320x240 --out " + dir + " --at 3.5,72.5,130.25"), 0);
    for (const char *name : {"/t0003.500.png", "/t0072.500.png", "/t0130.250.png"}) {
        SCOPED_TRACE(name);
        PNGImage img = {};
        ASSERT_EQ(decodePNG((dir + name).c_str(), &img), 0);
        EXPECT_EQ(img.width, 320u);
        EXPECT_EQ(img.height, 240u);
        double lit = litFraction(img);
        if (std::string(name) == "/t0072.500.png")
            EXPECT_EQ(lit, 0.0) << "72.5 lies on a boundary: nothing but the clear";
        else
            EXPECT_GT(lit, 0.2) << "a scene fills the frame";
        freePNGImage(&img);
    }
}

TEST(Capture, RangeAtAFixedRateAndContactSheet)
{
    std::string dir = scratch();
    ASSERT_EQ(run("--size 160x120 --out " + dir + " --from 10 --to 10.5 --fps 4 --contact-sheet " + dir +
                  "/sheet.png"),
              0);
    for (const char *name : {"/t0010.000.png", "/t0010.250.png", "/t0010.500.png", "/sheet.png"}) {
        FILE *f = fopen((dir + name).c_str(), "rb");
        EXPECT_NE(f, nullptr) << name;
        if (f)
            fclose(f);
    }
    PNGImage sheet = {};
    ASSERT_EQ(decodePNG((dir + "/sheet.png").c_str(), &sheet), 0);
    EXPECT_EQ(sheet.width, 6u * 80);  // six columns of half-size frames
    EXPECT_EQ(sheet.height, 4u * (60 + 22));
    freePNGImage(&sheet);
}

TEST(Capture, RefusesBadArguments)
{
    EXPECT_NE(run("--size 0x0 --at 1"), 0);
    EXPECT_NE(run("--from 3 --to 1 --fps 10"), 0);
    EXPECT_NE(run("--at abc"), 0);
    EXPECT_NE(run(""), 0);
}
