// The piece, in D minor turning to D major for the finale, at a base tempo of 133.7 BPM.
//   Act 1, the kitchen at night: a dark pad, a clock ticking, a heartbeat; stabs on
//          the lamp flashes; beat and bass creep in and build to a snare roll.
//   Act 2, the phages: four-on-the-floor, rolling bass, an acid line and a hook.
//   Act 3, the DNA: half-time drums, a deep sub, wide pads and a bell melody in a
//          long reverb; it gathers speed towards the finale.
//   Act 4, credits, colony and greetings: D major, offbeat bass, arpeggios and an
//          anthem lead; the outro settles on a major ninth and fades out.
#include "score.h"

namespace music {

namespace {

// The rows of the picture timeline: each boundary is a beat, every act a downbeat.
const std::vector<double> kBoundaries = {0,       6.927,   13.761,  27.12,   34.115,  41.312,  48.252,  55.08,
                                         65.028,  68.489,  72.033,  72.5,    75.642,  79.099,  89.057,  96.164,
                                         110.039, 123.714, 137.284, 150.855, 205.95,  219.64,  274.673, 315.915};
constexpr double kBaseBpm = 133.7;
constexpr int kOutroBeats = 52;  // about 23 s under the closing logos
// The lamp's flashes: scene start plus each flash's opening time.
constexpr double kLampBlink = 27.12, kLampBlink2 = 34.115;

// Rows, by the scene they accompany.
enum Row {
  kStage1, kStage2, kRatView, kLampBlinkRow, kLampBlink2Row, kFisheye, kGreen1, kGreen2, kToMicroscope,
  kFromMicroscope, kPhage0, kPhage1, kPhage2, kLotsOfPhage, kLissajou, kTorusKnot, kPhageField,
  kDnaTwist, kRealDna, kOverTheDna, kCredits, kCellDivide, kGreetings, kOutro
};

TrackDef drum(const char *name, DrumKind kind, float tune, float decay, float tone, float gain, float pan,
              float reverb, float delay = 0.0f) {
  TrackDef t{name};
  t.isDrum = true;
  t.drum = {kind, tune, decay, tone};
  t.gain = gain;
  t.pan = pan;
  t.reverb = reverb;
  t.delay = delay;
  return t;
}

std::vector<TrackDef> tracks() {
  std::vector<TrackDef> t;
  TrackDef kick = drum("kick", DrumKind::Kick, 1.0f, 0.42f, 0.5f, 0.95f, 0.0f, 0.02f);
  kick.ducker = true;
  t.push_back(kick);
  t.push_back(drum("boom", DrumKind::Kick, 0.72f, 1.3f, 0.25f, 0.9f, 0.0f, 0.35f));
  t.push_back(drum("snare", DrumKind::Snare, 1.0f, 0.22f, 0.45f, 0.55f, 0.05f, 0.25f));
  t.push_back(drum("clap", DrumKind::Clap, 1.0f, 0.28f, 0.5f, 0.5f, -0.05f, 0.3f));
  t.push_back(drum("hat", DrumKind::Hat, 1.0f, 0.05f, 0.5f, 0.28f, 0.25f, 0.05f));
  t.push_back(drum("ohat", DrumKind::Hat, 1.0f, 0.3f, 0.6f, 0.22f, -0.2f, 0.1f));
  t.push_back(drum("tick", DrumKind::Hat, 1.7f, 0.018f, 1.0f, 0.25f, 0.35f, 0.3f, 0.3f));
  t.push_back(drum("shaker", DrumKind::Hat, 0.7f, 0.07f, 0.0f, 0.2f, -0.35f, 0.2f));
  t.push_back(drum("crash", DrumKind::Cymbal, 1.0f, 2.4f, 0.5f, 0.35f, 0.15f, 0.25f));

  TrackDef bass{"bass"};
  bass.patch.wave1 = Wave::Saw;
  bass.patch.wave2 = Wave::Square;
  bass.patch.mix2 = 0.5f;
  bass.patch.detune2 = -12.0f;
  bass.patch.cutoff = 180.0f;
  bass.patch.q = 1.1f;
  bass.patch.envAmount = 3.0f;
  bass.patch.filt = {0.002f, 0.18f, 0.15f, 0.1f};
  bass.patch.amp = {0.003f, 0.3f, 0.8f, 0.06f};
  bass.patch.keyTrack = 0.3f;
  bass.patch.brightRange = 2.0f;
  bass.patch.drive = 0.4f;
  bass.patch.gain = 0.6f;
  bass.voices = 3;
  bass.baseNote = 36;
  bass.duck = 0.5f;
  t.push_back(bass);

  TrackDef sub{"sub"};
  sub.patch.wave1 = Wave::Sine;
  sub.patch.cutoff = 2000.0f;
  sub.patch.keyTrack = 0.0f;
  sub.patch.brightRange = 0.0f;
  sub.patch.amp = {0.05f, 0.5f, 0.9f, 0.5f};
  sub.patch.gain = 0.5f;
  sub.voices = 3;
  sub.baseNote = 26;
  sub.duck = 0.3f;
  t.push_back(sub);

  TrackDef pad{"pad"};
  pad.patch.wave1 = Wave::Saw;
  pad.patch.unison = 5;
  pad.patch.spread = 0.22f;
  pad.patch.width = 0.9f;
  pad.patch.cutoff = 600.0f;
  pad.patch.q = 0.7f;
  pad.patch.brightRange = 2.5f;
  pad.patch.keyTrack = 0.3f;
  pad.patch.envAmount = 0.7f;
  pad.patch.filt = {1.0f, 2.0f, 0.6f, 1.5f};
  pad.patch.amp = {0.5f, 1.0f, 0.85f, 1.4f};
  pad.patch.gain = 0.16f;
  pad.voices = 16;
  pad.baseNote = 50;
  pad.chorus = true;
  pad.reverb = 0.45f;
  pad.delay = 0.05f;
  pad.duck = 0.35f;
  t.push_back(pad);

  TrackDef arp{"arp"};
  arp.patch.wave1 = Wave::Saw;
  arp.patch.wave2 = Wave::Pulse;
  arp.patch.mix2 = 0.6f;
  arp.patch.detune2 = 0.08f;
  arp.patch.pulseWidth = 0.3f;
  arp.patch.cutoff = 600.0f;
  arp.patch.q = 1.5f;
  arp.patch.envAmount = 2.5f;
  arp.patch.filt = {0.001f, 0.16f, 0.0f, 0.15f};
  arp.patch.amp = {0.002f, 0.35f, 0.0f, 0.2f};
  arp.patch.brightRange = 2.0f;
  arp.patch.gain = 0.22f;
  arp.voices = 8;
  arp.baseNote = 62;
  arp.delay = 0.3f;
  arp.reverb = 0.3f;
  arp.duck = 0.25f;
  t.push_back(arp);

  TrackDef acid{"acid"};
  acid.patch.wave1 = Wave::Saw;
  acid.patch.cutoff = 200.0f;
  acid.patch.q = 7.0f;
  acid.patch.envAmount = 3.5f;
  acid.patch.filt = {0.001f, 0.2f, 0.05f, 0.1f};
  acid.patch.amp = {0.002f, 0.2f, 0.7f, 0.05f};
  acid.patch.drive = 0.6f;
  acid.patch.brightRange = 2.5f;
  acid.patch.gain = 0.28f;
  acid.voices = 2;
  acid.baseNote = 38;
  acid.delay = 0.2f;
  acid.reverb = 0.1f;
  acid.pan = -0.1f;
  t.push_back(acid);

  TrackDef lead{"lead"};
  lead.patch.wave1 = Wave::Square;
  lead.patch.wave2 = Wave::Saw;
  lead.patch.mix2 = 0.7f;
  lead.patch.detune2 = 0.1f;
  lead.patch.unison = 2;
  lead.patch.spread = 0.08f;
  lead.patch.width = 0.4f;
  lead.patch.cutoff = 1800.0f;
  lead.patch.q = 0.9f;
  lead.patch.envAmount = 1.0f;
  lead.patch.filt = {0.01f, 0.4f, 0.5f, 0.3f};
  lead.patch.amp = {0.01f, 0.3f, 0.8f, 0.25f};
  lead.patch.vibratoDepth = 0.15f;
  lead.patch.vibratoRate = 5.5f;
  lead.patch.brightRange = 1.0f;
  lead.patch.gain = 0.2f;
  lead.voices = 4;
  lead.baseNote = 72;
  lead.chorus = true;
  lead.delay = 0.3f;
  lead.reverb = 0.3f;
  t.push_back(lead);

  TrackDef bell{"bell"};
  bell.patch.wave1 = Wave::Triangle;
  bell.patch.wave2 = Wave::Sine;
  bell.patch.mix2 = 0.35f;
  bell.patch.detune2 = 24.0f;
  bell.patch.cutoff = 5000.0f;
  bell.patch.brightRange = 0.0f;
  bell.patch.amp = {0.002f, 1.6f, 0.0f, 1.2f};
  bell.patch.gain = 0.28f;
  bell.voices = 6;
  bell.baseNote = 72;
  bell.delay = 0.4f;
  bell.reverb = 0.5f;
  bell.pan = 0.15f;
  t.push_back(bell);

  TrackDef stab{"stab"};
  stab.patch.wave1 = Wave::Saw;
  stab.patch.unison = 3;
  stab.patch.spread = 0.15f;
  stab.patch.width = 0.8f;
  stab.patch.cutoff = 1400.0f;
  stab.patch.q = 1.0f;
  stab.patch.envAmount = 2.0f;
  stab.patch.filt = {0.001f, 0.25f, 0.1f, 0.3f};
  stab.patch.amp = {0.001f, 0.5f, 0.0f, 0.4f};
  stab.patch.gain = 0.25f;
  stab.voices = 12;
  stab.baseNote = 60;
  stab.reverb = 0.5f;
  stab.delay = 0.2f;
  stab.duck = 0.3f;
  t.push_back(stab);

  TrackDef riser{"riser"};
  riser.patch.osc1 = 0.0f;
  riser.patch.noise = 1.0f;
  riser.patch.mode = FilterMode::Band;
  riser.patch.cutoff = 300.0f;
  riser.patch.q = 2.0f;
  riser.patch.keyTrack = 0.0f;
  riser.patch.brightRange = 0.0f;
  riser.patch.envAmount = 5.0f;
  riser.patch.filt = {3.2f, 0.1f, 1.0f, 0.3f};
  riser.patch.amp = {2.5f, 0.1f, 1.0f, 0.3f};
  riser.patch.gain = 0.22f;
  riser.voices = 2;
  riser.reverb = 0.5f;
  t.push_back(riser);
  return t;
}

std::vector<PatternDef> patterns() {
  return {
      // Drums.
      {"kick4", "x...x...x...x..."},
      {"kickDrive", "x...x...x...x.o."},
      {"kickHalf", "x.........o....."},
      {"heart", "x..o............"},
      {"clap24", "....x.......x..."},
      {"snare4", "............x..."},
      {"snareHalf", "........x......."},
      {"snareFill", "x.x.x.x.xxxxXXXX"},
      // The roll stops an eighth short of the downbeat: the gap makes the drop land.
      {"snareRoll", "o...o...o.o.o.o.x.x.x.x.xxxxXX.."},
      {"hat16", "xoxoxoxoxoxoxoxo"},
      {"hatOff", "..x...x...x...x."},
      {"tick", "x...o...o...o..."},
      {"tick8", "x.o.x.o.x.o.x.o."},
      {"shaker8", "o.q.o.q.o.q.o.qo"},
      // Chords and bass.
      {"padBar", "* - - - - - - - - - - - - - - -"},
      {"padStab", ". . * . . . * . . . * . . * . ."},
      {"subLong", "0 - - - - - - - - - - - - - - -"},
      {"bassPulse8", "0 . 0 . 0 . 0 . 0 . 0 . 0 . 0 ."},
      {"bassRoll", ". 0 0 0 . 0 0 0 . 0 0 0 . 0 3 0"},
      {"bassOff", ". . 0 . . . 0 . . . 0 . . . 3 ."},
      {"bassHalf", "0 - - - - - - - - - 0 - 2, - - -"},
      // Arpeggios and lines over the chord.
      {"arpSlow", "0 . . 2 . . 4 . . 2 . . 3 . . ."},
      {"arp16", "0 1 2 3 4 3 2 1 0 1 2 3 4 5 4 3"},
      {"arpUp", "0 2 1 3 2 4 3 5 4 6 5 3 4 2 3 1"},
      {"acid", "0 . 3! 0 . 2 0 - 4! . 0 3 . 1! 0 ."},
      {"bell1", "4 - - - - - - - . . . . . . . . 3 - - - - - - - 2 - - - . . . ."},
      // Melodies.
      {"leadA",
       "D5 - - A4 - - D5 - F5 - E5 - D5 - C5 - "
       "E5 - - C5 - - E5 - G5 - F5 - E5 - C5 - "
       "D5 - - Bb4 - - D5 - F5 - E5 - D5 - A4 - "
       "C#5 - - A4 - - C#5 - E5 - - - A5 - - -"},
      {"bellC",
       "D5 - - - - - A5 - - - - - G5 - - - "
       "F5 - - - - - - - D5 - - - - - - - "
       "F5 - - - - - D5 - - - - - C5 - - - "
       "A4 - - - - - - - . . . . . . . . "
       "C5 - - - - - E5 - - - - - A5 - - - "
       "G5 - - - - - - - F5 - - - E5 - - - "
       "E5 - - - - - D5 - - - - - C#5 - - - "
       "A4 - - - - - - - - - - - . . . ."},
      {"leadB",
       "F#5 - - - E5 - D5 - - - E5 - F#5 - A5 - "
       "A5 - - - - - E5 - - - C#5 - E5 - - - "
       "D5 - - - C#5 - B4 - - - C#5 - D5 - F#5 - "
       "G5 - - - F#5 - - - E5 - - - D5 - - - "
       "F#5 - - - E5 - D5 - - - E5 - F#5 - A5 - "
       "B5 - - - A5 - - - E5 - - - C#5 - - - "
       "D5 - - - F#5 - - - B5 - - - A5 - - - "
       "G5 - - - - - - - F#5 - - - E5 - - -"},
  };
}

std::vector<SectionDef> sections() {
  // row, beats (0 = to the end of the row), chords, brightness from/to, space, plays, accents
  return {
      // Act 1: the kitchen at night.
      {kStage1, 0, "Dm Dm Bbmaj7 A7sus4", 0.05f, 0.2f, 1.2f,
       {{"pad", "padBar", 0.8f}, {"sub", "subLong", 0.7f}, {"tick", "tick", 0.6f}},
       {{"boom", "C4", 1.0f}}},
      {kStage2, 0, "Dm Dm Bbmaj7 A7", 0.15f, 0.25f, 1.2f,
       {{"pad", "padBar", 0.8f}, {"sub", "subLong", 0.7f}, {"tick", "tick", 0.6f}, {"boom", "heart", 0.5f},
        {"bell", "bell1", 0.6f}},
       {{"boom", "C4", 1.0f}}},
      {kRatView, 0, "Dm Dm Gm7 Gm7 Bbmaj7 Bbmaj7 A7sus4 A7", 0.1f, 0.4f, 1.2f,
       {{"pad", "padBar", 0.8f}, {"sub", "subLong", 0.7f}, {"tick", "tick8", 0.6f}, {"boom", "heart", 0.55f},
        {"arp", "arpSlow", 0.6f}, {"bass", "bassPulse8", 0.5f}},
       {{"boom", "C4", 1.0f}, {"crash", "C4", 0.3f}}},
      {kLampBlinkRow, 0, "Dm Ebmaj7 Dm Ebmaj7", 0.2f, 0.3f, 1.3f,
       {{"pad", "padBar", 0.7f}, {"sub", "subLong", 0.8f}, {"tick", "tick", 0.5f}},
       {{"boom", "C4", 1.0f}, {"crash", "C4", 0.4f}}},
      {kLampBlink2Row, 0, "Gm7 Gm7 A7sus4 A7", 0.2f, 0.4f, 1.3f,
       {{"pad", "padBar", 0.75f}, {"sub", "subLong", 0.8f}, {"tick", "tick8", 0.55f}, {"bass", "bassPulse8", 0.55f}},
       {{"boom", "C4", 1.0f}}},
      {kFisheye, 0, "Dm Bbmaj7 Gm7 A7", 0.3f, 0.5f, 1.1f,
       {{"pad", "padBar", 0.8f}, {"kick", "kick4", 0.55f}, {"bass", "bassPulse8", 0.7f}, {"arp", "arpSlow", 0.7f},
        {"tick", "tick8", 0.5f}, {"sub", "subLong", 0.5f}},
       {{"crash", "C4", 0.5f}}},
      {kGreen1, 0, "Dm Bbmaj7 Gm7 A7", 0.35f, 0.5f, 1.0f,
       {{"pad", "padBar", 0.8f}, {"kick", "kick4", 0.7f}, {"clap", "clap24", 0.5f}, {"hat", "hat16", 0.4f},
        {"bass", "bassPulse8", 0.75f}, {"arp", "arp16", 0.5f}},
       {{"crash", "C4", 0.6f}}},
      {kGreen2, 0, "Dm Dm Bbmaj7 Bbmaj7 Gm7 A7", 0.4f, 0.7f, 1.0f,
       {{"pad", "padBar", 0.8f}, {"kick", "kick4", 0.8f}, {"clap", "clap24", 0.7f}, {"hat", "hat16", 0.6f},
        {"ohat", "hatOff", 0.5f}, {"bass", "bassPulse8", 0.8f}, {"arp", "arp16", 0.7f},
        {"snare", "snare4", 0.0f, "snareFill"}},
       {{"crash", "C4", 0.7f}}},
      {kToMicroscope, 0, "A7sus4 A7", 0.3f, 0.6f, 1.2f,
       {{"snare", "snareRoll", 0.8f}, {"pad", "padBar", 0.6f}, {"sub", "subLong", 0.7f}},
       {{"riser", "A4", 1.0f, 7.0f}, {"boom", "C4", 0.7f}}},

      // Act 2: the phages.
      {kFromMicroscope, 0, "Dm C", 0.3f, 0.5f, 1.0f,
       {{"kick", "kick4", 1.0f}, {"clap", "clap24", 0.8f}, {"hat", "hat16", 0.7f}, {"ohat", "hatOff", 0.6f},
        {"bass", "bassRoll", 0.9f}, {"acid", "acid", 0.8f}, {"pad", "padBar", 0.5f}},
       {{"crash", "C4", 1.0f}, {"boom", "C4", 0.6f}}},
      {kPhage0, 0, "Bb", 0.5f, 0.5f, 1.0f,
       {{"kick", "kick4", 1.0f}, {"snare", "snareFill", 0.8f}, {"bass", "bassRoll", 0.9f}},
       {{"crash", "C4", 0.9f}, {"stab", "*", 0.8f, 1.0f}}},
      {kPhage1, 0, "Dm C", 0.4f, 0.55f, 1.0f,
       {{"kick", "kick4", 1.0f}, {"clap", "clap24", 0.8f}, {"hat", "hat16", 0.7f}, {"ohat", "hatOff", 0.6f},
        {"bass", "bassRoll", 0.9f}, {"acid", "acid", 0.9f}, {"stab", "padStab", 0.7f}},
       {{"crash", "C4", 0.6f}}},
      {kPhage2, 0, "Bb A", 0.5f, 0.65f, 1.0f,
       {{"kick", "kick4", 1.0f}, {"clap", "clap24", 0.8f}, {"hat", "hat16", 0.7f}, {"ohat", "hatOff", 0.6f},
        {"bass", "bassRoll", 0.9f}, {"acid", "acid", 0.9f}, {"arp", "arp16", 0.6f},
        {"snare", "snare4", 0.0f, "snareFill"}},
       {{"crash", "C4", 0.6f}}},
      {kLotsOfPhage, 0, "Dm C Bb A", 0.4f, 0.8f, 1.0f,
       {{"kick", "kickDrive", 1.0f}, {"clap", "clap24", 0.8f}, {"hat", "hat16", 0.75f}, {"ohat", "hatOff", 0.6f},
        {"bass", "bassRoll", 0.9f}, {"acid", "acid", 1.0f}, {"pad", "padBar", 0.6f}, {"arp", "arp16", 0.6f},
        {"lead", "leadA", 0.8f}, {"snare", "snare4", 0.0f, "snareFill"}},
       {{"crash", "C4", 1.0f}}},
      {kLissajou, 0, "Bb C Dm Dm", 0.2f, 1.0f, 1.2f,
       {{"kick", "kick4", 0.8f}, {"hat", "hat16", 0.5f}, {"clap", "clap24", 0.6f}, {"acid", "acid", 1.0f},
        {"pad", "padBar", 0.8f}, {"arp", "arp16", 0.5f}, {"snare", "snare4", 0.0f, "snareFill"}},
       {{"crash", "C4", 0.8f}, {"stab", "*", 0.8f, 1.0f}}},
      {kTorusKnot, 0, "Dm C Bb A", 0.5f, 0.8f, 1.0f,
       {{"kick", "kickDrive", 1.0f}, {"clap", "clap24", 0.8f}, {"hat", "hat16", 0.75f}, {"ohat", "hatOff", 0.6f},
        {"bass", "bassRoll", 0.9f}, {"acid", "acid", 0.8f}, {"pad", "padBar", 0.6f}, {"lead", "leadA", 0.9f},
        {"stab", "padStab", 0.5f}, {"snare", "snare4", 0.0f, "snareFill"}},
       {{"crash", "C4", 1.0f}}},
      {kPhageField, 0, "Dm C Bb A", 0.7f, 1.0f, 1.0f,
       {{"kick", "kickDrive", 1.0f}, {"clap", "clap24", 0.85f}, {"hat", "hat16", 0.8f}, {"ohat", "hatOff", 0.7f},
        {"bass", "bassRoll", 0.9f}, {"acid", "acid", 1.0f}, {"pad", "padBar", 0.7f}, {"arp", "arp16", 0.7f},
        {"lead", "leadA", 1.0f}, {"stab", "padStab", 0.6f}, {"snare", "snare4", 0.0f, "snareFill"}},
       {{"crash", "C4", 1.0f}}},

      // Act 3: the DNA.
      {kDnaTwist, 0, "Gm9 Gm9 Bbmaj7 Bbmaj7 Fmaj7 Fmaj7 A7sus4 A7", 0.1f, 0.3f, 1.6f,
       {{"pad", "padBar", 1.0f}, {"sub", "subLong", 1.0f}, {"bell", "bellC", 0.7f}, {"shaker", "shaker8", 0.3f}},
       {{"boom", "C4", 1.0f}, {"crash", "C4", 0.6f}}},
      {kRealDna, 0, "Gm9 Gm9 Bbmaj7 Bbmaj7 Fmaj7 Fmaj7 A7sus4 A7", 0.2f, 0.4f, 1.5f,
       {{"kick", "kickHalf", 0.9f}, {"snare", "snareHalf", 0.8f}, {"shaker", "shaker8", 0.5f}, {"sub", "subLong", 1.0f},
        {"pad", "padBar", 0.9f}, {"bell", "bellC", 0.7f}, {"bass", "bassHalf", 0.4f}},
       {{"crash", "C4", 0.7f}, {"boom", "C4", 0.6f}}},
      {kOverTheDna, 56, "Gm9 Gm9 Bbmaj7 Bbmaj7 Fmaj7 Fmaj7 A7sus4 A7", 0.3f, 0.5f, 1.4f,
       {{"kick", "kickHalf", 0.9f}, {"snare", "snareHalf", 0.8f}, {"shaker", "shaker8", 0.5f}, {"sub", "subLong", 1.0f},
        {"pad", "padBar", 0.9f}, {"bell", "bellC", 0.6f}, {"arp", "arpSlow", 0.6f}, {"bass", "bassHalf", 0.5f}},
       {{"crash", "C4", 0.7f}}},
      {kOverTheDna, 59, "Gm9 Bbmaj7 Fmaj7 A7sus4", 0.5f, 0.9f, 1.2f,
       {{"kick", "kick4", 0.7f}, {"clap", "clap24", 0.6f}, {"hat", "hat16", 0.4f}, {"sub", "subLong", 0.8f},
        {"pad", "padBar", 0.8f}, {"arp", "arp16", 0.7f}, {"bass", "bassPulse8", 0.6f}},
       {{"crash", "C4", 0.8f}}},
      {kOverTheDna, 0, "A7sus4 A7", 0.5f, 0.8f, 1.2f,
       {{"snare", "snareRoll", 0.85f}, {"pad", "padBar", 0.7f}, {"sub", "subLong", 0.8f}},
       {{"riser", "A4", 1.0f, 7.0f}}},

      // Act 4: credits, colony, greetings.
      {kCredits, 0, "D A Bm G", 0.5f, 0.8f, 1.0f,
       {{"kick", "kick4", 1.0f}, {"clap", "clap24", 0.8f}, {"hat", "hat16", 0.5f}, {"ohat", "hatOff", 0.6f},
        {"bass", "bassOff", 0.9f}, {"pad", "padBar", 0.8f}, {"arp", "arpUp", 0.7f},
        {"snare", "snare4", 0.0f, "snareFill"}},
       {{"crash", "C4", 1.0f}, {"boom", "C4", 0.6f}}},
      {kCellDivide, 64, "D A Bm G", 0.6f, 0.85f, 1.0f,
       {{"kick", "kick4", 1.0f}, {"clap", "clap24", 0.8f}, {"hat", "hat16", 0.6f}, {"ohat", "hatOff", 0.6f},
        {"bass", "bassOff", 0.9f}, {"pad", "padBar", 0.8f}, {"arp", "arpUp", 0.6f}, {"lead", "leadB", 0.9f}},
       {{"crash", "C4", 1.0f}}},
      {kCellDivide, 28, "Bm G D A", 0.4f, 0.8f, 1.3f,
       {{"pad", "padBar", 1.0f}, {"arp", "arpUp", 0.6f}, {"lead", "leadB", 0.7f}, {"sub", "subLong", 0.8f},
        {"shaker", "shaker8", 0.5f}, {"snare", "snare4", 0.0f, "snareFill"}},
       {{"crash", "C4", 0.5f}}},
      {kCellDivide, 0, "D A Bm G", 0.7f, 0.9f, 1.0f,
       {{"kick", "kick4", 1.0f}, {"clap", "clap24", 0.8f}, {"hat", "hat16", 0.6f}, {"ohat", "hatOff", 0.6f},
        {"bass", "bassOff", 0.9f}, {"pad", "padBar", 0.8f}, {"arp", "arpUp", 0.7f}, {"lead", "leadB", 1.0f},
        {"stab", "padStab", 0.5f}, {"snare", "snare4", 0.0f, "snareFill"}},
       {{"crash", "C4", 1.0f}}},
      {kGreetings, 60, "D A Bm G", 0.8f, 1.0f, 1.0f,
       {{"kick", "kick4", 1.0f}, {"clap", "clap24", 0.85f}, {"hat", "hat16", 0.65f}, {"ohat", "hatOff", 0.65f},
        {"bass", "bassOff", 0.9f}, {"pad", "padBar", 0.8f}, {"arp", "arpUp", 0.7f}, {"lead", "leadB", 1.0f},
        {"bell", "leadB", 0.4f}, {"stab", "padStab", 0.5f}},
       {{"crash", "C4", 1.0f}}},
      {kGreetings, 0, "D A Bm G", 0.8f, 0.5f, 1.1f,
       {{"kick", "kick4", 0.8f}, {"hat", "hat16", 0.45f}, {"bass", "bassOff", 0.8f}, {"pad", "padBar", 0.8f},
        {"arp", "arpUp", 0.6f}, {"snare", "snare4", 0.0f, "snareFill"}},
       {{"crash", "C4", 0.7f}}},
      {kOutro, 0, "Dmaj9 Dmaj9 Gmaj7 Gmaj7", 0.4f, 0.1f, 1.6f,
       {{"pad", "padBar", 1.0f}, {"bell", "arpSlow", 0.6f}, {"sub", "subLong", 0.8f}},
       {{"crash", "C4", 0.8f}, {"boom", "C4", 0.8f}}},
  };
}

std::vector<HitDef> hits() {
  std::vector<HitDef> h;
  // Each flash: a dissonant stab, a low boom and a burst of noise, on the flash itself.
  const double flashes1[] = {0.56, 1.65, 2.49, 3.19};
  const double flashes2[] = {0.355, 1.425, 2.295, 3.135};
  const char *clusters[] = {"D4+Ab4+Eb5", "C#4+G4+D5"};
  int i = 0;
  for (double f : flashes1) {
    h.push_back({kLampBlink + f, "stab", clusters[i++ % 2], 0.9f, 0.3});
    h.push_back({kLampBlink + f, "boom", "C4", 0.7f, 0.3});
    h.push_back({kLampBlink + f, "clap", "C4", 0.6f, 0.3});
  }
  for (double f : flashes2) {
    h.push_back({kLampBlink2 + f, "stab", clusters[i++ % 2], 1.0f, 0.3});
    h.push_back({kLampBlink2 + f, "boom", "C4", 0.8f, 0.3});
    h.push_back({kLampBlink2 + f, "clap", "C4", 0.7f, 0.3});
  }
  return h;
}

}  // namespace

const Score &theScore() {
  static const Score score = [] {
    Score s;
    s.baseBpm = kBaseBpm;
    s.boundaries = kBoundaries;
    s.outroBeats = kOutroBeats;
    s.length = kBoundaries.back() + kOutroBeats * 60.0 / kBaseBpm;
    s.fadeStart = kBoundaries.back() + 3.0;
    s.fadeEnd = s.length - 0.5;
    s.tracks = tracks();
    s.patterns = patterns();
    s.sections = sections();
    s.hits = hits();
    return s;
  }();
  return score;
}

}  // namespace music
