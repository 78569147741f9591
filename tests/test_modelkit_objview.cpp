// objview renders an OBJ from four angles into one PNG of the requested size;
// faces seen from behind come out red. Needs $DISPLAY with GLX (Xvfb will do).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "modelkit/image.h"
#include "modelkit/obj.h"

using namespace mk;

namespace {

// Runs the viewer as a separate process on OBJ files written here and judges it by its exit status
// and by pixels of the PNG it leaves. The status is -1 when the program did not exit normally. An
// ordinary cube and one turned inside out go through the same views, so the second shows the red
// of back faces exactly where the first must not.
int run(const std::string &args)
{
    std::string cmd = std::string(OBJVIEW_PATH) + " " + args + " 2>/dev/null";
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool isBackground(Color c)
{
    // Green is not compared; red and blue within 0.02 are enough here.
    return std::abs(c.r - 0.16f) < 0.02f && std::abs(c.b - 0.22f) < 0.02f;
}
bool isRed(Color c)
{
    return c.r > 0.6f && c.g < 0.3f && c.b < 0.3f;
}

}  // namespace

TEST(ModelkitObjview, RendersFourViewsOfTheRequestedSize)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "objview needs an X display";
    std::string dir = testing::TempDir();
    ASSERT_TRUE(writeOBJ(dir + "ov_box.obj", box({1, 1, 1})));
    ASSERT_TRUE(writeOBJ(dir + "ov_inside.obj", flipWinding(box({1, 1, 1}))));
    ASSERT_EQ(run(dir + "ov_box.obj " + dir + "ov_box.png --size 320x240"), 0);
    ASSERT_EQ(run(dir + "ov_inside.obj " + dir + "ov_inside.png --size 320x240"), 0);
    // From here on box names the image and hides the mesh function, so the meshes are written
    // before this.
    Image box, inside;
    ASSERT_TRUE(readPNG(dir + "ov_box.png", box));
    ASSERT_TRUE(readPNG(dir + "ov_inside.png", inside));
    EXPECT_EQ(box.width, 320);
    EXPECT_EQ(box.height, 240);
    for (int v = 0; v < 4; ++v) {
        SCOPED_TRACE(v);
        // Centre of tile v in a 2 by 2 grid of 160 by 120 tiles: v = 3 gives (240, 180).
        int cx = (v % 2) * 160 + 80, cy = (v / 2) * 120 + 60;
        Color mid = getPixel(box, cx, cy);
        EXPECT_FALSE(isBackground(mid));
        EXPECT_FALSE(isRed(mid));
        EXPECT_TRUE(isRed(getPixel(inside, cx, cy)));
        EXPECT_TRUE(isBackground(getPixel(box, cx + 70, cy + 10)));  // the cube does not reach the tile's side
    }
    for (const char *f : {"ov_box.obj", "ov_box.png", "ov_inside.obj", "ov_inside.png"})
        std::remove((dir + f).c_str());
}

TEST(ModelkitObjview, RefusesBadArguments)
{
    EXPECT_NE(run("/nonexistent.obj " + testing::TempDir() + "ov_none.png"), 0);
    // A size without a height is a usage error, status 2, even though in.obj does not exist
    // either.
    EXPECT_EQ(run("in.obj out.png --size 12"), 2);
    EXPECT_EQ(run("in.obj"), 2);
}
