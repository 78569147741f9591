// Tests of the tempo map, the pattern language and the score's sync with the pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "score.h"
#include "sequencer.h"
#include "tempo.h"

using namespace music;

namespace {
// Act boundaries of the picture timeline, by row index and time.
struct ActStart {
  int row;
  double seconds;
};
const ActStart kActs[] = {{9, 68.489}, {17, 123.714}, {20, 205.95}};
}  // namespace

TEST(TempoMap, EveryRowBoundaryIsAWholeBeat) {
  const Score &s = theScore();
  TempoMap m = makeTempoMap(s.boundaries, s.baseBpm, s.outroBeats);
  ASSERT_EQ(m.rows(), static_cast<int>(s.boundaries.size()));  // the rows and the outro
  for (size_t i = 0; i < s.boundaries.size(); ++i) {
    double beat = m.beatAt(s.boundaries[i]);
    EXPECT_NEAR(beat, std::round(beat), 1e-6) << "boundary " << s.boundaries[i];
    EXPECT_NEAR(m.timeOfBeat(std::round(beat)), s.boundaries[i], 0.010) << "boundary " << s.boundaries[i];
  }
  for (int r = 0; r < m.rows(); ++r) {
    EXPECT_NEAR(m.rowBpm(r) / s.baseBpm, 1.0, 0.04) << "row " << r;
  }
}

TEST(TempoMap, BeatAndTimeAreInverse) {
  TempoMap m = makeTempoMap({0.0, 2.0, 2.467, 6.0}, 128.0, 8);
  // 2 s at 128 BPM is 4.27 beats: 4 beats at 120 BPM; the 0.467 s row is one beat.
  EXPECT_EQ(m.rowBeats[0], 4);
  EXPECT_EQ(m.rowBeats[1], 1);
  EXPECT_EQ(m.rowBeats.back(), 8);
  for (double b : {0.0, 1.5, 4.0, 4.5, 5.0, 9.25, 16.0}) EXPECT_NEAR(m.beatAt(m.timeOfBeat(b)), b, 1e-9) << b;
  EXPECT_NEAR(m.timeOfBeat(4.0), 2.0, 1e-12);
  EXPECT_NEAR(m.timeOfBeat(5.0), 2.467, 1e-12);
}

TEST(Chords, NamesGiveRootAndIntervals) {
  struct Case {
    const char *name;
    int root;
    std::vector<int> intervals;
  };
  const Case cases[] = {{"Dm", 2, {0, 3, 7}},          {"Bbmaj7", 10, {0, 4, 7, 11}}, {"C#", 1, {0, 4, 7}},
                        {"A7sus4", 9, {0, 5, 7, 10}}, {"Gm9", 7, {0, 3, 7, 10, 14}}, {"Cb", 11, {0, 4, 7}}};
  for (const Case &c : cases) {
    Chord ch;
    ASSERT_TRUE(parseChord(c.name, ch)) << c.name;
    EXPECT_EQ(ch.root, c.root) << c.name;
    EXPECT_EQ(ch.intervals, c.intervals) << c.name;
  }
  Chord ch;
  for (const char *bad : {"", "H", "Dx", "dm", "Dm7b5"}) EXPECT_FALSE(parseChord(bad, ch)) << bad;
}

