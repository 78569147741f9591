// The studio's "worst frame in the last second": which frames count, and
// that waiting while paused is no frame.
#include <gtest/gtest.h>

#include "recent_worst.h"

TEST(RecentWorst, TheLongestFrameThatEndedInTheLastSecond)
{
    struct Case {
        const char *what;
        std::vector<double> swaps;  // seconds
        double now;
        double worst;  // ms
    };
    const Case cases[] = {
        {"no frame yet", {}, 5, -1},
        {"one swap is no frame", {1.0}, 1.0, -1},
        {"one frame", {1.0, 1.05}, 1.05, 50},
        {"the longest of several", {1.0, 1.02, 1.12, 1.14}, 1.2, 100},
        {"a long frame over a second ago is gone", {1.0, 1.3, 1.5, 1.7, 1.9, 2.1, 2.3}, 2.4, 200},
        {"a frame ending exactly a second ago is gone", {1.0, 1.5, 1.52}, 2.5, 20},
        {"all frames old", {1.0, 1.1}, 3.0, -1},
    };
    for (const Case &c : cases) {
        RecentWorst r;
        for (double s : c.swaps)
            r.swapped(s);
        EXPECT_NEAR(r.worst(c.now), c.worst, 1e-6) << c.what;
    }
}

TEST(RecentWorst, WaitingForInputIsNoFrame)
{
    RecentWorst r;
    r.swapped(10.0);
    r.swapped(10.016);
    r.idle(10.3);  // paused: nothing drawn for 284 ms
    r.swapped(10.32);
    EXPECT_NEAR(r.worst(10.32), 20, 1e-6);
}
