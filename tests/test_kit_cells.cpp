// The colony's step and byte coding, without GL.
#include "celldivide.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

TEST(CellCoding, PositionsCodeAsBase255Digits)
{
    // Each row holds a position and the two bytes trunc(65535 v) splits into: 0.25 gives 16383 =
    // 64 * 255 + 63. At 1.0 the high digit is 257, which wraps to 1. A negative value keeps its
    // sign in both digits: -655 gives -2 and -145, stored as 254 and 111.
    struct Case {
        float v;
        int high, low;
    } cases[] = {
        {0.25f, 64, 63}, {0.5f, 128, 127}, {1.0f, 1, 0}, {-0.01f, 254, 111},
        {0.0f, 0, 0},    {1e30f, 0, 128},  // beyond any integer: the integer minimum, whose remainder is -128
    };
    for (const Case &c : cases) {
        // 7 is no expected byte in the table, so an output left unwritten fails the comparison.
        unsigned char h = 7, l = 7;
        codePosition(c.v, &h, &l);
        EXPECT_EQ(h, c.high) << c.v;
        EXPECT_EQ(l, c.low) << c.v;
    }
    // Below 256/257 the digits rebuild trunc(65535 v).
    for (float v = 0; v < 0.99f; v += 0.0137f) {
        unsigned char h, l;
        codePosition(v, &h, &l);
        EXPECT_EQ(h * 255 + l, (int)((double)v * 65535)) << v;
    }
}

// One resting cell at the centre with a second left on its timer. store must stay declared before
// c, which takes its pointer. The 0xEE fill marks texture bytes no step has written.
struct Colony {
    std::vector<Cell> store = std::vector<Cell>(CELLS_MAX);
    Cells c{store.data(), 1};
    unsigned char bytes[CELLS_MAX * CELLS_TEXTURE_ROWS];
    Colony()
    {
        store[0] = Cell{0.5f, 0.5f, 0, 0, 1.0f};
        memset(bytes, 0xEE, sizeof bytes);
    }
};

TEST(CellStep, ZeroIntervalWritesFirstColumnOnly)
{
    Colony col;
    stepCells(&col.c, 0.0, col.bytes);
    EXPECT_EQ(col.c.bornedcells, 1u);
    EXPECT_EQ(col.bytes[0], 128);
    EXPECT_EQ(col.bytes[80], 127);
    EXPECT_EQ(col.bytes[160], 128);
    EXPECT_EQ(col.bytes[240], 127);
    EXPECT_EQ(col.bytes[1], 0xEE);
}

// Seeding twice replays one sequence, so r predicts the draws: the parent's next timer, the
// child's x and y speed, the child's timer. The parent's 1.0 outlasts the first 0.5 and drops
// below zero with the next 0.6.
TEST(CellStep, FirstDivisionAfterOneSecondDrawsInOrder)
{
    Colony col;
    unsigned short seed[3] = {1, 2, 3};
    seed48(seed);
    double r[4] = {drand48(), drand48(), drand48(), drand48()};
    seed48(seed);
    stepCells(&col.c, 0.5, col.bytes);
    EXPECT_EQ(col.c.bornedcells, 1u);
    stepCells(&col.c, 0.6, col.bytes);
    ASSERT_EQ(col.c.bornedcells, 2u);
    const Cell &p = col.store[0], &child = col.store[1];
    EXPECT_EQ(p.divide, (float)(3 * r[0]));
    // The new cell was stepped in the same pass with the same interval.
    const float sx = (float)(r[1] / 10 - 0.05), sy = (float)(r[2] / 10 - 0.05);
    EXPECT_EQ(child.xspeed, (float)(sx + 0.001 * (0 - sx) * 0.6));
    EXPECT_EQ(child.yspeed, (float)(sy + 0.001 * (0 - sy) * 0.6));
    EXPECT_EQ(child.divide, (float)((float)(3 * r[3]) - 0.6));
    // The move uses the speed from before damping.
    EXPECT_EQ(child.xpos, (float)(0.5f + sx * 0.6));
    EXPECT_EQ(col.bytes[1] * 255 + col.bytes[81], (int)((double)child.xpos * 65535));
}

TEST(CellStep, DriftAndDampingInDouble)
{
    Colony col;
    col.store[0] = Cell{0.25f, 0.75f, 0.04f, -0.03f, 100.0f};
    stepCells(&col.c, 0.5, nullptr);
    EXPECT_EQ(col.store[0].xpos, (float)(0.25f + 0.04f * 0.5));
    EXPECT_EQ(col.store[0].ypos, (float)(0.75f + -0.03f * 0.5));
    EXPECT_EQ(col.store[0].xspeed, (float)(0.04f + 0.001 * (0 - 0.04f) * 0.5));
    EXPECT_EQ(col.store[0].divide, 99.5f);
}

TEST(CellStep, LongFrameFillsColonyAndStopsAtEighty)
{
    Colony col;
    // New timers stay below 3, so 40 seconds run out each one.
    stepCells(&col.c, 40.0, col.bytes);
    EXPECT_GT(col.c.bornedcells, 2u);  // new-born cells divide again in the same pass
    EXPECT_LE(col.c.bornedcells, CELLS_MAX);
    for (int i = 0; i < 20 && col.c.bornedcells < CELLS_MAX; i++)
        stepCells(&col.c, 40.0, col.bytes);
    ASSERT_EQ(col.c.bornedcells, CELLS_MAX);
    stepCells(&col.c, 40.0, col.bytes);
    EXPECT_EQ(col.c.bornedcells, CELLS_MAX);
    EXPECT_LT(col.store[0].divide, 0);  // timers keep falling, nothing happens
}

}  // namespace