TEST(Chords, TonesClimbThroughTheOctaves) {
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

TEST(Patterns, StepsAndTheirErrors) {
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

  for (const char *bad : {"x.x.", "x.x.x.x.x.x.x.x.z", "H5 . . . . . . . . . . . . . . .", ""}) {
    EXPECT_FALSE(parsePattern(bad, steps)) << bad;
  }
}

TEST(Sequencer, HeldNotesCrossBarsAndShortBarsAreCut) {
  Score s;
  s.baseBpm = 120.0;
  s.boundaries = {0.0, 3.0};  // six beats: a bar of four and a bar of two
  s.outroBeats = 4;
  s.length = 5.0;
  TrackDef t{"pad"};
  t.baseNote = 48;
  s.tracks = {t};
  s.patterns = {{"long", "0 - - - - - - - - - - - - - - - - - - - - - 2 - - - - - - - - ."},
                {"last", "* . . . . . . . . . . . . . . ."}};
  s.sections = {{0, 0, "Dm", 0.0f, 1.0f, 1.0f, {{"pad", "long", 1.0f}}, {}},
                {1, 0, "G", 0.0f, 0.0f, 1.0f, {{"pad", "long", 1.0f, "last"}}, {}}};
  std::string error;
  TempoMap m = makeTempoMap(s.boundaries, s.baseBpm, s.outroBeats);
  std::vector<NoteEvent> ev = sequence(s, m, error);
  ASSERT_EQ(error, "");
  // Row 1: D3 held 22 sixteenths (2.75 s at 120 BPM) across the bar line, then the
  // chord tone 2 of the second bar's chord is cut by the end of the row at beat 6.
  ASSERT_EQ(ev.size(), 2u + 3u);
  EXPECT_EQ(ev[0].note, 50.0f);
  EXPECT_NEAR(ev[0].length, 2.75, 1e-9);
  EXPECT_EQ(ev[1].note, 57.0f);
  EXPECT_NEAR(ev[1].time, 2.75, 1e-9);
  EXPECT_NEAR(ev[1].length, 0.25, 1e-9);
  // The outro's only bar is its last, so the fill plays: the whole G chord.
  for (int i = 2; i < 5; ++i) EXPECT_NEAR(ev[i].time, 3.0, 1e-9);
}

TEST(Sequencer, RejectsSectionsThatMissTheRows) {
  Score s;
  s.baseBpm = 120.0;
  s.boundaries = {0.0, 2.0, 4.0};
  s.outroBeats = 4;
  s.length = 6.0;
  s.tracks = {TrackDef{"pad"}};
  s.patterns = {{"p", "0 . . . . . . . . . . . . . . ."}};
  TempoMap m = makeTempoMap(s.boundaries, s.baseBpm, s.outroBeats);
  std::string error;
  // Row 0 is left half empty before row 1 starts.
  s.sections = {{0, 2, "Dm", 0, 0, 1, {}, {}}, {1, 0, "Dm", 0, 0, 1, {}, {}}, {2, 0, "Dm", 0, 0, 1, {}, {}}};
  sequence(s, m, error);
  EXPECT_NE(error, "");
  // A section longer than its row.
  error.clear();
  s.sections = {{0, 6, "Dm", 0, 0, 1, {}, {}}};
  sequence(s, m, error);
  EXPECT_NE(error, "");
  // Unknown names.
  error.clear();
  s.sections = {{0, 0, "Dm", 0, 0, 1, {{"organ", "p"}}, {}}, {1, 0, "Dm", 0, 0, 1, {}, {}}, {2, 0, "Dm", 0, 0, 1, {}, {}}};
  sequence(s, m, error);
  EXPECT_NE(error, "");
  error.clear();
  s.sections[0].plays = {{"pad", "p"}};
  EXPECT_FALSE(sequence(s, m, error).empty());
  EXPECT_EQ(error, "");
}

TEST(Score, SyncPointsAreMarkedInTheMusic) {
  const Score &s = theScore();
  TempoMap m = makeTempoMap(s.boundaries, s.baseBpm, s.outroBeats);
  std::string error;
  std::vector<NoteEvent> ev = sequence(s, m, error);
  ASSERT_EQ(error, "");
  std::vector<SectionSpan> spans = sectionSpans(s, m, error);
  ASSERT_EQ(error, "");
  auto struckAt = [&](double t, const char *track) {
    return std::any_of(ev.begin(), ev.end(), [&](const NoteEvent &e) {
      return std::fabs(e.time - t) < 0.002 && std::string(s.tracks[e.track].name) == track;
    });
  };
  // Every act starts a section (a new bar grid and arrangement) with a crash.
  for (const ActStart &a : kActs) {
    int beat = m.rowFirstBeat[a.row];
    EXPECT_NEAR(m.timeOfBeat(beat), a.seconds, 1e-9);
    EXPECT_TRUE(std::any_of(spans.begin(), spans.end(), [&](const SectionSpan &sp) { return sp.firstBeat == beat; }))
        << a.seconds;
    EXPECT_TRUE(struckAt(a.seconds, "crash")) << a.seconds;
  }
  // The lamp flashes are struck at their absolute times.
  for (double f : {27.68, 28.77, 29.61, 30.31, 34.47, 35.54, 36.41, 37.25}) EXPECT_TRUE(struckAt(f, "stab")) << f;
  // The track is long enough for the closing scene, and every note lies inside it.
  EXPECT_GE(s.length, 315.915 + 20.0);
  EXPECT_LE(s.fadeEnd, s.length);
  for (const NoteEvent &e : ev) {
    ASSERT_GE(e.time, 0.0);
    ASSERT_LT(e.time, s.length);
  }
}
