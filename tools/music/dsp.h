// Building blocks of the synthesizer: noise, band-limited oscillators, envelopes and filters.
// Everything runs at one sample rate (kSampleRate) and one sample at a time, in float.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace music {

constexpr int kSampleRate = 44100;
constexpr double kPi = 3.14159265358979323846;

float dbToGain(float db);
float gainToDb(float gain);
// Equal-tempered pitch, MIDI note 69 = A4 = 440 Hz.
float noteToHz(float note);

// White noise from a 32-bit xorshift; a fixed seed makes every render identical.
struct Noise {
    uint32_t state = 0x9e3779b9u;
    explicit Noise(uint32_t seed = 0x9e3779b9u) : state(seed ? seed : 1u) {}
    float next();  // uniform in [-1, 1)
};

enum class Wave { Sine, Saw, Square, Pulse, Triangle };

// Phase-accumulating oscillator. Saw, square and pulse get a two-sample polynomial
// correction at each discontinuity (polyBLEP), which keeps the aliasing of a naive
// waveform out of the audible band for all but the highest notes.
struct Osc {
    double phase = 0.0;  // in [0, 1)
    float next(Wave w, float hz, float pulseWidth = 0.5f);
};

float polyBlep(double t, double dt);

// Attack-decay-sustain-release envelope. The attack is a linear ramp of `attack`
// seconds; decay and release are exponential and come within 1 % (-40 dB) of their
// goal after `decay` and `release` seconds; below -80 dB the release ends at zero.
struct Adsr {
    float attack = 0.005f, decay = 0.1f, sustain = 1.0f, release = 0.1f;
    enum Stage { Idle, Attack, Decay, Sustain, Release } stage = Idle;
    float level = 0.0f;
    // Per-sample coefficients of decay and release, worked out again only when the times change.
    float decayFor = -1.0f, decayCoef = 0.0f, releaseFor = -1.0f, releaseCoef = 0.0f;
    void gateOn();
    void gateOff();
    bool active() const { return stage != Idle; }
    float next();
};

// State-variable filter in the trapezoidal (zero-delay feedback) form: stable for
// any cutoff below Nyquist and any resonance, and free of the detuning of the
// classic Chamberlin form at high cutoffs. q = 0.707 is the flat Butterworth response.
struct Svf {
    float ic1 = 0.0f, ic2 = 0.0f;
    float g = 0.0f, k = 1.414f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    float low = 0.0f, band = 0.0f, high = 0.0f;
    void set(float hz, float q);
    void process(float x);  // updates low, band and high
    float lowpass(float x)
    {
        process(x);
        return low;
    }
    float bandpass(float x)
    {
        process(x);
        return band;
    }
    float highpass(float x)
    {
        process(x);
        return high;
    }
    void reset() { ic1 = ic2 = 0.0f; }
};

// One-pole smoother / low-pass, used for parameter glides and tone controls.
struct OnePole {
    float a = 0.0f, z = 0.0f;
    void set(float hz);
    float lowpass(float x)
    {
        z += a * (x - z);
        return z;
    }
};

// Biquad in direct form I, for the loudness meter's weighting filters.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double process(double x);
};

// One automated parameter: breakpoints (seconds, value), linear in between, held
// before the first and after the last; two points at one time make a step. `at`
// takes a sample index and is meant to be called with rising indices (a cursor
// keeps it cheap), though any order gives the right value.
struct Automation {
    std::vector<double> times;
    std::vector<float> values;
    float fallback = 0.0f;  // the value when there are no points
    size_t cursor = 0;
    void add(double seconds, float value);  // in time order
    float at(long sample);
};

// First-order high-pass at a few hertz: takes the DC offset out after a drive
// stage or an asymmetric wave without touching the audible low end.
struct DcBlocker {
    float r = 0.9995f, x1 = 0.0f, y1 = 0.0f;
    explicit DcBlocker(float hz = 5.0f);
    float process(float x)
    {
        float y = x - x1 + r * y1;
        x1 = x;
        y1 = y;
        return y;
    }
};

}  // namespace music
