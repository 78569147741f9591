/*
 * Expands a score into a flat list of note events sorted by time. Small parsers turn chord names,
 * note names and pattern text into Chord and Step values, whose chord tones stay relative until a
 * chord and a base note are known. sequence() checks the section times, parses the patterns into a
 * table and works out where fills silence their tracks; it then emits accents and plays section by
 * section, followed by fills and hits. Grid positions are counted in sixteenth steps and become
 * seconds through the tempo map. The first problem found ends the run with an empty list and a
 * message.
 */
#include "sequencer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

namespace music {

namespace {
struct Quality {
    const char *suffix;
    std::vector<int> intervals;
};
const std::vector<Quality> &qualities()
{
    // The suffix is compared whole, so the order of entries does not matter and "m" cannot shadow
    // "m7". The empty suffix is the plain major chord. Intervals may pass 12, as the 14 of "add9"
    // does.
    static const std::vector<Quality> q = {
        {"", {0, 4, 7}},         {"m", {0, 3, 7}},         {"7", {0, 4, 7, 10}},      {"m7", {0, 3, 7, 10}},
        {"maj7", {0, 4, 7, 11}}, {"sus2", {0, 2, 7}},      {"sus4", {0, 5, 7}},       {"7sus4", {0, 5, 7, 10}},
        {"add9", {0, 4, 7, 14}}, {"madd9", {0, 3, 7, 14}}, {"m9", {0, 3, 7, 10, 14}}, {"maj9", {0, 4, 7, 11, 14}},
        {"6", {0, 4, 7, 9}},     {"dim", {0, 3, 6}},
    };
    return q;
}

// The letter must already be known to lie in 'A' to 'G', since it indexes the table unchecked;
// both callers test this first.
int pitchClass(char letter)
{
    static constexpr int kClass[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    return kClass[letter - 'A'];
}

// Empty pieces are dropped, so doubled, leading or trailing separators do no harm and an empty
// string gives an empty list.
std::vector<std::string> split(const std::string &s, char sep)
{
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            if (!cur.empty())
                out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        out.push_back(cur);
    return out;
}
}  // namespace

bool parseChord(const std::string &text, Chord &out)
{
    if (text.empty() || text[0] < 'A' || text[0] > 'G')
        return false;
    int root = pitchClass(text[0]);
    size_t i = 1;
    if (i < text.size() && (text[i] == '#' || text[i] == 'b')) {
        root += text[i] == '#' ? 1 : -1;
        ++i;
    }
    std::string rest = text.substr(i);
    for (const auto &q : qualities()) {
        if (rest == q.suffix) {
            // Adding 12 before the modulo keeps the root in 0 to 11 for flats and sharps that
            // cross the octave: "Cb" is -1 and becomes 11, "B#" is 12 and becomes 0.
            out.root = (root + 12) % 12;
            out.intervals = q.intervals;
            return true;
        }
    }
    return false;
}

bool parseNoteName(const std::string &text, int &midi)
{
    if (text.size() < 2 || text[0] < 'A' || text[0] > 'G')
        return false;
    int pc = pitchClass(text[0]);
    size_t i = 1;
    if (text[i] == '#' || text[i] == 'b') {
        pc += text[i] == '#' ? 1 : -1;
        ++i;
    }
    // Exactly one digit must remain, so octaves run from 0 to 9. The length test comes first and
    // keeps "F#", which has no digit, from being read past its end.
    if (i + 1 != text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
        return false;
    int octave = text[i] - '0';
    // C4 is 60, and "F#5" gives 12 * 6 + 6 = 78. The pitch class is not wrapped here, so "Cb4"
    // comes out as 59, the semitone below C4.
    midi = 12 * (octave + 1) + pc;
    return true;
}

bool parseStep(const std::string &token, Step &out)
{
    out = Step{};
    if (token == ".")
        return true;
    if (token == "-") {
        out.kind = Step::Hold;
        return true;
    }
    out.kind = Step::Notes;
    for (std::string part : split(token, '+')) {
        int octave = 0;
        // Marks are peeled off the end in whatever order they were written, and octave marks add
        // up: "0''" is two octaves up. Loudness belongs to the whole step, so a '!' on one joined
        // note accents them all.
        while (!part.empty() && std::strchr("',!?", part.back())) {
            char m = part.back();
            part.pop_back();
            if (m == '\'')
                ++octave;
            if (m == ',')
                --octave;
            if (m == '!')
                out.vel = 1.0f;
            if (m == '?')
                out.vel = 0.5f;
        }
        if (part == "*") {
            // -1 is free to stand for the whole chord because a token made only of digits never
            // parses as negative. toneOctave must grow together with chordTones, as stepPitches
            // reads both by the same index.
            out.chordTones.push_back(-1);
            out.toneOctave.push_back(octave);
        } else if (!part.empty() && std::all_of(part.begin(), part.end(),
                                                [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
            out.chordTones.push_back(std::stoi(part));
            out.toneOctave.push_back(octave);
        } else {
            int midi = 0;
            if (!parseNoteName(part, midi))
                return false;
            out.pitches.push_back(midi + 12 * octave);
        }
    }
    return true;
}

bool parsePattern(const char *text, std::vector<Step> &out)
{
    out.clear();
    std::string s(text);
    // A space anywhere selects the melodic reading, so a melodic pattern of one token needs a
    // space beside it to avoid being read as drum characters.
    if (s.find(' ') == std::string::npos) {
        // A drum line: one character a step, '.' a rest, the others hits by loudness.
        struct Hit {
            char c;
            float vel;
        };
        static constexpr Hit kHits[] = {{'X', 1.0f}, {'x', 0.8f}, {'o', 0.5f}, {'q', 0.3f}};
        for (char c : s) {
            Step st;
            if (c != '.') {
                const Hit *hit =
                    std::find_if(std::begin(kHits), std::end(kHits), [c](const Hit &h) { return h.c == c; });
                if (hit == std::end(kHits))
                    return false;
                st.kind = Step::Notes;
                st.vel = hit->vel;
            }
            if (st.kind == Step::Notes)
                st.pitches.push_back(60);
            out.push_back(st);
        }
    } else {
        for (const auto &tok : split(s, ' ')) {
            Step st;
            if (!parseStep(tok, st))
                return false;
            out.push_back(st);
        }
    }
    // An empty pattern is refused, which lets sequence() take remainders by the pattern's bar
    // count without meeting zero.
    return !out.empty();
}

int chordTone(const Chord &c, int index, int baseNote)
{
    int n = static_cast<int>(c.intervals.size());
    // Rounds down for negative indices too, so that the interval index below stays within 0 to n -
    // 1. With three intervals, index -1 gives octave -1 and interval 2.
    int octave = index >= 0 ? index / n : -((-index + n - 1) / n);
    int tone = c.intervals[index - octave * n];
    // Finds the lowest note of the root's pitch class at or above baseNote; the double modulo
    // handles a negative difference. For Dm on base 48 the root is 50, and index 4 is one octave
    // up plus interval 3, so 65.
    int root = baseNote + (((c.root - baseNote) % 12) + 12) % 12;
    return root + tone + 12 * octave;
}

namespace {
std::vector<int> stepPitches(const Step &st, const Chord &c, int baseNote)
{
    // Absolute pitches already include their octave marks; only chord tones still need the chord,
    // the base note and their shift.
    std::vector<int> out = st.pitches;
    for (size_t i = 0; i < st.chordTones.size(); ++i) {
        int shift = 12 * st.toneOctave[i];
        if (st.chordTones[i] < 0) {
            for (size_t k = 0; k < c.intervals.size(); ++k)
                out.push_back(chordTone(c, static_cast<int>(k), baseNote) + shift);
        } else {
            out.push_back(chordTone(c, st.chordTones[i], baseNote) + shift);
        }
    }
    return out;
}

int findTrack(const Score &score, const char *name)
{
    for (size_t i = 0; i < score.tracks.size(); ++i) {
        if (std::strcmp(score.tracks[i].name, name) == 0)
            return static_cast<int>(i);
    }
    return -1;
}
}  // namespace

TempoMap makeTempoMap(const Score &score)
{
    return makeTempoMap(score.acts);
}

size_t sectionAt(const Score &score, double seconds)
{
    size_t si = 0;
    while (si + 1 < score.sections.size() && score.sections[si + 1].start <= seconds)
        ++si;
    return si;
}

namespace {
// Absolute sixteenth steps of the grid: step s sits at beat s / 4.
double stepTime(const TempoMap &map, double step)
{
    return map.timeOfBeat(step / 4.0);
}
// The first step at or after `seconds` (a step a hair before counts as on it).
long firstStepFrom(const TempoMap &map, double seconds)
{
    return static_cast<long>(std::ceil(map.beatAt(seconds) * 4.0 - 1e-6));
}
}  // namespace

std::vector<NoteEvent> sequence(const Score &score, const TempoMap &map, std::string &error)
{
    std::vector<NoteEvent> events;
    if (map.spans() == 0) {
        error = "the score has no tempo";
        return {};
    }
    if (score.sections.empty()) {
        error = "the score has no sections";
        return {};
    }
    for (size_t si = 0; si < score.sections.size(); ++si) {
        const double t0 = score.sections[si].start;
        const double t1 = si + 1 < score.sections.size() ? score.sections[si + 1].start : score.length;
        // Starts must rise strictly from exactly 0, and the last section must begin before the
        // score ends. sectionAt depends on this order.
        if (!(t1 > t0) || t0 < 0.0 || (si == 0 && t0 != 0.0)) {
            error = "section " + std::to_string(si) + " does not follow the one before";
            return {};
        }
    }

    std::map<std::string, std::vector<Step>> patterns;
    for (const auto &p : score.patterns) {
        std::vector<Step> steps;
        if (!parsePattern(p.text, steps)) {
            error = std::string("pattern ") + p.name + " cannot be read";
            return {};
        }
        patterns[p.name] = std::move(steps);
    }
    auto emit = [&](int track, const std::vector<int> &pitches, double t0, double t1, float vel, float bright) {
        for (int p : pitches)
            events.push_back({t0, t1 - t0, track, static_cast<float>(p), vel, bright});
    };

    // Where a fill plays, its track's own part is left out: [from, to) per track.
    struct Window {
        int track;
        double from, to;
    };
    // Fill windows are gathered before the sections because the plays consult them. This pass also
    // checks each fill's track and pattern, so the later fill pass can look them up without
    // testing again.
    std::vector<Window> fillWindows;
    for (const auto &f : score.fills) {
        int track = findTrack(score, f.track);
        auto pat = patterns.find(f.pattern);
        if (track < 0 || pat == patterns.end()) {
            error = std::string("fill ") + f.track + " " + f.pattern + " cannot be read";
            return {};
        }
        fillWindows.push_back(
            {track, stepTime(map, map.beatAt(f.end) * 4.0 - static_cast<double>(pat->second.size())), f.end});
    }
    // The small tolerance counts a step on the window's start as inside and one on the cut as
    // outside, so the track's own downbeat after the fill still plays.
    auto inFill = [&](int track, double t) {
        return std::any_of(fillWindows.begin(), fillWindows.end(),
                           [&](const Window &w) { return w.track == track && t >= w.from - 1e-6 && t < w.to - 1e-6; });
    };

    std::vector<std::vector<Chord>> sectionChords;
    for (size_t si = 0; si < score.sections.size(); ++si) {
        const SectionDef &sec = score.sections[si];
        const double t0 = sec.start;
        const double t1 = si + 1 < score.sections.size() ? score.sections[si + 1].start : score.length;
        std::vector<Chord> chords;
        for (const auto &name : split(sec.chords, ' ')) {
            Chord c;
            if (!parseChord(name, c)) {
                error = "chord " + name + " cannot be read";
                return {};
            }
            chords.push_back(c);
        }
        if (chords.empty()) {
            error = "a section without chords";
            return {};
        }
        sectionChords.push_back(chords);
        const long firstStep = firstStepFrom(map, t0);
        const long endStep = firstStepFrom(map, t1);  // first step of the next section
        // The bar the section starts in is its first bar, even when it starts part-way through.
        const long firstBar = static_cast<long>(std::floor(map.beatAt(t0) / 4.0 + 1e-6));
        // The floor keeps the division below from meeting a zero span.
        const double spanBeats = std::max(1e-9, map.beatAt(t1) - map.beatAt(t0));
        auto brightAt = [&](double beat) {
            double x = std::clamp((beat - map.beatAt(t0)) / spanBeats, 0.0, 1.0);
            return sec.brightFrom + (sec.brightTo - sec.brightFrom) * static_cast<float>(x);
        };

        for (const auto &acc : sec.accents) {
            int track = findTrack(score, acc.track);
            Step st;
            if (track < 0 || !parseStep(acc.token, st)) {
                error = std::string("accent ") + acc.track + " " + acc.token + " cannot be read";
                return {};
            }
            // An accent is cut at the section's end: one of 4 beats in a section lasting 3 sounds
            // for 3.
            double end = std::min(t1, map.timeOfBeat(map.beatAt(t0) + acc.beats));
            emit(track, stepPitches(st, chords[0], static_cast<int>(score.tracks[track].baseNote)), t0, end,
                 acc.vel * st.vel, sec.brightFrom);
        }

        for (const auto &play : sec.plays) {
            int track = findTrack(score, play.track);
            auto pat = patterns.find(play.pattern);
            auto turn = play.turn ? patterns.find(play.turn) : patterns.end();
            auto wholeBars = [](const std::vector<Step> &steps) { return steps.size() % 16 == 0; };
            if (track < 0 || pat == patterns.end() || !wholeBars(pat->second) ||
                (play.turn && (turn == patterns.end() || play.every <= 0 || !wholeBars(turn->second)))) {
                error = std::string("play ") + play.track + " " + play.pattern + " cannot be read";
                return {};
            }
            int base = static_cast<int>(score.tracks[track].baseNote);
            // Maps an absolute step to its pattern step. A section starting at beat 10 has
            // firstBar 2 and first step 40, so it enters at step 8 of its first bar. With every =
            // 4, bars 3 and 7 use the turn, and a two-bar turn gives its first bar, then its
            // second.
            auto stepAt = [&](long gs) -> const Step & {
                long bar = gs / 16 - firstBar;
                if (play.turn && (bar + 1) % play.every == 0) {
                    const std::vector<Step> &steps = turn->second;
                    long bars = static_cast<long>(steps.size() / 16);
                    return steps[static_cast<size_t>(((bar / play.every) % bars) * 16 + gs % 16)];
                }
                const std::vector<Step> &steps = pat->second;
                long bars = static_cast<long>(steps.size() / 16);
                return steps[static_cast<size_t>((bar % bars) * 16 + gs % 16)];
            };
            for (long gs = firstStep; gs < endStep; ++gs) {
                const Step &st = stepAt(gs);
                if (st.kind != Step::Notes)
                    continue;
                // The first step may lie a hair before the section, so its start is held at t0.
                double start = std::max(t0, stepTime(map, static_cast<double>(gs)));
                if (inFill(track, start))
                    continue;
                long len = 1;
                // Holds are looked up through stepAt, so a note can ring across a bar line, a
                // repeat or into a turn, but not into the next section. "0 - - ." gives a length
                // of 3. A hold with no note before it is silent.
                while (gs + len < endStep && stepAt(gs + len).kind == Step::Hold)
                    ++len;
                // The chord is that of the bar where the note starts, even if the note is held
                // into the next bar.
                const Chord &chord =
                    chords[static_cast<size_t>(((gs / 16 - firstBar) % static_cast<long>(chords.size())))];
                double end = std::min(t1, stepTime(map, static_cast<double>(gs + len)));
                emit(track, stepPitches(st, chord, base), start, end, st.vel * play.level,
                     brightAt(static_cast<double>(gs) / 4.0));
            }
        }
    }

    for (const auto &f : score.fills) {
        int track = findTrack(score, f.track);
        const std::vector<Step> &steps = patterns[f.pattern];
        // This position may be fractional, because a fill need not end on the grid. An end at beat
        // 33.5 is step 134, so an 8-step fill starts at step 126.
        const double endStep = map.beatAt(f.end) * 4.0;
        const double firstStep = endStep - static_cast<double>(steps.size());
        // Looks just before the cut, since a section starting exactly there would otherwise supply
        // the chord. Fills use their section's first chord throughout.
        size_t si = sectionAt(score, f.end - 1e-6);
        const Chord &chord = sectionChords[si][0];
        for (size_t k = 0; k < steps.size(); ++k) {
            if (steps[k].kind != Step::Notes)
                continue;
            size_t len = 1;
            while (k + len < steps.size() && steps[k + len].kind == Step::Hold)
                ++len;
            double a = stepTime(map, firstStep + static_cast<double>(k));
            double b = stepTime(map, firstStep + static_cast<double>(k + len));
            emit(track, stepPitches(steps[k], chord, static_cast<int>(score.tracks[track].baseNote)), a, b,
                 steps[k].vel * f.level, score.sections[si].brightTo);
        }
    }

    for (const auto &hit : score.hits) {
        int track = findTrack(score, hit.track);
        Step st;
        if (track < 0 || !parseStep(hit.token, st)) {
            error = std::string("hit ") + hit.track + " " + hit.token + " cannot be read";
            return {};
        }
        // Unlike a fill, a hit exactly on a section's start belongs to that new section. Its
        // length is in seconds and is not trimmed at the section's end.
        size_t si = sectionAt(score, hit.time);
        const Chord &chord = sectionChords[si][0];
        emit(track, stepPitches(st, chord, static_cast<int>(score.tracks[track].baseNote)), hit.time,
             hit.time + hit.seconds, hit.vel * st.vel, score.sections[si].brightTo);
    }

    // Stability keeps events of equal time in the order they were emitted: section notes, then
    // fills, then hits.
    std::stable_sort(events.begin(), events.end(),
                     [](const NoteEvent &a, const NoteEvent &b) { return a.time < b.time; });
    return events;
}

}  // namespace music
