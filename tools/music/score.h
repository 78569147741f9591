// The arrangement as data: instruments, patterns, sections laid on the timeline,
// fills that end on a cut, hits at absolute times and automation lanes.
//
// Pattern text, one step per sixteenth note:
// - drum patterns are one character per step: 'X' accent, 'x' normal, 'o' soft,
//   'q' ghost, '.' rest;
// - melodic patterns are space-separated tokens: '.' rest, '-' holds the note
//   before; a digit is a tone of the current chord (0 = root, counting up through
//   the chord and on into the next octave), a name such as "F#5" is an absolute
//   pitch, '*' plays the whole chord; a trailing '\'' or ',' moves an octave up or
//   down, '!' accents and '?' softens; '+' joins notes sounding together ("D4+A4").
#pragma once
#include <utility>
#include <vector>

#include "drums.h"
#include "tempo.h"
#include "voices.h"

namespace music {

struct TrackDef {
    const char *name;
    bool isDrum = false;
    Patch patch{};
    DrumParams drum{};
    int voices = 1;
    float baseNote = 48.0f;  // chord tones are placed from this note upwards
    float gain = 1.0f;
    float pan = 0.0f;     // -1 left .. 1 right
    float reverb = 0.0f;  // send levels
    float delay = 0.0f;
    bool chorus = false;
    float duck = 0.0f;    // how far the kick pushes this track down
    bool ducker = false;  // this track's hits drive the ducking
};

struct PatternDef {
    const char *name;
    const char *text;
};

struct Play {
    const char *track;
    const char *pattern;
    float level = 1.0f;
    const char *turn = nullptr;  // replaces the pattern in the last bar of every `every` bars
    int every = 0;
};

struct Accent {  // one note at the very start of a section, on or off the beat grid
    const char *track;
    const char *token;
    float vel;
    float beats = 4.0f;
};

// A section runs from `start` to the next section's start (the last to the end
// of the score). Its patterns keep the bar grid of the tempo map: a section that
// starts between two bar lines begins its first bar part-way through.
struct SectionDef {
    double start;                // seconds
    const char *chords;          // one chord per bar, repeating: "Dm Bb Gm7 A7"
    float brightFrom, brightTo;  // note brightness across the section
    std::vector<Play> plays;
    std::vector<Accent> accents;
};

// A fill whose last step ends exactly at `end` (a cut, on the grid or not): its
// sixteenths count back from there at the current tempo, and the track's own
// part is left out while the fill plays.
struct FillDef {
    double end;
    const char *track;
    const char *pattern;
    float level;
};

struct HitDef {  // a note at an absolute time, for sync points inside a section
    double time;
    const char *track;
    const char *token;
    float vel;
    double seconds;
};

// Breakpoints of one automated parameter, linear between points, held before
// the first and after the last. Targets: "<track>.cutoff" (octaves added to the
// filter), "<track>.gain" (factor), "<track>.reverb" and "<track>.delay" (send
// factors), "master.cutoff" (low-pass, Hz) and "master.gain" (dB).
struct LaneDef {
    const char *target;
    std::vector<std::pair<double, float>> points;  // seconds, value
};

// Sidechain ducking from the ducker track's hits, in beats of the tempo map.
struct DuckShape {
    double attack = 0.02, hold = 0.1, release = 0.6;
};

struct Score {
    std::vector<TempoSpan> acts;
    double length = 0.0;  // seconds
    DuckShape duck;
    std::vector<TrackDef> tracks;
    std::vector<PatternDef> patterns;
    std::vector<SectionDef> sections;
    std::vector<FillDef> fills;
    std::vector<HitDef> hits;
    std::vector<LaneDef> lanes;
};

const Score &theScore();

}  // namespace music
