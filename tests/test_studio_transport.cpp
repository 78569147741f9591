// Key sequences on the studio's transport, then one frame of the real
// timeline at the transport's time: which scene runs and what time it gets.
// The scenes are replaced at link time by recorders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillox.h"
#include "transport.h"

namespace {

struct Call {
    std::string scene;
    double arg;
};
// Filled by the scene stubs below through record() while PlayQuillox runs, so after one frame it
// shows which scene was called and with what argument.
std::vector<Call> calls;

void record(const char *scene, double arg)
{
    calls.push_back({scene, arg});
}

enum Key { Space, Left, Right, ShiftLeft, ShiftRight, PageUp, PageDown, Home, LoopOn, LoopOff, Slower, Faster, Run };

struct Press {
    Key key;
    double seconds = 0;  // for Run: wall seconds played at 60 frames per second
};

void press(Transport &tr, const Press &p)
{
    switch (p.key) {
    case Space:
        togglePause(tr);
        break;
    case Left:
        stepBy(tr, -1);
        break;
    case Right:
        stepBy(tr, 1);
        break;
    case ShiftLeft:
        stepBy(tr, -10);
        break;
    case ShiftRight:
        stepBy(tr, 10);
        break;
    case PageUp:
        previousRow(tr);
        break;
    case PageDown:
        nextRow(tr);
        break;
    case Home:
        home(tr);
        break;
    case LoopOn:
        loopOn(tr);
        break;
    case LoopOff:
        loopOff(tr);
        break;
    case Slower:
        slower(tr);
        break;
    case Faster:
        faster(tr);
        break;
    case Run:
        // Adding 0.5 before the cast rounds to the nearest whole frame, so a product just under an
        // integer doesn't lose one: 0.5 s gives 30.5, hence 30 calls of advance.
        for (int n = 0; n < (int)(p.seconds * 60 + 0.5); n++)
            advance(tr, 1.0 / 60);
        break;
    }
}

struct Case {
    const char *what;
    // Clock position passed to seekTo before any key. Starting at 0 lands at 0.001, which is why
    // two seconds of play from there expect 2.001.
    double at;
    std::vector<Press> keys;
    const char *scene;
    double arg;  // what the scene receives: local time, or absolute for the absolute rows
};

// Expected values are the final clock minus the row's start. Steps from 30 reach 42, and 42 -
// 41.312 = 0.688. A loop wraps to 0.001 after the row's start, so each lap is the row's length
// less 0.001: for 27.12 to 34.115, 33 + 3 = 36 goes back by 6.994 to 29.006, local time 1.886. The
// row of 0.467 s at double speed wraps twice.
const Case kCases[] = {
    {"plays from the start", 0, {{Run, 2}}, "kitchen_stage1", 2.001},
    {"pause holds the clock", 30, {{Space}, {Run, 5}}, "kitchen_lampblink", 2.88},
    {"pause, then play again", 30, {{Space}, {Run, 5}, {Space}, {Run, 1}}, "kitchen_lampblink", 3.88},
    {"steps of 1 and 10 s", 30, {{Right}, {Right}, {ShiftRight}}, "kitchen_fisheye", 0.688},
    {"stepping back stops at the start",
     30,
     {{ShiftLeft}, {ShiftLeft}, {ShiftLeft}, {ShiftLeft}},
     "kitchen_stage1",
     0.001},
    {"next row", 30, {{PageDown}}, "kitchen_lampblink2", 0.001},
    {"previous row", 30, {{PageUp}}, "kitchen_ratview", 0.001},
    {"previous row from the first stays there", 0.5, {{PageUp}}, "kitchen_stage1", 0.001},
    {"next row from the last timeline row is the close", 315, {{PageDown}, {PageDown}}, "ende", (double)(float)315.916},
    {"next row into an absolute row", 120, {{PageDown}}, "dnatwist", 123.715},
    {"home", 200, {{Home}, {Run, 1}}, "kitchen_stage1", 1.001},
    {"a looped row wraps at its end", 33, {{LoopOn}, {Run, 3}}, "kitchen_lampblink", 1.886},
    {"loop off plays on", 33, {{LoopOn}, {LoopOff}, {Run, 3}}, "kitchen_lampblink2", 1.885},
    {"a step inside the looped row keeps the loop", 33, {{LoopOn}, {Left}, {Run, 3}}, "kitchen_lampblink", 0.886},
    {"a step out of the looped row ends the loop", 33, {{LoopOn}, {ShiftRight}, {Run, 1}}, "kitchen_fisheye", 2.688},
    {"speed doubles up to 4x", 100, {{Faster}, {Faster}, {Faster}, {Faster}, {Run, 1}}, "torusknot_phage", 7.836},
    {"speed halves down to 0.25x", 130, {{Slower}, {Slower}, {Slower}, {Run, 2}}, "dnatwist", 130.5},
    {"speed changes while paused take effect on play",
     200,
     {{Space}, {Faster}, {Run, 1}, {Space}, {Run, 1}},
     "overthedna",
     51.145},
    {"a looped row at double speed", 72.2, {{LoopOn}, {Faster}, {Run, 0.5}}, "flying_phage_0", 0.235},
};

}  // namespace

// Link seams: the frame's bind and clear, the 24 scenes.
void glBindFramebuffer(GLenum, GLuint) {}
void glClear(GLbitfield) {}
// Turns each timeline row into a scene definition that records its own name; start, end and clock
// are ignored here because PlayQuillox picks the row and the argument.
#define STUDIO_RECORDER(scene, start, end, clock) \
    void scene(double t)                          \
    {                                             \
        record(#scene, t);                        \
    }
VL_TIMELINE(STUDIO_RECORDER)
#undef STUDIO_RECORDER
void ende(float t)
{
    // The clock arrives here already rounded to float, an error that can exceed the 1e-6 tolerance
    // near 316, so the table rounds its expected value the same way.
    record("ende", t);
}

TEST(StudioTransport, KeySequencesLandOnTheSceneAndTime)
{
    for (const Case &c : kCases) {
        // A new transport per case keeps pause, speed and loop state from leaking into the next
        // one.
        Transport tr;
        seekTo(tr, c.at);
        for (const Press &p : c.keys)
            press(tr, p);
        calls.clear();
        PlayQuillox(tr.time);
        // Must be fatal, since calls[0] is read next and a clock exactly on a row boundary calls
        // no scene.
        ASSERT_EQ(calls.size(), 1u) << c.what << ": t=" << tr.time;
        EXPECT_EQ(calls[0].scene, c.scene) << c.what;
        // The tolerance absorbs rounding from hundreds of 1/60 additions, yet still separates the
        // looped 1.886 from the unlooped 1.885.
        EXPECT_NEAR(calls[0].arg, c.arg, 1e-6) << c.what;
    }
}

// However far the clock runs, a looped row never hands out its boundary,
// where the timeline would draw nothing.
TEST(StudioTransport, ALoopNeverStopsOnABoundary)
{
    for (int row : {0, 10, 21}) {
        Transport tr;
        // The 0.1 offset starts inside even the shortest row, which lasts 0.467 s.
        seekTo(tr, rowStart(row) + 0.1);
        loopOn(tr);
        faster(tr);
        // At double speed this covers about 667 s of clock, roughly 1400 laps of the shortest row,
        // so any drift towards a boundary has time to show.
        for (int n = 0; n < 20000; n++) {
            advance(tr, 1.0 / 60);
            ASSERT_GT(tr.time, rowStart(row)) << "row " << row;
            ASSERT_LT(tr.time, rowEnd(row)) << "row " << row;
        }
    }
}
