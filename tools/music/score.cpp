// The piece, in D minor turning to D major for the finale. One steady tempo per
// act, each chosen so the act holds whole bars; the cuts inside an act fall where
// the pictures put them, off the grid, and are struck there.
//   Act 1, the kitchen at night (126 BPM): a dark pad, a clock, a heartbeat; an FM
//          bell hints at the theme's first phrase; stabs on the lamp flashes; beat
//          and bass creep in and a snare roll ends on the drop.
//   Act 2, the phages (134.7 BPM): four-on-the-floor, rolling bass, a gliding acid
//          line; the lead carries the theme; a breakdown at the lissajous figure, a
//          build, and the act's peak in the phage field.
//   Act 3, the DNA (134.2 BPM): a breath: wide pads and FM bells playing the theme
//          inverted and slowed; a half-time beat with the second DNA picture, a
//          straight beat and the acid back over the strands, a roll into the finale.
//   Act 4, credits, colony, greetings (133.1 BPM): D major, offbeat bass and the
//          theme as an anthem; a breakdown in the colony, a build, the climax with
//          the greetings, one final chord on the closing scene that rings out over
//          a quiet bed of pads and bells.
#include "score.h"

#include <string>

#include "quillox_timeline.h"

namespace music {

namespace {

// Acts of the picture timeline, in bars of their own tempo.
constexpr double kAct1 = sceneStart(Scene::kitchen_stage1), kAct2 = sceneStart(Scene::came_from_microscope),
                 kAct3 = sceneStart(Scene::dnatwist), kAct4 = sceneStart(Scene::credits), kEnd = kEndeStart;
const std::vector<TempoSpan> kActs = {{kAct1, kAct2, 36}, {kAct2, kAct3, 31}, {kAct3, kAct4, 46}, {kAct4, kEnd, 61}};
// Scene changes inside the acts.
constexpr double kStage2 = sceneStart(Scene::kitchen_stage2), kRatView = sceneStart(Scene::kitchen_ratview),
                 kLampBlink = sceneStart(Scene::kitchen_lampblink), kLampBlink2 = sceneStart(Scene::kitchen_lampblink2),
                 kFisheye = sceneStart(Scene::kitchen_fisheye), kGreen1 = sceneStart(Scene::kitchen_in_green1),
                 kGreen2 = sceneStart(Scene::kitchen_in_green2), kToMicroscope = sceneStart(Scene::go_to_microscope),
                 kPhage0 = sceneStart(Scene::flying_phage_0), kPhage1 = sceneStart(Scene::flying_phage_1),
                 kPhage2 = sceneStart(Scene::flying_phage_2), kLotsOfPhage = sceneStart(Scene::lots_of_phage),
                 kLissajou = sceneStart(Scene::lissajou_phage), kTorusKnot = sceneStart(Scene::torusknot_phage),
                 kPhageField = sceneStart(Scene::phagefield), kRealDna = sceneStart(Scene::realdna),
                 kOverTheDna = sceneStart(Scene::overthedna), kCellDivide = sceneStart(Scene::celldivide),
                 kGreetings = sceneStart(Scene::greetings);
// The bed under the closing scene sounds to here, then rings out by itself.
constexpr double kBedEnd = 361.0, kLength = 367.0;

// Start of bar `bar` (0-based, may be fractional) of an act.
double bar(int act, double bar)
{
    const TempoSpan &s = kActs[static_cast<size_t>(act)];
    return s.start + (s.end - s.start) * bar / s.bars;
}

TrackDef drum(const char *name, DrumKind kind, float tune, float decay, float tone, float gain, float pan, float reverb,
              float delay = 0.0f, float width = 0.0f)
{
    TrackDef t{name};
    t.isDrum = true;
    t.drum = {kind, tune, decay, tone, width};
    t.gain = gain;
    t.pan = pan;
    t.reverb = reverb;
    t.delay = delay;
    return t;
}

std::vector<TrackDef> tracks()
{
    std::vector<TrackDef> t;
    TrackDef kick = drum("kick", DrumKind::Kick, 0.97f, 0.38f, 0.6f, 0.9f, 0.0f, 0.02f);
    kick.ducker = true;
    t.push_back(kick);
    t.push_back(drum("boom", DrumKind::Kick, 0.85f, 0.7f, 0.35f, 0.75f, 0.0f, 0.35f));
    t.push_back(drum("snare", DrumKind::Snare, 1.0f, 0.22f, 0.4f, 0.7f, 0.05f, 0.25f, 0.0f, 0.5f));
    t.push_back(drum("tom", DrumKind::Snare, 0.62f, 0.25f, 0.85f, 0.7f, -0.2f, 0.25f, 0.0f, 0.3f));
    t.push_back(drum("clap", DrumKind::Clap, 1.0f, 0.28f, 0.5f, 0.85f, -0.05f, 0.3f, 0.0f, 0.6f));
    t.push_back(drum("hat", DrumKind::Hat, 1.0f, 0.05f, 0.5f, 0.7f, 0.2f, 0.05f, 0.0f, 0.8f));
    t.push_back(drum("ohat", DrumKind::Hat, 1.0f, 0.3f, 0.6f, 0.5f, -0.2f, 0.1f, 0.0f, 0.9f));
    t.push_back(drum("tick", DrumKind::Hat, 1.7f, 0.018f, 1.0f, 0.3f, 0.35f, 0.3f, 0.3f, 0.3f));
    t.push_back(drum("shaker", DrumKind::Hat, 0.7f, 0.07f, 0.0f, 0.32f, -0.35f, 0.2f, 0.0f, 0.9f));
    t.push_back(drum("crash", DrumKind::Cymbal, 1.0f, 2.4f, 0.5f, 0.6f, 0.1f, 0.25f, 0.0f, 1.0f));

    TrackDef bass{"bass"};
    bass.patch.wave1 = Wave::Saw;
    bass.patch.wave2 = Wave::Square;
    bass.patch.mix2 = 0.35f;
    bass.patch.cutoff = 220.0f;
    bass.patch.q = 1.1f;
    bass.patch.envAmount = 3.0f;
    bass.patch.filt = {0.002f, 0.18f, 0.15f, 0.1f};
    bass.patch.amp = {0.003f, 0.3f, 0.8f, 0.06f};
    bass.patch.keyTrack = 0.3f;
    bass.patch.brightRange = 2.0f;
    bass.patch.drive = 0.4f;
    bass.patch.gain = 0.55f;
    bass.voices = 3;
    bass.baseNote = 36;
    bass.duck = 0.5f;
    t.push_back(bass);

    // The sub starts at A1: most of its notes lie over the 60 Hz line, where they do not bury the rest.
    TrackDef sub{"sub"};
    sub.patch.wave1 = Wave::Sine;
    sub.patch.cutoff = 2000.0f;
    sub.patch.keyTrack = 0.0f;
    sub.patch.brightRange = 0.0f;
    sub.patch.amp = {0.05f, 0.5f, 0.9f, 0.5f};
    sub.patch.gain = 0.3f;
    sub.voices = 3;
    sub.baseNote = 33;
    sub.duck = 0.4f;
    t.push_back(sub);

    TrackDef pad{"pad"};  // a seven-voice drifting supersaw
    pad.patch.wave1 = Wave::Saw;
    pad.patch.unison = 7;
    pad.patch.spread = 0.24f;
    pad.patch.drift = 7.0f;
    pad.patch.width = 0.95f;
    pad.patch.cutoff = 600.0f;
    pad.patch.q = 0.7f;
    pad.patch.brightRange = 2.5f;
    pad.patch.keyTrack = 0.3f;
    pad.patch.envAmount = 0.7f;
    pad.patch.filt = {1.0f, 2.0f, 0.6f, 1.5f};
    pad.patch.amp = {0.5f, 1.0f, 0.85f, 1.4f};
    pad.patch.gain = 0.15f;
    pad.voices = 12;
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
    arp.voices = 6;
    arp.baseNote = 62;
    arp.delay = 0.3f;
    arp.reverb = 0.3f;
    arp.duck = 0.25f;
    arp.pan = 0.15f;
    t.push_back(arp);

    TrackDef acid{"acid"};  // one voice, so each note slides from the one before
    acid.patch.wave1 = Wave::Saw;
    acid.patch.cutoff = 200.0f;
    acid.patch.q = 7.0f;
    acid.patch.envAmount = 3.5f;
    acid.patch.filt = {0.001f, 0.2f, 0.05f, 0.1f};
    acid.patch.amp = {0.002f, 0.2f, 0.7f, 0.05f};
    acid.patch.drive = 0.6f;
    acid.patch.brightRange = 2.5f;
    acid.patch.glide = 0.07f;
    acid.patch.pitchEnv = 0.35f;
    acid.patch.pitchDecay = 0.03f;
    acid.patch.gain = 0.3f;
    acid.voices = 1;
    acid.baseNote = 38;
    acid.delay = 0.2f;
    acid.reverb = 0.1f;
    acid.pan = -0.15f;
    acid.duck = 0.3f;
    t.push_back(acid);

    TrackDef lead{"lead"};
    lead.patch.wave1 = Wave::Saw;
    lead.patch.wave2 = Wave::Square;
    lead.patch.mix2 = 0.5f;
    lead.patch.detune2 = 0.1f;
    lead.patch.unison = 3;
    lead.patch.spread = 0.1f;
    lead.patch.drift = 3.0f;
    lead.patch.width = 0.5f;
    lead.patch.cutoff = 1900.0f;
    lead.patch.q = 0.9f;
    lead.patch.envAmount = 1.0f;
    lead.patch.filt = {0.01f, 0.4f, 0.5f, 0.3f};
    lead.patch.amp = {0.01f, 0.3f, 0.8f, 0.25f};
    lead.patch.vibratoDepth = 0.15f;
    lead.patch.vibratoRate = 5.5f;
    lead.patch.glide = 0.05f;
    lead.patch.pitchEnv = -0.6f;  // each note scoops up into pitch
    lead.patch.pitchDecay = 0.08f;
    lead.patch.brightRange = 1.0f;
    lead.patch.gain = 0.28f;
    lead.voices = 3;
    lead.baseNote = 72;
    lead.chorus = true;
    lead.delay = 0.3f;
    lead.reverb = 0.3f;
    lead.duck = 0.15f;
    t.push_back(lead);

    TrackDef bell{"bell"};  // two-operator FM: a bright strike that mellows
    bell.patch.osc1 = 1.0f;
    bell.patch.fmRatio = 3.5f;
    bell.patch.fmIndex = 3.2f;
    bell.patch.fmSustain = 0.12f;
    bell.patch.fmDecay = 1.1f;
    bell.patch.cutoff = 9000.0f;
    bell.patch.keyTrack = 0.0f;
    bell.patch.brightRange = 0.0f;
    bell.patch.amp = {0.002f, 2.4f, 0.0f, 1.6f};
    bell.patch.gain = 0.36f;
    bell.voices = 8;
    bell.baseNote = 72;
    bell.delay = 0.35f;
    bell.reverb = 0.5f;
    bell.pan = 0.2f;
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

    // The chord struck on the big cuts and at the end: a bright supersaw that rings.
    TrackDef hit{"hit"};
    hit.patch.wave1 = Wave::Saw;
    hit.patch.unison = 7;
    hit.patch.spread = 0.2f;
    hit.patch.drift = 5.0f;
    hit.patch.width = 1.0f;
    hit.patch.cutoff = 900.0f;
    hit.patch.q = 0.8f;
    hit.patch.envAmount = 3.0f;
    hit.patch.filt = {0.002f, 1.2f, 0.2f, 2.0f};
    hit.patch.amp = {0.002f, 3.0f, 0.3f, 2.5f};
    hit.patch.keyTrack = 0.2f;
    hit.patch.brightRange = 1.0f;
    hit.patch.gain = 0.22f;
    hit.voices = 16;
    hit.baseNote = 50;
    hit.reverb = 0.6f;
    hit.delay = 0.1f;
    t.push_back(hit);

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
    riser.patch.gain = 0.3f;
    riser.voices = 2;
    riser.reverb = 0.5f;
    t.push_back(riser);

    // The bed under the closing scene: soft triangles, slow to open and to close.
    TrackDef air{"air"};
    air.patch.wave1 = Wave::Triangle;
    air.patch.wave2 = Wave::Saw;
    air.patch.mix2 = 0.25f;
    air.patch.unison = 5;
    air.patch.spread = 0.12f;
    air.patch.drift = 6.0f;
    air.patch.width = 1.0f;
    air.patch.cutoff = 700.0f;
    air.patch.q = 0.6f;
    air.patch.keyTrack = 0.2f;
    air.patch.brightRange = 1.0f;
    air.patch.amp = {3.0f, 2.0f, 0.9f, 4.0f};
    air.patch.gain = 0.16f;
    air.voices = 10;
    air.baseNote = 50;
    air.chorus = true;
    air.reverb = 0.7f;
    t.push_back(air);
    return t;
}

std::vector<PatternDef> patterns()
{
    return {
        // Drums.
        {"kick4", "x...x...x...x..."},
        {"kickDrive", "x...x...x...x.o."},
        {"kickTurn", "x...x...x.....x."},
        {"kickHalf", "x.........o....."},
        {"kickHalfTurn", "x.........o...o."},
        {"heart", "x..o............"},
        {"clap24", "....x.......x..."},
        {"clapTurn", "....x.......x.xo"},
        {"snareHalf", "........x......."},
        {"snareHalfTurn", "........x.....oo"},
        {"hat16", "xoxoxoxoxoxoxoxo"},
        {"hatTurn", "xoxoxoxoxoxoxxxx"},
        {"hat8", "x.o.x.o.x.o.x.o."},
        {"hatOff", "..x...x...x...x."},
        {"hatOffTurn", "..x...x...x.x.x."},
        {"tick", "x...o...o...o..."},
        {"tick8", "x.o.x.o.x.o.x.o."},
        {"shaker8", "o.q.o.q.o.q.o.qo"},
        {"shakerTurn", "o.q.o.q.oqoqoqoq"},
        // Fills, each ending where it is placed. A row of rests is a stop: the track
        // drops out before the cut so the hit lands in a hole.
        {"fillSnare1", "x.x.xxxxXxXxXXXX"},
        {"fillSnare2", "o...o...o.o.o.o.x.x.x.x.xxxxXX.."},
        {"fillRoll", "o.o.o.o.o.o.o.o.x.x.x.x.x.x.x.x.xxxxxxxxxxxxXXXXxxxxXXXXXXXXXX.."},
        {"fillTom", "x..x..x.x.xxXXXX"},
        {"fillBeat", "..xxXXXX"},
        {"stop4", "...."},
        {"stop8", "........"},
        {"stop16", "................"},
        // Chords and bass.
        {"padBar", "* - - - - - - - - - - - - - - -"},
        {"padPush", "* - - - - - - - - - * - - - - -"},
        {"padStab", ". . * . . . * . . . * . . * . ."},
        {"padStabTurn", ". . * . . . * . . . * . * . * ."},
        {"subLong", "0 - - - - - - - - - - - - - - -"},
        {"subTurn", "0 - - - - - - - 0' - - - 0 - - -"},
        {"bassPulse8", "0 . 0 . 0 . 0 . 0 . 0 . 0 . 0 ."},
        {"bassPulseTurn", "0 . 0 . 0 . 0 . 0 . 0' . 0 . 2 ."},
        {"bassRoll", ". 0 0 0 . 0 0 0 . 0 0 0 . 0 3 0"},
        {"bassRollTurn", ". 0 0 0 . 0 0 0 . 0' 0 0 . 2 1 0"},
        {"bassOff", ". . 0 . . . 0 . . . 0 . . . 3 ."},
        {"bassOffTurn", ". . 0 . . . 0 . . 0' . 0 . 2 1 ."},
        {"bassHalf", "0 - - - - - - - - - 0 - 2, - - -"},
        {"bassHalfTurn", "0 - - - - - 0 - - - 0' - 2 - 1 -"},
        // Arpeggios and lines over the chord.
        {"arpSlow", "0 . . 2 . . 4 . . 2 . . 3 . . ."},
        {"arpSlowTurn", "0 . . 2 . . 4 . . 5 . . 4 . 3 ."},
        {"arp16", "0 1 2 3 4 3 2 1 0 1 2 3 4 5 4 3"},
        {"arp16Turn", "0 1 2 3 4 5 6 7 6 5 4 3 2 3 4 5"},
        {"arpUp", "0 2 1 3 2 4 3 5 4 6 5 3 4 2 3 1"},
        {"arpUpTurn", "0 2 4 6 5 3 1 3 5 7 6 4 2 4 6 8"},
        {"acid", "0 . 3! 0 . 2 0 - 4! . 0 3 . 1! 0 ."},
        {"acidB", "0 0' . 0 3! . 0 2 . 0' 0 . 4! 3 1 0"},
        {"acidTurn", "0 . 3! 0 . 2 0 - 4! 5! 4 3 2! 1 0 ."},

        // The theme. Its head is a rising minor triad that steps back down (D F A,
        // G F E), answered a tone lower (C D E, F E D); the second half rises to Bb
        // and closes on the leading note. Every act quotes it in its own way.
        // Act one: only the head, on a bell, slow and far apart.
        {"themeHint",
         "D5 - - - - - F5 - - - - - A5 - - - "
         "G5 - - - - - - - . . . . . . . . "
         ". . . . . . . . . . . . . . . . "
         ". . . . . . . . . . . . . . . . "},
        {"themeHint2",
         "D5 - - - - - F5 - - - - - A5 - - - "
         "G5 - - - F5 - - - E5 - - - - - - - "
         ". . . . . . . . . . . . . . . . "
         "C5 - - - D5 - - - E5 - - - - - - - "},
        // Act two: the whole theme, carried by the lead.
        {"theme",
         "D5 - - F5 - - A5 - G5 - F5 - E5 - - - "
         "C5 - - D5 - - E5 - F5 - E5 - D5 - - - "
         "D5 - - F5 - - Bb5 - A5 - G5 - F5 - - - "
         "E5 - - C#5 - - E5 - A5 - - - - - - - "},
        // ... and its answer, which climbs instead of settling.
        {"themeAnswer",
         "A5 - - F5 - - A5 - D6 - C6 - A5 - - - "
         "G5 - - E5 - - G5 - C6 - Bb5 - G5 - - - "
         "F5 - - D5 - - F5 - Bb5 - A5 - G5 - F5 - "
         "E5 - - - F5 - - - G5 - - - A5 - - - "},
        // Act three: the head turned upside down (D Bb G, A Bb C) and twice as slow.
        {"themeInverted",
         "D5 - - - - - Bb4 - - - - - G4 - - - "
         "A4 - - - - - Bb4 - - - C5 - - - - - "
         "D5 - - - - - - - - - - - . . . . "
         "F5 - - - - - D5 - - - - - Bb4 - - - "
         "C5 - - - - - A4 - - - - - F4 - - - "
         "G4 - - - - - A4 - - - C5 - - - - - "
         "E5 - - - - - D5 - - - - - - - - - "
         "C#5 - - - - - - - E5 - - - - - - - "},
        {"themeInvertedFast",
         "D5 - - Bb4 - - G4 - A4 - Bb4 - C5 - - - "
         "D5 - - Bb4 - - F5 - D5 - C5 - Bb4 - - - "
         "C5 - - A4 - - F4 - G4 - A4 - C5 - - - "
         "E5 - - D5 - - C#5 - A4 - - - E5 - - - "},
        // Act four: the theme in D major, as an anthem.
        {"anthem",
         "D5 - - F#5 - - A5 - G5 - F#5 - E5 - - - "
         "C#5 - - D5 - - E5 - F#5 - E5 - D5 - - - "
         "D5 - - F#5 - - B5 - A5 - G5 - F#5 - - - "
         "B4 - - D5 - - G5 - A5 - - - - - - - "},
        {"anthemHigh",
         "D6 - - F#6 - - A6 - G6 - F#6 - E6 - - - "
         "C#6 - - D6 - - E6 - F#6 - E6 - D6 - - - "
         "D6 - - F#6 - - B6 - A6 - G6 - F#6 - - - "
         "G6 - - F#6 - - E6 - D6 - - - A5 - - - "},
        {"anthemAnswer",
         "A5 - - F#5 - - A5 - D6 - C#6 - A5 - - - "
         "E5 - - C#5 - - E5 - A5 - G5 - E5 - - - "
         "F#5 - - D5 - - F#5 - B5 - A5 - F#5 - - - "
         "G5 - - - F#5 - - - E5 - - - D5 - - - "},
        // The bed's last quote of the head, in D major, very slow.
        {"themeBed",
         "D5 - - - - - - - F#5 - - - - - - - "
         "A5 - - - - - - - - - - - - - - - "
         ". . . . . . . . . . . . . . . . "
         ". . . . . . . . . . . . . . . . "
         "G5 - - - - - - - F#5 - - - - - - - "
         "E5 - - - - - - - - - - - - - - - "
         ". . . . . . . . . . . . . . . . "
         ". . . . . . . . . . . . . . . . "},
        {"bedChord", "* - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - -"},
    };
}

// A part that loops, turned (varied) in the last bar of every eight so that no
// loop runs on unchanged for long.
Play part(const char *track, const char *pattern, float level)
{
    static const struct {
        const char *pattern, *turn;
    } kTurns[] = {{"kick4", "kickTurn"},        {"kickDrive", "kickTurn"},      {"kickHalf", "kickHalfTurn"},
                  {"clap24", "clapTurn"},       {"snareHalf", "snareHalfTurn"}, {"hat16", "hatTurn"},
                  {"hatOff", "hatOffTurn"},     {"shaker8", "shakerTurn"},      {"padBar", "padPush"},
                  {"padStab", "padStabTurn"},   {"subLong", "subTurn"},         {"bassPulse8", "bassPulseTurn"},
                  {"bassRoll", "bassRollTurn"}, {"bassOff", "bassOffTurn"},     {"bassHalf", "bassHalfTurn"},
                  {"arpSlow", "arpSlowTurn"},   {"arp16", "arp16Turn"},         {"arpUp", "arpUpTurn"},
                  {"acid", "acidTurn"},         {"acidB", "acidTurn"},          {"hat8", "hatTurn"},
                  {"tick8", "hatTurn"}};
    for (const auto &t : kTurns) {
        if (std::string(t.pattern) == pattern)
            return {track, pattern, level, t.turn, 8};
    }
    return {track, pattern, level};
}

std::vector<SectionDef> sections()
{
    // start, chords (one per bar), brightness from/to, parts, accents at the start
    return {
        // Act 1: the kitchen at night. Quiet: a pad, a clock, then a heartbeat.
        {kAct1,
         "Dm Dm Bbmaj7 A7sus4",
         0.05f,
         0.2f,
         {part("pad", "padBar", 0.7f), part("sub", "subLong", 0.5f), part("tick", "tick", 0.5f)},
         {{"boom", "C4", 0.8f}}},
        {kStage2,
         "Dm Dm Bbmaj7 A7",
         0.15f,
         0.25f,
         {part("pad", "padBar", 0.7f), part("sub", "subLong", 0.5f), part("tick", "tick", 0.5f),
          part("boom", "heart", 0.45f), part("bell", "themeHint", 0.55f)},
         {{"boom", "C4", 0.8f}}},
        {kRatView,
         "Dm Dm Gm7 Gm7 Bbmaj7 Bbmaj7 A7sus4 A7",
         0.1f,
         0.4f,
         {part("pad", "padBar", 0.7f), part("sub", "subLong", 0.5f), part("tick", "tick8", 0.5f),
          part("boom", "heart", 0.5f), part("arp", "arpSlow", 0.5f), part("bass", "bassPulse8", 0.4f)},
         {{"boom", "C4", 0.8f}, {"crash", "C4", 0.25f}}},
        {kLampBlink,
         "Dm Ebmaj7 Dm Ebmaj7",
         0.2f,
         0.3f,
         {part("pad", "padBar", 0.6f), part("sub", "subLong", 0.55f), part("tick", "tick", 0.45f)},
         {{"boom", "C4", 0.8f}, {"crash", "C4", 0.35f}}},
        {kLampBlink2,
         "Gm7 Gm7 A7sus4 A7",
         0.2f,
         0.4f,
         {part("pad", "padBar", 0.65f), part("sub", "subLong", 0.55f), part("tick", "tick8", 0.5f),
          part("bass", "bassPulse8", 0.45f)},
         {{"boom", "C4", 0.8f}}},
        {kFisheye,
         "Dm Bbmaj7 Gm7 A7",
         0.3f,
         0.5f,
         {part("pad", "padBar", 0.7f), part("kick", "kick4", 0.45f), part("bass", "bassPulse8", 0.6f),
          part("arp", "arpSlow", 0.6f), part("tick", "tick8", 0.45f), part("sub", "subLong", 0.4f),
          part("bell", "themeHint2", 0.5f)},
         {{"crash", "C4", 0.45f}, {"boom", "C4", 0.6f}}},
        {kGreen1,
         "Dm Bbmaj7 Gm7 A7",
         0.35f,
         0.5f,
         {part("pad", "padBar", 0.7f), part("kick", "kick4", 0.6f), part("clap", "clap24", 0.45f),
          part("hat", "hat16", 0.4f), part("bass", "bassPulse8", 0.7f), part("arp", "arp16", 0.45f)},
         {{"crash", "C4", 0.55f}}},
        {kGreen2,
         "Dm Dm Bbmaj7 Bbmaj7 Gm7 A7",
         0.4f,
         0.7f,
         {part("pad", "padBar", 0.75f), part("kick", "kick4", 0.7f), part("clap", "clap24", 0.6f),
          part("hat", "hat16", 0.55f), part("ohat", "hatOff", 0.45f), part("bass", "bassPulse8", 0.75f),
          part("arp", "arp16", 0.6f), part("bell", "themeHint", 0.5f)},
         {{"crash", "C4", 0.65f}}},
        {kToMicroscope,
         "A7sus4 A7",
         0.3f,
         0.6f,
         {part("pad", "padBar", 0.6f), part("sub", "subLong", 0.6f), part("hat", "hat8", 0.4f)},
         {{"riser", "A4", 1.0f, 7.0f}, {"boom", "C4", 0.7f}, {"crash", "C4", 0.5f}}},

        // Act 2: the phages. The drop: everything at once on the downbeat.
        {kAct2,
         "Dm C",
         0.35f,
         0.5f,
         {part("kick", "kick4", 1.0f), part("clap", "clap24", 0.85f), part("hat", "hat16", 0.75f),
          part("ohat", "hatOff", 0.6f), part("bass", "bassRoll", 0.9f), part("acid", "acid", 0.8f),
          part("pad", "padStab", 0.5f)},
         {{"crash", "C4", 1.0f}, {"boom", "C4", 0.8f}, {"hit", "*", 0.9f, 4.0f}}},
        // A flash of a scene: the stop before the next cut (fills below) lets it land.
        {kPhage0, "Bb", 0.5f, 0.5f, {part("pad", "padStab", 0.5f)}, {{"stab", "*", 0.8f, 1.0f}}},
        {kPhage1,
         "Dm C",
         0.45f,
         0.6f,
         {part("kick", "kick4", 1.0f), part("clap", "clap24", 0.85f), part("hat", "hat16", 0.75f),
          part("ohat", "hatOff", 0.6f), part("bass", "bassRoll", 0.9f), part("acid", "acidB", 0.9f),
          part("stab", "padStab", 0.6f)},
         {{"crash", "C4", 1.0f}, {"hit", "*", 0.9f, 2.0f}, {"boom", "C4", 0.8f}}},
        {kPhage2,
         "Bb A",
         0.5f,
         0.65f,
         {part("kick", "kick4", 1.0f), part("clap", "clap24", 0.85f), part("hat", "hat16", 0.75f),
          part("ohat", "hatOff", 0.6f), part("bass", "bassRoll", 0.9f), part("acid", "acid", 0.9f),
          part("arp", "arp16", 0.55f)},
         {{"crash", "C4", 0.6f}}},
        // The theme arrives with the swarm.
        {kLotsOfPhage,
         "Dm C Bb A",
         0.45f,
         0.8f,
         {part("kick", "kickDrive", 1.0f), part("clap", "clap24", 0.85f), part("hat", "hat16", 0.8f),
          part("ohat", "hatOff", 0.6f), part("bass", "bassRoll", 0.9f), part("acid", "acid", 0.8f),
          part("pad", "padBar", 0.55f), part("lead", "theme", 0.9f)},
         {{"crash", "C4", 1.0f}, {"boom", "C4", 0.6f}}},
        // Breakdown: the beat stops, the theme goes to the bells over the pad.
        {kLissajou,
         "Bb C Dm Dm",
         0.2f,
         0.6f,
         {part("pad", "padBar", 0.8f), part("acid", "acidB", 0.6f), part("bell", "theme", 0.65f),
          part("shaker", "shaker8", 0.5f), part("sub", "subLong", 0.5f)},
         {{"crash", "C4", 1.0f}, {"hit", "*", 1.0f, 4.0f}, {"boom", "C4", 1.0f}}},
        // The build: the beat back, the answer to the theme, the filter opening.
        {kTorusKnot,
         "Dm C Bb A",
         0.4f,
         0.9f,
         {part("kick", "kickDrive", 0.9f), part("clap", "clap24", 0.8f), part("hat", "hat16", 0.75f),
          part("bass", "bassRoll", 0.85f), part("acid", "acid", 0.8f), part("pad", "padBar", 0.6f),
          part("lead", "themeAnswer", 0.85f), part("stab", "padStab", 0.45f)},
         {{"crash", "C4", 0.9f}, {"boom", "C4", 0.7f}}},
        // The act's peak.
        {kPhageField,
         "Dm C Bb A",
         0.7f,
         1.0f,
         {part("kick", "kickDrive", 1.0f), part("clap", "clap24", 0.9f), part("hat", "hat16", 0.85f),
          part("ohat", "hatOff", 0.7f), part("bass", "bassRoll", 0.9f), part("acid", "acidB", 1.0f),
          part("pad", "padBar", 0.65f), part("arp", "arp16", 0.6f), part("lead", "theme", 1.0f),
          part("stab", "padStab", 0.55f)},
         {{"crash", "C4", 1.0f}, {"hit", "*", 1.0f, 2.0f}, {"boom", "C4", 0.8f}}},

        // Act 3: the DNA. A breath: no beat, the theme inverted on the bells.
        {kAct3,
         "Gm9 Gm9 Bbmaj7 Bbmaj7 Fmaj7 Fmaj7 A7sus4 A7",
         0.1f,
         0.35f,
         {part("pad", "padBar", 0.9f), part("sub", "subLong", 0.7f), part("bell", "themeInverted", 0.8f),
          part("shaker", "shaker8", 0.35f)},
         {{"boom", "C4", 1.0f}, {"crash", "C4", 0.9f}, {"hit", "*", 1.0f, 4.0f}}},
        // Half-time beat with the second picture.
        {kRealDna,
         "Gm9 Gm9 Bbmaj7 Bbmaj7 Fmaj7 Fmaj7 A7sus4 A7",
         0.25f,
         0.45f,
         {part("kick", "kickHalf", 0.9f), part("snare", "snareHalf", 0.85f), part("shaker", "shaker8", 0.5f),
          part("sub", "subLong", 0.6f), part("pad", "padBar", 0.8f), part("bell", "themeInverted", 0.7f),
          part("bass", "bassHalf", 0.55f), part("hat", "hat8", 0.35f)},
         {{"crash", "C4", 1.0f}, {"boom", "C4", 0.9f}, {"hit", "*", 0.9f, 2.0f}}},
        // Over the strands: a straight beat, the arpeggio and the theme quicker on the lead.
        {kOverTheDna,
         "Gm9 Bbmaj7 Fmaj7 A7sus4",
         0.35f,
         0.6f,
         {part("kick", "kick4", 0.8f), part("clap", "clap24", 0.7f), part("hat", "hat16", 0.6f),
          part("sub", "subLong", 0.5f), part("pad", "padBar", 0.75f), part("arp", "arp16", 0.6f),
          part("bass", "bassPulse8", 0.65f), part("lead", "themeInvertedFast", 0.75f)},
         {{"crash", "C4", 1.0f}, {"boom", "C4", 0.8f}, {"hit", "*", 0.9f, 2.0f}}},
        {bar(2, 23),
         "Gm9 Bbmaj7 Fmaj7 A7sus4",
         0.5f,
         0.7f,
         {part("kick", "kick4", 0.85f), part("clap", "clap24", 0.75f), part("hat", "hat16", 0.65f),
          part("ohat", "hatOff", 0.5f), part("pad", "padBar", 0.7f), part("acid", "acid", 0.7f),
          part("bass", "bassPulse8", 0.7f), part("bell", "themeInvertedFast", 0.6f)},
         {{"crash", "C4", 0.8f}}},
        {bar(2, 31),
         "Ebmaj7 Fmaj7 Gm9 A7",
         0.45f,
         0.75f,
         {part("kick", "kick4", 0.85f), part("clap", "clap24", 0.75f), part("hat", "hat16", 0.7f),
          part("ohat", "hatOff", 0.55f), part("pad", "padBar", 0.7f), part("arp", "arpUp", 0.6f),
          part("bass", "bassRoll", 0.75f), part("lead", "themeInvertedFast", 0.7f)},
         {{"crash", "C4", 0.8f}, {"boom", "C4", 0.6f}}},
        // A short breath, then the roll into the finale.
        {bar(2, 39),
         "Gm9 Gm9 A7sus4 A7",
         0.3f,
         0.6f,
         {part("pad", "padBar", 0.8f), part("sub", "subLong", 0.6f), part("bell", "themeInverted", 0.6f),
          part("shaker", "shaker8", 0.45f)},
         {{"crash", "C4", 0.6f}}},
        {bar(2, 43),
         "A7sus4 A7 A7sus4",
         0.4f,
         0.8f,
         {part("pad", "padBar", 0.7f), part("sub", "subLong", 0.6f), part("kick", "kick4", 0.6f),
          part("hat", "hat8", 0.5f)},
         {{"riser", "A4", 1.0f, 11.5f}}},

        // Act 4: credits, colony, greetings. D major; the theme as an anthem.
        {kAct4,
         "D A Bm G",
         0.55f,
         0.8f,
         {part("kick", "kick4", 1.0f), part("clap", "clap24", 0.85f), part("hat", "hat16", 0.6f),
          part("ohat", "hatOff", 0.6f), part("bass", "bassOff", 0.9f), part("pad", "padBar", 0.75f),
          part("arp", "arpUp", 0.6f), part("lead", "anthem", 0.9f)},
         {{"crash", "C4", 1.0f}, {"boom", "C4", 0.9f}, {"hit", "*", 1.0f, 4.0f}}},
        {kCellDivide,
         "D A Bm G",
         0.6f,
         0.85f,
         {part("kick", "kick4", 1.0f), part("clap", "clap24", 0.85f), part("hat", "hat16", 0.65f),
          part("ohat", "hatOff", 0.6f), part("bass", "bassOff", 0.9f), part("pad", "padBar", 0.75f),
          part("arp", "arpUp", 0.6f), part("lead", "anthemAnswer", 0.85f), part("stab", "padStab", 0.45f)},
         {{"crash", "C4", 0.8f}, {"boom", "C4", 0.6f}}},
        // The colony breaks down: pads, bells with the anthem, no beat.
        {bar(3, 16),
         "Bm G D A",
         0.3f,
         0.6f,
         {part("pad", "padBar", 0.9f), part("bell", "anthem", 0.65f), part("sub", "subLong", 0.6f),
          part("shaker", "shaker8", 0.45f), part("arp", "arpSlow", 0.5f)},
         {{"crash", "C4", 0.6f}, {"boom", "C4", 0.7f}}},
        {bar(3, 24),
         "D A Bm G",
         0.5f,
         0.8f,
         {part("kick", "kick4", 0.9f), part("clap", "clap24", 0.8f), part("hat", "hat16", 0.6f),
          part("bass", "bassOff", 0.85f), part("pad", "padBar", 0.75f), part("arp", "arpUp", 0.6f),
          part("lead", "anthem", 0.8f)},
         {{"crash", "C4", 0.9f}, {"boom", "C4", 0.7f}}},
        {bar(3, 32),
         "Bm G A A",
         0.6f,
         0.95f,
         {part("kick", "kickDrive", 0.95f), part("clap", "clap24", 0.85f), part("hat", "hat16", 0.7f),
          part("ohat", "hatOff", 0.6f), part("bass", "bassOff", 0.9f), part("pad", "padBar", 0.8f),
          part("arp", "arp16", 0.6f), part("lead", "anthemAnswer", 0.8f)},
         {{"crash", "C4", 0.8f}, {"riser", "A4", 0.9f, 22.0f}}},
        // The climax.
        {kGreetings,
         "D A Bm G",
         0.8f,
         1.0f,
         {part("kick", "kick4", 1.0f), part("clap", "clap24", 0.95f), part("hat", "hat16", 0.8f),
          part("ohat", "hatOff", 0.75f), part("bass", "bassOff", 1.0f), part("pad", "padBar", 0.9f),
          part("arp", "arpUp", 0.7f), part("lead", "anthem", 1.0f), part("bell", "anthem", 0.55f),
          part("stab", "padStab", 0.6f), part("sub", "subLong", 0.4f)},
         {{"crash", "C4", 1.0f}, {"boom", "C4", 1.0f}, {"hit", "*", 1.0f, 4.0f}}},
        {bar(3, 46),
         "D A Bm G",
         0.85f,
         1.0f,
         {part("kick", "kickDrive", 1.0f), part("clap", "clap24", 0.95f), part("hat", "hat16", 0.8f),
          part("ohat", "hatOff", 0.75f), part("bass", "bassRoll", 0.95f), part("pad", "padBar", 0.9f),
          part("arp", "arpUp", 0.7f), part("lead", "anthemHigh", 1.0f), part("bell", "anthemAnswer", 0.5f),
          part("stab", "padStab", 0.6f), part("acid", "acidB", 0.55f)},
         {{"crash", "C4", 1.0f}, {"hit", "*", 0.9f, 2.0f}}},
        {bar(3, 54),
         "G A Bm A",
         0.9f,
         1.0f,
         {part("kick", "kick4", 1.0f), part("clap", "clap24", 1.0f), part("hat", "hat16", 0.85f),
          part("ohat", "hatOff", 0.8f), part("bass", "bassOff", 1.0f), part("pad", "padBar", 0.95f),
          part("arp", "arp16", 0.7f), part("lead", "anthem", 1.0f), part("bell", "anthemHigh", 0.5f),
          part("stab", "padStab", 0.65f)},
         {{"crash", "C4", 1.0f}, {"boom", "C4", 0.8f}}},

        // The closing scene: the final chord rings out, then a quiet bed.
        {kEnd,
         "Dmaj9 Dmaj9 Gmaj7 Gmaj7",
         0.3f,
         0.1f,
         {{"air", "bedChord", 0.4f}, {"bell", "themeBed", 0.25f}},
         {{"hit", "*", 1.0f, 3.0f},
          {"hit", "0,", 1.0f, 3.0f},
          {"crash", "C4", 1.0f},
          {"boom", "C4", 1.0f},
          {"pad", "*", 0.9f, 6.0f}}},
        {kBedEnd, "Dmaj9", 0.1f, 0.1f, {}, {}},
    };
}

std::vector<FillDef> fills()
{
    std::vector<FillDef> f;
    auto stop = [&](double at, const char *pattern, std::initializer_list<const char *> tracks) {
        for (const char *t : tracks)
            f.push_back({at, t, pattern, 0.0f});
    };
    // Act one: small fills into the scenes where the beat plays, the roll into the drop.
    f.push_back({kGreen1, "snare", "fillSnare1", 0.5f});
    f.push_back({kGreen2, "snare", "fillSnare1", 0.6f});
    f.push_back({kToMicroscope, "snare", "fillSnare1", 0.7f});
    f.push_back({kAct2, "snare", "fillRoll", 0.85f});
    f.push_back({kAct2, "tom", "fillTom", 0.7f});
    stop(kAct2, "stop4", {"pad", "hat", "sub"});
    // Act two.
    f.push_back({kPhage1, "snare", "fillBeat", 1.0f});
    stop(kPhage1, "stop8", {"pad"});
    f.push_back({kPhage2, "snare", "fillSnare1", 0.7f});
    f.push_back({kLotsOfPhage, "tom", "fillTom", 0.8f});
    f.push_back({kLissajou, "snare", "fillSnare1", 0.9f});
    stop(kLissajou, "stop8", {"kick", "bass", "hat", "ohat", "acid", "clap"});
    f.push_back({kTorusKnot, "tom", "fillTom", 0.7f});
    f.push_back({kPhageField, "snare", "fillSnare2", 0.9f});
    f.push_back({kPhageField, "tom", "fillTom", 0.8f});
    stop(kPhageField, "stop4", {"kick", "bass", "acid"});
    f.push_back({kAct3, "snare", "fillSnare2", 1.0f});
    stop(kAct3, "stop8", {"kick", "bass", "hat", "ohat", "acid", "clap", "lead", "arp"});
    // Act three.
    f.push_back({kRealDna, "tom", "fillTom", 0.8f});
    stop(kRealDna, "stop8", {"pad", "shaker", "bell"});
    f.push_back({kOverTheDna, "snare", "fillSnare1", 0.9f});
    stop(kOverTheDna, "stop4", {"kick", "bass", "sub"});
    f.push_back({bar(2, 23), "tom", "fillTom", 0.7f});
    f.push_back({bar(2, 31), "snare", "fillSnare1", 0.8f});
    f.push_back({bar(2, 39), "snare", "fillSnare1", 0.7f});
    f.push_back({kAct4, "snare", "fillRoll", 0.9f});
    f.push_back({kAct4, "tom", "fillTom", 0.8f});
    stop(kAct4, "stop4", {"kick", "hat", "pad", "sub"});
    // Act four.
    f.push_back({kCellDivide, "snare", "fillSnare1", 0.8f});
    f.push_back({bar(3, 16), "tom", "fillTom", 0.7f});
    stop(bar(3, 16), "stop4", {"kick", "bass", "hat", "ohat", "clap"});
    f.push_back({bar(3, 24), "snare", "fillSnare1", 0.8f});
    f.push_back({bar(3, 32), "tom", "fillTom", 0.8f});
    f.push_back({kGreetings, "snare", "fillRoll", 1.0f});
    f.push_back({kGreetings, "tom", "fillTom", 0.9f});
    stop(kGreetings, "stop8", {"kick", "bass", "hat", "ohat", "pad", "arp", "clap", "lead"});
    f.push_back({bar(3, 46), "snare", "fillSnare1", 0.9f});
    f.push_back({bar(3, 54), "tom", "fillTom", 0.9f});
    f.push_back({kEnd, "snare", "fillSnare2", 1.0f});
    f.push_back({kEnd, "tom", "fillTom", 1.0f});
    stop(kEnd, "stop4", {"kick", "bass", "hat", "ohat", "arp", "clap", "lead", "stab", "bell"});
    return f;
}

std::vector<HitDef> hits()
{
    std::vector<HitDef> h;
    // Each flash: a dissonant stab, a low boom and a burst of noise, on the flash itself.
    const double flashes1[] = {0.56, 1.65, 2.49, 3.19};
    const double flashes2[] = {0.355, 1.425, 2.295, 3.135};
    const char *clusters[] = {"D4+Ab4+Eb5", "C#4+G4+D5"};
    int i = 0;
    for (double f : flashes1) {
        h.push_back({kLampBlink + f, "stab", clusters[i++ % 2], 0.8f, 0.3});
        h.push_back({kLampBlink + f, "boom", "C4", 0.6f, 0.3});
        h.push_back({kLampBlink + f, "clap", "C4", 0.5f, 0.3});
    }
    for (double f : flashes2) {
        h.push_back({kLampBlink2 + f, "stab", clusters[i++ % 2], 0.9f, 0.3});
        h.push_back({kLampBlink2 + f, "boom", "C4", 0.7f, 0.3});
        h.push_back({kLampBlink2 + f, "clap", "C4", 0.6f, 0.3});
    }
    return h;
}

// The fader and filter rides that shape the arc: a quiet, dark opening; the
// breakdowns pulled back; act three a breath under act two; the greetings on top.
std::vector<LaneDef> lanes()
{
    return {
        {"master.gain",
         {{0.0, -7.0f},
          {kFisheye, -7.0f},
          {kGreen2, -5.5f},
          {kAct2 - 0.01, -5.0f},
          {kAct2, -2.5f},
          {kLissajou, -2.5f},
          {kTorusKnot, -3.0f},
          {kPhageField, -2.0f},
          {kAct3, -3.5f},
          {kOverTheDna, -3.0f},
          {kAct4, -2.0f},
          {bar(3, 16), -2.0f},
          {bar(3, 16) + 0.01, -4.5f},
          {bar(3, 24), -3.0f},
          {bar(3, 32), -2.5f},
          {kGreetings - 0.01, -1.5f},
          {kGreetings, 0.0f},
          {kEnd, 0.0f}}},
        {"master.cutoff",
         {{0.0, 1500.0f},
          {kRatView, 2500.0f},
          {kFisheye, 6000.0f},
          {kGreen1, 20000.0f},
          {kAct3, 20000.0f},
          {kAct3 + 0.01, 3000.0f},
          {kRealDna, 9000.0f},
          {kOverTheDna, 20000.0f}}},
        // The breakdown in act two sweeps the pad open towards the build.
        {"pad.cutoff", {{kLissajou, -1.0f}, {kTorusKnot, 0.5f}, {kPhageField, 0.0f}}},
        {"acid.cutoff",
         {{kLissajou, -1.5f}, {kTorusKnot - 0.01, 0.5f}, {kTorusKnot, -0.5f}, {kPhageField, 0.8f}, {kAct3, 0.0f}}},
        // More room in the quiet parts, less in the dense ones.
        {"pad.reverb", {{0.0, 1.4f}, {kAct2, 0.9f}, {kAct3, 1.5f}, {kOverTheDna, 1.0f}, {kAct4, 0.9f}, {kEnd, 1.6f}}},
        {"bell.reverb", {{0.0, 1.3f}, {kAct2, 1.0f}, {kAct3, 1.4f}, {kEnd, 1.6f}}},
    };
}

}  // namespace

const Score &theScore()
{
    static const Score score = [] {
        Score s;
        s.acts = kActs;
        s.length = kLength;
        s.duck = {0.02, 0.05, 0.55};
        s.tracks = tracks();
        s.patterns = patterns();
        s.sections = sections();
        s.fills = fills();
        s.hits = hits();
        s.lanes = lanes();
        return s;
    }();
    return score;
}

}  // namespace music
