// Which scene the timeline calls, with which argument, for a given clock
// reading. The scenes are replaced at link time by recorders, so the test
// watches the calls instead of reading the table back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "quillox.h"

namespace {

struct Call {
    std::string scene;
    double arg;
};

std::vector<Call> calls;
std::vector<GLbitfield> clears;
GLuint bound_at_clear = ~0u, bound_now = ~0u;
void record(const char *scene, double arg)
{
    calls.push_back({scene, arg});
}

std::vector<Call> frameAt(double t)
{
    calls.clear();
    clears.clear();
    PlayQuillox(t);
    return calls;
}

// The running order as the demo is meant to play it; absolute rows get the
// clock reading itself instead of the time since their start.
struct Row {
    const char *scene;
    double start, end;
    bool absolute;
};
const Row kRows[] = {
    {"kitchen_stage1", 0, 6.927, false},
    {"kitchen_stage2", 6.927, 13.761, false},
    {"kitchen_ratview", 13.761, 27.12, false},
    {"kitchen_lampblink", 27.12, 34.115, false},
    {"kitchen_lampblink2", 34.115, 41.312, false},
    {"kitchen_fisheye", 41.312, 48.252, false},
    {"kitchen_in_green1", 48.252, 55.08, false},
    {"kitchen_in_green2", 55.08, 65.028, false},
    {"go_to_microscope", 65.028, 68.489, false},
    {"came_from_microscope", 68.489, 72.033, false},
    {"flying_phage_0", 72.033, 72.5, false},
    {"flying_phage_1", 72.5, 75.642, false},
    {"flying_phage_2", 75.642, 79.099, false},
    {"lots_of_phage", 79.099, 89.057, false},
    {"lissajou_phage", 89.057, 96.164, false},
    {"torusknot_phage", 96.164, 110.039, false},
    {"phagefield", 110.039, 123.714, false},
    {"dnatwist", 123.714, 137.284, true},
    {"realdna", 137.284, 150.855, true},
    {"overthedna", 150.855, 205.95, false},
    {"credits", 205.95, 219.64, true},
    {"celldivide", 219.64, 274.673, false},
    {"greetings", 274.673, 315.915, false},
};
constexpr double kEndeStart = 315.915;

}  // namespace

// Link seams: the clear and the 24 scenes.
void glBindFramebuffer(GLenum, GLuint fb)
{
    bound_now = fb;
}
void glClear(GLbitfield mask)
{
    clears.push_back(mask);
    bound_at_clear = bound_now;
}

void kitchen_stage1(double t)
{
    record("kitchen_stage1", t);
}
void kitchen_stage2(double t)
{
    record("kitchen_stage2", t);
}
void kitchen_ratview(double t)
{
    record("kitchen_ratview", t);
}
void kitchen_lampblink(double t)
{
    record("kitchen_lampblink", t);
}
void kitchen_lampblink2(double t)
{
    record("kitchen_lampblink2", t);
}
void kitchen_fisheye(double t)
{
    record("kitchen_fisheye", t);
}
void kitchen_in_green1(double t)
{
    record("kitchen_in_green1", t);
}
void kitchen_in_green2(double t)
{
    record("kitchen_in_green2", t);
}
void go_to_microscope(double t)
{
    record("go_to_microscope", t);
}
void came_from_microscope(double t)
{
    record("came_from_microscope", t);
}
void flying_phage_0(double t)
{
    record("flying_phage_0", t);
}
void flying_phage_1(double t)
{
    record("flying_phage_1", t);
}
void flying_phage_2(double t)
{
    record("flying_phage_2", t);
}
void lots_of_phage(double t)
{
    record("lots_of_phage", t);
}
void lissajou_phage(double t)
{
    record("lissajou_phage", t);
}
void torusknot_phage(double t)
{
    record("torusknot_phage", t);
}
void phagefield(double t)
{
    record("phagefield", t);
}
void dnatwist(double t)
{
    record("dnatwist", t);
}
void realdna(double t)
{
    record("realdna", t);
}
void overthedna(double t)
{
    record("overthedna", t);
}
void credits(double t)
{
    record("credits", t);
}
void celldivide(double t)
{
    record("celldivide", t);
}
void greetings(double t)
{
    record("greetings", t);
}
void ende(float t)
{
    record("ende", t);
}

TEST(Timeline, EveryFrameClearsColourAndDepthFirst)
{
    for (double t : {-5.0, 0.0, 3.0, 72.5, 400.0}) {
        bound_now = 99;  // whatever the last frame's scaling pass left bound
        screenframebuffer = t < 50 ? 0 : 7;
        frameAt(t);
        EXPECT_EQ(bound_at_clear, screenframebuffer) << "the screen target is cleared, t=" << t;
        ASSERT_EQ(clears.size(), 1u) << "t=" << t;
        EXPECT_EQ(clears[0], GLbitfield(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
    }
}

TEST(Timeline, NothingRunsAtOrBeforeZero)
{
    for (double t : {-1e9, -315.0, -1.0, -1e-12, 0.0, -0.0})
        EXPECT_TRUE(frameAt(t).empty()) << "t=" << t;
}

TEST(Timeline, NothingRunsExactlyOnABoundary)
{
    for (const Row &r : kRows)
        EXPECT_TRUE(frameAt(r.end).empty()) << "t=" << r.end << " (end of " << r.scene << ")";
    EXPECT_TRUE(frameAt(kEndeStart).empty());
}

TEST(Timeline, EachWindowCallsItsSceneWithLocalOrAbsoluteTime)
{
    for (const Row &r : kRows) {
        // Just inside both ends and the middle of the window.
        const double inside[] = {std::nextafter(r.start, 1e9), (r.start + r.end) / 2, std::nextafter(r.end, -1e9)};
        for (double t : inside) {
            auto c = frameAt(t);
            ASSERT_EQ(c.size(), 1u) << r.scene << " t=" << t;
            EXPECT_EQ(c[0].scene, r.scene) << "t=" << t;
            if (r.absolute) {
                EXPECT_EQ(c[0].arg, t) << r.scene;
            } else {
                EXPECT_EQ(c[0].arg, t - r.start) << r.scene;
                EXPECT_GT(c[0].arg, 0.0) << r.scene;
                EXPECT_LT(c[0].arg, r.end - r.start) << r.scene;
            }
        }
    }
}

TEST(Timeline, EndeRunsForEverWithTheClockInSinglePrecision)
{
    for (double t : {std::nextafter(kEndeStart, 1e9), 315.9151234567, 316.0, 1234.56789, 1e6 + 0.1}) {
        auto c = frameAt(t);
        ASSERT_EQ(c.size(), 1u) << "t=" << t;
        EXPECT_EQ(c[0].scene, "ende");
        EXPECT_EQ(c[0].arg, double(float(t))) << "t=" << t;
    }
}

TEST(Timeline, ASweepOfTheWholeDemoCallsAtMostOneSceneInOrder)
{
    // Millisecond steps with an odd offset, so most readings fall between the
    // three-decimal boundaries: every frame runs exactly one scene, the scenes
    // follow the running order and none is skipped, not even the shortest one.
    std::vector<std::string> order;
    for (int i = 1; i < 330000; i++) {
        double t = i * 0.001 + 0.0003;
        auto c = frameAt(t);
        ASSERT_EQ(c.size(), 1u) << "t=" << t;
        if (order.empty() || order.back() != c[0].scene)
            order.push_back(c[0].scene);
    }
    std::vector<std::string> expected;
    for (const Row &r : kRows)
        expected.push_back(r.scene);
    expected.push_back("ende");
    EXPECT_EQ(order, expected);
}
