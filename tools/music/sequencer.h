// Turns the score into timed note events through the tempo map.
#pragma once
#include <string>
#include <vector>

#include "score.h"
#include "tempo.h"

namespace music {

struct NoteEvent {
    double time;    // seconds
    double length;  // seconds until the note is released
    int track;
    float note;  // MIDI note number (drums ignore it)
    float vel;
    float bright;
};

struct Chord {
    int root = 2;                // pitch class, C = 0
    std::vector<int> intervals;  // semitones above the root, ascending, starting with 0
};

struct Step {
    enum Kind { Rest, Hold, Notes } kind = Rest;
    std::vector<int> chordTones;  // chord tone indices (may be -1 for '*', the whole chord)
    std::vector<int> pitches;     // absolute MIDI notes
    std::vector<int> toneOctave;  // octave shift of each chord tone
    float vel = 0.8f;
};

// Returns false (and leaves `out` undefined) on text it cannot read.
bool parseChord(const std::string &text, Chord &out);
bool parseNoteName(const std::string &text, int &midi);
bool parseStep(const std::string &token, Step &out);
bool parsePattern(const char *text, std::vector<Step> &out);

// MIDI note of chord tone `index`, placed at or above `baseNote`.
int chordTone(const Chord &c, int index, int baseNote);

// Every note of the score, sorted by time. Errors in the score text are reported in `error`.
std::vector<NoteEvent> sequence(const Score &score, const TempoMap &map, std::string &error);

// The score's tempo map, from its acts.
TempoMap makeTempoMap(const Score &score);

// Index of the section sounding at `seconds` (the first before its start).
size_t sectionAt(const Score &score, double seconds);

}  // namespace music
