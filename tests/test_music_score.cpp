// Tests of the tempo map, the pattern language and the score's sync with the pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "score.h"
#include "sequencer.h"
#include "tempo.h"

using namespace music;

namespace {
// Act boundaries of the picture timeline and the cuts inside the acts that the
// music marks with a struck hit, on or off its beat grid.
const double kActStarts[] = {68.489, 123.714, 205.95};
const double kMarkedCuts[] = {72.5, 89.057, 110.039, 137.284, 150.855, 274.673, 315.915};
}  // namespace

TEST(TempoMap, OneTempoPerSpanAndEverySpanStartsOnADownbeat)
{
    TempoMap m = makeTempoMap({{0.0, 8.0, 4}, {8.0, 11.0, 2}, {11.0, 15.0, 1}});
    ASSERT_EQ(m.spans(), 3);
    const double bpm[] = {120.0, 160.0, 60.0};
    const double first[] = {0.0, 16.0, 24.0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(m.bpm[static_cast<size_t>(i)], bpm[i], 1e-9);
        EXPECT_EQ(m.firstBeat[static_cast<size_t>(i)], first[i]);
    }
    for (double b : {0.0, 1.5, 15.999, 16.0, 17.25, 24.0, 27.5, 40.0})
        EXPECT_NEAR(m.beatAt(m.timeOfBeat(b)), b, 1e-9) << b;
    EXPECT_NEAR(m.timeOfBeat(16.0), 8.0, 1e-12);
    EXPECT_NEAR(m.timeOfBeat(18.0), 8.75, 1e-12);
    EXPECT_NEAR(m.timeOfBeat(28.0), 15.0, 1e-12);
    EXPECT_NEAR(m.timeOfBeat(29.0), 16.0, 1e-12);  // the last tempo runs on
    EXPECT_NEAR(m.bpmAt(9.0), 160.0, 1e-9);
    // A span without bars or without length gives no map.
    EXPECT_EQ(makeTempoMap({{0.0, 8.0, 0}}).spans(), 0);
    EXPECT_EQ(makeTempoMap({{4.0, 4.0, 2}}).spans(), 0);
}

TEST(TempoMap, TheScoreChangesTempoOnlyAtTheActs)
{
    const Score &s = theScore();
    TempoMap m = makeTempoMap(s);
    ASSERT_EQ(m.spans(), 4);
    EXPECT_NEAR(m.start[0], 0.0, 1e-12);
    for (int i = 1; i < 4; ++i) {
        EXPECT_NEAR(m.start[static_cast<size_t>(i)], kActStarts[i - 1], 1e-9);
        EXPECT_NEAR(std::remainder(m.beatAt(kActStarts[i - 1]), 4.0), 0.0, 1e-9)
            << "act " << i << " starts off the bar";
    }
    for (double bpm : m.bpm) {
        EXPECT_GT(bpm, 110.0);
        EXPECT_LT(bpm, 150.0);
    }
}

TEST(Chords, NamesGiveRootAndIntervals)
{
    struct Case {
        const char *name;
        int root;
        std::vector<int> intervals;
    };
    const Case cases[] = {{"Dm", 2, {0, 3, 7}},         {"Bbmaj7", 10, {0, 4, 7, 11}}, {"C#", 1, {0, 4, 7}},
                          {"A7sus4", 9, {0, 5, 7, 10}}, {"Gm9", 7, {0, 3, 7, 10, 14}}, {"Cb", 11, {0, 4, 7}}};
    for (const Case &c : cases) {
        Chord ch;
        ASSERT_TRUE(parseChord(c.name, ch)) << c.name;
        EXPECT_EQ(ch.root, c.root) << c.name;
        EXPECT_EQ(ch.intervals, c.intervals) << c.name;
    }
    Chord ch;
    for (const char *bad : {"", "H", "Dx", "dm", "Dm7b5"})
        EXPECT_FALSE(parseChord(bad, ch)) << bad;
}

TEST(Chords, TonesClimbThroughTheOctaves)
{
    Chord dm;
    ASSERT_TRUE(parseChord("Dm", dm));
    // From C3 (48) upwards: D3 F3 A3 D4 ..., and below the root going down.
    EXPECT_EQ(chordTone(dm, 0, 48), 50);
    EXPECT_EQ(chordTone(dm, 2, 48), 57);
    EXPECT_EQ(chordTone(dm, 3, 48), 62);
    EXPECT_EQ(chordTone(dm, 5, 48), 69);
    EXPECT_EQ(chordTone(dm, -1, 48), 45);
    EXPECT_EQ(chordTone(dm, 0, 50), 50);  // a base on the root itself
    EXPECT_EQ(chordTone(dm, 0, 51), 62);
}

