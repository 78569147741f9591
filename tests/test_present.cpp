// Where the scaled picture lands on the window: the largest rectangle of the
// picture's aspect, centred, bars on the two long sides only.
#include <gtest/gtest.h>

#include "vl_present.h"

TEST(Present, PictureFitsCentredWithItsAspect)
{
    struct Case {
        int pw, ph, ww, wh;
        VlRect want;
    };
    const Case cases[] = {
        {1024, 768, 1920, 1080, {240, 0, 1440, 1080}},  // 4:3 on 16:9: pillarbox
        {800, 600, 1920, 1080, {240, 0, 1440, 1080}},  {1280, 1024, 1920, 1080, {285, 0, 1350, 1080}},  // 5:4
        {640, 480, 2560, 1600, {213, 0, 2133, 1600}},  // 16:10, width rounded to nearest
        {800, 600, 1200, 600, {200, 0, 800, 600}},     // a window made wider
        {800, 600, 800, 900, {0, 150, 800, 600}},      // and taller: letterbox
        {1920, 1080, 1024, 768, {0, 96, 1024, 576}},   // a wide picture on a 4:3 window
        {1024, 768, 1024, 768, {0, 0, 1024, 768}},     // 1:1
        {1024, 768, 2048, 1536, {0, 0, 2048, 1536}},   // same aspect, no bars
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.pw) + "x" + std::to_string(c.ph) + " on " + std::to_string(c.ww) + "x" +
                     std::to_string(c.wh));
        VlRect r = fitPicture(c.pw, c.ph, c.ww, c.wh);
        EXPECT_EQ(r, c.want) << r.x << "," << r.y << " " << r.width << "x" << r.height;
    }
}
