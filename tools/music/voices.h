// Subtractive synth voices and the polyphonic allocator that plays them.
// A voice: up to two oscillators (each possibly a detuned unison stack of up to
// seven, each oscillator drifting slowly, spread across the stereo field) or a
// two-operator FM pair, a sub sine and noise, into a resonant state-variable filter
// with its own envelope, then an amplitude envelope. Pitch can glide from the
// track's previous note and fall from a pitch envelope.
#pragma once
#include <vector>

#include "dsp.h"

namespace music {

enum class FilterMode { Low, Band, High };

struct EnvParams {
    float attack = 0.005f, decay = 0.2f, sustain = 0.8f, release = 0.2f;
};

struct Patch {
    Wave wave1 = Wave::Saw, wave2 = Wave::Saw;
    float osc1 = 1.0f;     // level of the first oscillator
    float mix2 = 0.0f;     // level of the second oscillator
    float detune2 = 0.0f;  // its offset in semitones
    float pulseWidth = 0.5f;
    int unison = 1;        // oscillators per stack
    float spread = 0.12f;  // unison detune, semitones from the outer voice to the centre
    float width = 0.7f;    // stereo spread of the unison stack, 0 = mono
    float sub = 0.0f;      // sine an octave down
    float noise = 0.0f;
    FilterMode mode = FilterMode::Low;
    float cutoff = 2000.0f;  // Hz before envelope, key tracking and brightness
    float q = 0.8f;
    float envAmount = 0.0f;                         // octaves added by the filter envelope at its peak
    float keyTrack = 0.5f;                          // 1 = cutoff follows the pitch fully
    float brightRange = 2.0f;                       // octaves added by a note's brightness 0..1
    float drive = 0.0f;                             // soft saturation before the amplifier
    float vibratoDepth = 0.0f, vibratoRate = 5.0f;  // semitones, Hz
    float gain = 1.0f;
    float drift = 0.0f;        // cents of slow random wander per unison oscillator
    float glide = 0.0f;        // seconds to slide from the previous note (1 % left)
    float pitchEnv = 0.0f;     // semitones added at the start, falling to 0
    float pitchDecay = 0.05f;  // seconds for the pitch envelope to fall to 1 %
    // Two-operator FM: a sine carrier whose phase a sine at fmRatio times the pitch
    // modulates; the index falls from fmIndex to fmIndex * fmSustain over fmDecay s.
    // With fmIndex > 0 the FM pair replaces the first oscillator.
    float fmRatio = 1.0f, fmIndex = 0.0f, fmSustain = 0.0f, fmDecay = 1.0f;
    EnvParams amp, filt;
};

struct Voice {
    static constexpr int kMaxUnison = 7;
    const Patch *patch = nullptr;
    Osc osc1[kMaxUnison], osc2[kMaxUnison], subOsc;
    Noise noise{0x2545f491u};
    Svf filterL, filterR;
    Adsr amp, filt;
    float note = 60.0f, velocity = 1.0f, bright = 0.5f;
    long samplesToRelease = 0;
    long age = 0;
    float vibPhase = 0.0f;
    int filterCountdown = 0;
    float glideFrom = 0.0f;  // semitones below (negative: above) the note at the start
    float drift[kMaxUnison] = {}, driftGoal[kMaxUnison] = {}, ratio[kMaxUnison] = {};
    float panL[kMaxUnison] = {}, panR[kMaxUnison] = {};
    float lastPitch = -1000.0f, lastHz = 0.0f;  // the pitch's frequency, kept while the pitch holds
    double carPhase = 0.0, modPhase = 0.0;
    DcBlocker dcL, dcR;

    // fromNote: the track's previous note, for the glide (ignored without glide).
    void start(const Patch &p, float note, float vel, float bright, long lengthSamples, uint32_t seed, float fromNote);
    bool active() const { return amp.active(); }
    // cutoffOctaves: automation added to the filter cutoff.
    void render(float &left, float &right, float cutoffOctaves = 0.0f);
};

// Fixed pool of voices; a new note takes an idle voice, else steals the quietest
// releasing one, else the oldest.
struct VoicePool {
    std::vector<Voice> voices;
    uint32_t seedCounter = 1;
    float lastNote = -1.0f;
    explicit VoicePool(int count) : voices(count) {}
    void noteOn(const Patch &p, float note, float vel, float bright, long lengthSamples);
    int activeCount() const;
    void render(float &left, float &right, float cutoffOctaves = 0.0f);
};

}  // namespace music