TEST(Patterns, StepsAndTheirErrors)
{
    std::vector<Step> steps;
    ASSERT_TRUE(parsePattern("x.o.q...X.......", steps));
    EXPECT_EQ(steps[0].kind, Step::Notes);
    EXPECT_FLOAT_EQ(steps[2].vel, 0.5f);
    EXPECT_FLOAT_EQ(steps[8].vel, 1.0f);
    EXPECT_EQ(steps[1].kind, Step::Rest);

    ASSERT_TRUE(parsePattern("F#5 - 2' 0, * . D4+A4! 3? . . . . . . . .", steps));
    EXPECT_EQ(steps[0].pitches, std::vector<int>{78});
    EXPECT_EQ(steps[1].kind, Step::Hold);
    EXPECT_EQ(steps[2].chordTones, std::vector<int>{2});
    EXPECT_EQ(steps[2].toneOctave, std::vector<int>{1});
    EXPECT_EQ(steps[3].toneOctave, std::vector<int>{-1});
    EXPECT_EQ(steps[4].chordTones, std::vector<int>{-1});
    EXPECT_EQ(steps[6].pitches, (std::vector<int>{62, 69}));
    EXPECT_FLOAT_EQ(steps[6].vel, 1.0f);
    EXPECT_FLOAT_EQ(steps[7].vel, 0.5f);

    // Fills may be any length; the patterns that loop are checked for whole bars by the sequencer.
    EXPECT_TRUE(parsePattern("x.x.", steps));
    EXPECT_EQ(steps.size(), 4u);
    for (const char *bad : {"x.x.x.x.x.x.x.x.z", "H5 . . . . . . . . . . . . . . .", ""}) {
        EXPECT_FALSE(parsePattern(bad, steps)) << bad;
    }
}

namespace {
// A small score at 120 BPM (a bar is 2 s) for the sequencer's rules.
Score tinyScore()
{
    Score s;
    s.acts = {{0.0, 8.0, 4}};
    s.length = 8.0;
    TrackDef pad{"pad"};
    pad.baseNote = 48;
    TrackDef snare{"snare"};
    snare.isDrum = true;
    s.tracks = {pad, snare};
    s.patterns = {{"long", "0 - - - - - - - - - - - - - - - - - - - - - 2 - - - - - - - - ."},
                  {"four", "x...x...x...x..."},
                  {"turn", "x.x.x.x.x.x.x.x."},
                  {"fill", "xxxx"},
                  {"short", "x.x."}};
    return s;
}

std::vector<NoteEvent> onTrack(const std::vector<NoteEvent> &ev, int track)
{
    std::vector<NoteEvent> out;
    for (const NoteEvent &e : ev) {
        if (e.track == track)
            out.push_back(e);
    }
    return out;
}
}  // namespace

TEST(Sequencer, HeldNotesCrossBarsAndSectionsCutThem)
{
    Score s = tinyScore();
    // The second section starts 0.3 s into bar 2 (off the grid): the held note of the
    // first is cut there, and the second begins part-way through its first bar.
    s.sections = {{0.0, "Dm", 0.0f, 1.0f, {{"pad", "long", 1.0f}}, {}},
                  {4.3, "G", 0.0f, 0.0f, {{"pad", "long", 1.0f}}, {{"snare", "C4", 1.0f, 1.0f}}}};
    std::string error;
    TempoMap m = makeTempoMap(s);
    std::vector<NoteEvent> ev = sequence(s, m, error);
    ASSERT_EQ(error, "");
    std::vector<NoteEvent> pad = onTrack(ev, 0);
    // D3 held 22 sixteenths (2.75 s) across the bar line, A3 for nine, then the
    // pattern starts again at 4.0 s and that D3 is cut where the next section starts.
    ASSERT_EQ(pad.size(), 4u);
    EXPECT_EQ(pad[0].note, 50.0f);
    EXPECT_NEAR(pad[0].length, 2.75, 1e-9);
    EXPECT_EQ(pad[1].note, 57.0f);
    EXPECT_NEAR(pad[1].length, 1.125, 1e-9);
    EXPECT_EQ(pad[2].note, 50.0f);
    EXPECT_NEAR(pad[2].time, 4.0, 1e-9);
    EXPECT_NEAR(pad[2].time + pad[2].length, 4.3, 1e-9);
    // The second section counts its bars from the one it starts in (4.0 s): its
    // held root began before it and is not played; chord tone 2 of G (D4) comes at
    // step 22, 6.75 s.
    EXPECT_EQ(pad[3].note, 62.0f);
    EXPECT_NEAR(pad[3].time, 6.75, 1e-9);
    EXPECT_NEAR(pad[3].length, 1.125, 1e-9);
    // The accent is struck at the exact start of the section, off the grid.
    std::vector<NoteEvent> hit = onTrack(ev, 1);
    ASSERT_EQ(hit.size(), 1u);
    EXPECT_NEAR(hit[0].time, 4.3, 1e-12);
}

