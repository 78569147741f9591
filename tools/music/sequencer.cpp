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
const std::vector<Quality> &qualities() {
  static const std::vector<Quality> q = {
      {"", {0, 4, 7}},          {"m", {0, 3, 7}},          {"7", {0, 4, 7, 10}},
      {"m7", {0, 3, 7, 10}},    {"maj7", {0, 4, 7, 11}},   {"sus2", {0, 2, 7}},
      {"sus4", {0, 5, 7}},      {"7sus4", {0, 5, 7, 10}},  {"add9", {0, 4, 7, 14}},
      {"madd9", {0, 3, 7, 14}}, {"m9", {0, 3, 7, 10, 14}}, {"maj9", {0, 4, 7, 11, 14}},
      {"6", {0, 4, 7, 9}},      {"dim", {0, 3, 6}},
  };
  return q;
}

int pitchClass(char letter) {
  static constexpr int kClass[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  return kClass[letter - 'A'];
}

std::vector<std::string> split(const std::string &s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}
}  // namespace

bool parseChord(const std::string &text, Chord &out) {
  if (text.empty() || text[0] < 'A' || text[0] > 'G') return false;
  int root = pitchClass(text[0]);
  size_t i = 1;
  if (i < text.size() && (text[i] == '#' || text[i] == 'b')) {
    root += text[i] == '#' ? 1 : -1;
    ++i;
  }
  std::string rest = text.substr(i);
  for (const auto &q : qualities()) {
    if (rest == q.suffix) {
      out.root = (root + 12) % 12;
      out.intervals = q.intervals;
      return true;
    }
  }
  return false;
}

