// The arrangement as data: instruments, patterns, sections laid on the timeline
// rows, and hits at absolute times.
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
#include <vector>

#include "drums.h"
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
  float pan = 0.0f;        // -1 left .. 1 right
  float reverb = 0.0f;     // send levels
  float delay = 0.0f;
  bool chorus = false;
  float duck = 0.0f;       // how far the kick pushes this track down
  bool ducker = false;     // this track's hits drive the ducking
};

struct PatternDef {
  const char *name;
  const char *text;
};

struct Play {
  const char *track;
  const char *pattern;
  float level = 1.0f;
  const char *fill = nullptr;  // replaces the pattern in the section's last bar
};

struct Accent {  // one note at the first beat of a section
  const char *track;
  const char *token;
  float vel;
  float beats = 4.0f;
};

struct SectionDef {
  int row;          // timeline row, 0-based; the outro is the row after the last
  int beats;        // 0 = the rest of the row
  const char *chords;  // one chord per bar, repeating: "Dm Bb Gm7 A7"
  float brightFrom, brightTo;  // filter brightness across the section
  float space;      // scales every reverb and delay send
  std::vector<Play> plays;
  std::vector<Accent> accents;
};

struct HitDef {  // a note at an absolute time, for sync points inside a row
  double time;
  const char *track;
  const char *token;
  float vel;
  double seconds;
};

struct Score {
  double baseBpm;
  std::vector<double> boundaries;
  int outroBeats;
  double fadeStart, fadeEnd, length;  // seconds; the fade runs to silence
  std::vector<TrackDef> tracks;
  std::vector<PatternDef> patterns;
  std::vector<SectionDef> sections;
  std::vector<HitDef> hits;
};

const Score &theScore();

}  // namespace music