TEST(Sequencer, FillsEndOnTheCutAndTurnsVaryTheLoop)
{
    Score s = tinyScore();
    s.sections = {{0.0, "Dm", 0.0f, 1.0f, {{"snare", "four", 1.0f, "turn", 2}}, {}}};
    s.fills = {{5.3, "snare", "fill", 0.9f}};  // four sixteenths ending off the grid at 5.3 s
    std::string error;
    TempoMap m = makeTempoMap(s);
    std::vector<NoteEvent> ev = sequence(s, m, error);
    ASSERT_EQ(error, "");
    std::vector<double> times;
    for (const NoteEvent &e : ev)
        times.push_back(e.time);
    // Bars 0 and 2 play four quarters, bars 1 and 3 (every second bar) the eighths;
    // the fill replaces the part from 4.8 s to 5.3 s: its hits at 4.8, 4.925, 5.05, 5.175.
    std::vector<double> want;
    for (int b = 0; b < 4; ++b) {
        for (int k = 0; k < (b % 2 ? 8 : 4); ++k) {
            double t = 2.0 * b + (b % 2 ? 0.25 : 0.5) * k;
            if (t < 4.8 - 1e-9 || t >= 5.3 - 1e-9)
                want.push_back(t);
        }
    }
    for (int k = 0; k < 4; ++k)
        want.push_back(4.8 + 0.125 * k);
    std::sort(want.begin(), want.end());
    ASSERT_EQ(times.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(times[i], want[i], 1e-9) << i;
}

TEST(Sequencer, RejectsScoresItCannotPlay)
{
    std::string error;
    struct Case {
        const char *what;
        std::vector<SectionDef> sections;
    };
    const Case cases[] = {
        {"no sections", {}},
        {"a first section after the start", {{1.0, "Dm", 0, 0, {}, {}}}},
        {"sections out of order", {{0.0, "Dm", 0, 0, {}, {}}, {5.0, "Dm", 0, 0, {}, {}}, {3.0, "Dm", 0, 0, {}, {}}}},
        {"an unknown track", {{0.0, "Dm", 0, 0, {{"organ", "four"}}, {}}}},
        {"an unknown chord", {{0.0, "Dx", 0, 0, {{"pad", "long"}}, {}}}},
        {"a loop that is not whole bars", {{0.0, "Dm", 0, 0, {{"snare", "short"}}, {}}}},
    };
    for (const Case &c : cases) {
        Score s = tinyScore();
        s.sections = c.sections;
        error.clear();
        sequence(s, makeTempoMap(s), error);
        EXPECT_NE(error, "") << c.what;
    }
    Score s = tinyScore();
    s.sections = {{0.0, "Dm", 0, 0, {{"pad", "long"}}, {}}};
    error.clear();
    EXPECT_FALSE(sequence(s, makeTempoMap(s), error).empty());
    EXPECT_EQ(error, "");
}

TEST(Score, SyncPointsAreStruckWhereThePicturesCut)
{
    const Score &s = theScore();
    TempoMap m = makeTempoMap(s);
    std::string error;
    std::vector<NoteEvent> ev = sequence(s, m, error);
    ASSERT_EQ(error, "");
    auto struckAt = [&](double t, const char *track) {
        return std::any_of(ev.begin(), ev.end(), [&](const NoteEvent &e) {
            return std::fabs(e.time - t) < 1e-6 && std::string(s.tracks[static_cast<size_t>(e.track)].name) == track;
        });
    };
    for (double t : kActStarts)
        EXPECT_TRUE(struckAt(t, "crash") && struckAt(t, "hit")) << t;
    for (double t : kMarkedCuts)
        EXPECT_TRUE(struckAt(t, "crash")) << t;
    // The lamp flashes are struck at their absolute times.
    for (double f : {27.68, 28.77, 29.61, 30.31, 34.47, 35.54, 36.41, 37.25})
        EXPECT_TRUE(struckAt(f, "stab")) << f;
    // The closing scene gets a bed of its own, and every note lies inside the track.
    EXPECT_GE(s.length, 360.0);
    EXPECT_TRUE(std::any_of(ev.begin(), ev.end(), [&](const NoteEvent &e) {
        return std::string(s.tracks[static_cast<size_t>(e.track)].name) == "air" && e.time + e.length >= 360.0;
    }));
    for (const NoteEvent &e : ev) {
        ASSERT_GE(e.time, 0.0);
        ASSERT_LT(e.time, s.length);
    }
}