bool parseNoteName(const std::string &text, int &midi) {
  if (text.size() < 2 || text[0] < 'A' || text[0] > 'G') return false;
  int pc = pitchClass(text[0]);
  size_t i = 1;
  if (text[i] == '#' || text[i] == 'b') {
    pc += text[i] == '#' ? 1 : -1;
    ++i;
  }
  if (i + 1 != text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  int octave = text[i] - '0';
  midi = 12 * (octave + 1) + pc;
  return true;
}

bool parseStep(const std::string &token, Step &out) {
  out = Step{};
  if (token == ".") return true;
  if (token == "-") {
    out.kind = Step::Hold;
    return true;
  }
  out.kind = Step::Notes;
  for (std::string part : split(token, '+')) {
    int octave = 0;
    while (!part.empty() && std::strchr("',!?", part.back())) {
      char m = part.back();
      part.pop_back();
      if (m == '\'') ++octave;
      if (m == ',') --octave;
      if (m == '!') out.vel = 1.0f;
      if (m == '?') out.vel = 0.5f;
    }
    if (part == "*") {
      out.chordTones.push_back(-1);
      out.toneOctave.push_back(octave);
    } else if (!part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
      out.chordTones.push_back(std::stoi(part));
      out.toneOctave.push_back(octave);
    } else {
      int midi = 0;
      if (!parseNoteName(part, midi)) return false;
      out.pitches.push_back(midi + 12 * octave);
    }
  }
  return true;
}

bool parsePattern(const char *text, std::vector<Step> &out) {
  out.clear();
  std::string s(text);
  if (s.find(' ') == std::string::npos) {
    for (char c : s) {
      Step st;
      switch (c) {
        case '.': break;
        case 'X': st.kind = Step::Notes; st.vel = 1.0f; break;
        case 'x': st.kind = Step::Notes; st.vel = 0.8f; break;
        case 'o': st.kind = Step::Notes; st.vel = 0.5f; break;
        case 'q': st.kind = Step::Notes; st.vel = 0.3f; break;
        default: return false;
      }
      if (st.kind == Step::Notes) st.pitches.push_back(60);
      out.push_back(st);
    }
  } else {
    for (const auto &tok : split(s, ' ')) {
      Step st;
      if (!parseStep(tok, st)) return false;
      out.push_back(st);
    }
  }
  return !out.empty() && out.size() % 16 == 0;
}

int chordTone(const Chord &c, int index, int baseNote) {
  int n = static_cast<int>(c.intervals.size());
  int octave = index >= 0 ? index / n : -((-index + n - 1) / n);
  int tone = c.intervals[index - octave * n];
  int root = baseNote + (((c.root - baseNote) % 12) + 12) % 12;
  return root + tone + 12 * octave;
}

namespace {
std::vector<int> stepPitches(const Step &st, const Chord &c, int baseNote) {
  std::vector<int> out = st.pitches;
  for (size_t i = 0; i < st.chordTones.size(); ++i) {
    int shift = 12 * st.toneOctave[i];
    if (st.chordTones[i] < 0) {
      for (size_t k = 0; k < c.intervals.size(); ++k) out.push_back(chordTone(c, static_cast<int>(k), baseNote) + shift);
    } else {
      out.push_back(chordTone(c, st.chordTones[i], baseNote) + shift);
    }
  }
  return out;
}

int findTrack(const Score &score, const char *name) {
  for (size_t i = 0; i < score.tracks.size(); ++i) {
    if (std::strcmp(score.tracks[i].name, name) == 0) return static_cast<int>(i);
  }
  return -1;
}
}  // namespace

std::vector<SectionSpan> sectionSpans(const Score &score, const TempoMap &map, std::string &error) {
  std::vector<SectionSpan> spans;
  int cursor = 0;
  int lastRow = -1;
  for (const auto &sec : score.sections) {
    if (sec.row < 0 || sec.row >= map.rows()) {
      error = "section on a missing row";
      return {};
    }
    int rowStart = map.rowFirstBeat[sec.row];
    int rowEnd = map.rowFirstBeat[sec.row + 1];
    if (sec.row != lastRow) {
      if (cursor != rowStart) {
        error = "row " + std::to_string(sec.row) + " is not filled up to its end before the next row";
        return {};
      }
      lastRow = sec.row;
    }
    int beats = sec.beats > 0 ? sec.beats : rowEnd - cursor;
    if (beats <= 0 || cursor + beats > rowEnd) {
      error = "section overruns row " + std::to_string(sec.row);
      return {};
    }
    spans.push_back({cursor, beats});
    cursor += beats;
  }
  if (cursor != map.rowFirstBeat.back()) error = "the sections do not cover the whole track";
  return spans;
}

std::vector<NoteEvent> sequence(const Score &score, const TempoMap &map, std::string &error) {
  std::vector<NoteEvent> events;
  std::vector<SectionSpan> spans = sectionSpans(score, map, error);
  if (!error.empty()) return {};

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
    for (int p : pitches) events.push_back({t0, t1 - t0, track, static_cast<float>(p), vel, bright});
  };

  std::vector<std::vector<Chord>> sectionChords;
  for (size_t si = 0; si < score.sections.size(); ++si) {
    const SectionDef &sec = score.sections[si];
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
    const SectionSpan span = spans[si];
    auto brightAt = [&](double beatInSection) {
      return sec.brightFrom + (sec.brightTo - sec.brightFrom) * static_cast<float>(beatInSection / span.beats);
    };

    for (const auto &acc : sec.accents) {
      int track = findTrack(score, acc.track);
      Step st;
      if (track < 0 || !parseStep(acc.token, st)) {
        error = std::string("accent ") + acc.track + " " + acc.token + " cannot be read";
        return {};
      }
      double t0 = map.timeOfBeat(span.firstBeat);
      double t1 = map.timeOfBeat(span.firstBeat + acc.beats);
      emit(track, stepPitches(st, chords[0], static_cast<int>(score.tracks[track].baseNote)), t0, t1, acc.vel * st.vel,
           sec.brightFrom);
    }

    for (const auto &play : sec.plays) {
      int track = findTrack(score, play.track);
      auto pat = patterns.find(play.pattern);
      auto fill = play.fill ? patterns.find(play.fill) : patterns.end();
      if (track < 0 || pat == patterns.end() || (play.fill && fill == patterns.end())) {
        error = std::string("play ") + play.track + " " + play.pattern + " cannot be read";
        return {};
      }
      int base = static_cast<int>(score.tracks[track].baseNote);
      // Steps run on through the whole section; a held note may cross bar lines.
      const int totalSteps = span.beats * 4;
      const int lastBarStart = ((span.beats - 1) / 4) * 16;
      auto stepAt = [&](int gs) -> const Step & {
        int bar = gs / 16;
        if (play.fill && gs >= lastBarStart) return fill->second[gs - lastBarStart];
        const std::vector<Step> &steps = pat->second;
        int bars = static_cast<int>(steps.size() / 16);
        return steps[(bar % bars) * 16 + gs % 16];
      };
      for (int gs = 0; gs < totalSteps; ++gs) {
        const Step &st = stepAt(gs);
        if (st.kind != Step::Notes) continue;
        int len = 1;
        while (gs + len < totalSteps && stepAt(gs + len).kind == Step::Hold) ++len;
        const Chord &chord = chords[(gs / 16) % chords.size()];
        double b0 = span.firstBeat + gs / 4.0;
        double b1 = span.firstBeat + (gs + len) / 4.0;
        emit(track, stepPitches(st, chord, base), map.timeOfBeat(b0), map.timeOfBeat(b1), st.vel * play.level,
             brightAt(gs / 4.0));
      }
    }
  }

  for (const auto &hit : score.hits) {
    int track = findTrack(score, hit.track);
    Step st;
    if (track < 0 || !parseStep(hit.token, st)) {
      error = std::string("hit ") + hit.track + " " + hit.token + " cannot be read";
      return {};
    }
    double beat = map.beatAt(hit.time);
    size_t si = 0;
    while (si + 1 < spans.size() && spans[si + 1].firstBeat <= beat) ++si;
    const Chord &chord = sectionChords[si][0];
    emit(track, stepPitches(st, chord, static_cast<int>(score.tracks[track].baseNote)), hit.time, hit.time + hit.seconds,
         hit.vel * st.vel, score.sections[si].brightTo);
  }

  std::stable_sort(events.begin(), events.end(), [](const NoteEvent &a, const NoteEvent &b) { return a.time < b.time; });
  return events;
}

}  // namespace music
