// Effects and mastering: stereo delay, feedback-delay-network reverb, chorus,
// bus compressor, and the offline tools of the master: a look-ahead limiter, a
// true-peak meter (4x oversampling) and an integrated loudness meter (K-weighted,
// gated, in LUFS).
#pragma once
#include <cstddef>
#include <vector>

#include "dsp.h"

namespace music {

// Ping-pong delay with a low-pass in the feedback loop so repeats darken.
// The delay time can change while it plays (it follows the tempo): the read
// position glides to the new time over about 50 ms instead of jumping.
struct StereoDelay {
    std::vector<float> bufL, bufR;
    size_t pos = 0;
    float lengthL = 1.0f, lengthR = 1.0f;  // samples, as heard now
    float goalL = 1.0f, goalR = 1.0f;
    float feedback = 0.4f;
    OnePole toneL, toneR;
    StereoDelay(float secondsL, float secondsR, float feedback, float toneHz, float maxSeconds = 2.0f);
    void setTime(float secondsL, float secondsR);
    void process(float inL, float inR, float &outL, float &outR);
};

// Sidechain ducking: each trigger pulls the gain envelope up to the trigger's
// strength over `attack`, holds it, then lets it fall back to 0 over `release`,
// all in seconds (the caller converts from beats at the current tempo).
struct Ducker {
    float env = 0.0f, peak = 0.0f;
    long stage = 0;  // samples since the trigger
    long attackN = 1, holdN = 0, releaseN = 1;
    float from = 0.0f;
    bool running = false;
    void trigger(float strength, double attack, double hold, double release);
    float next();
};

// Eight delay lines mixed through a Householder matrix, with damping per line.
// The decay time is the time to fall by 60 dB.
struct Reverb {
    static constexpr int kLines = 8;
    std::vector<float> line[kLines];
    size_t pos[kLines] = {};
    float gain[kLines] = {};
    OnePole damp[kLines];
    std::vector<float> preL, preR;
    size_t prePos = 0;
    Reverb(float decaySeconds, float dampHz, float preDelaySeconds, float size = 1.0f);
    void process(float inL, float inR, float &outL, float &outR);
};

// Two modulated delay taps per side; widens pads and leads.
struct Chorus {
    std::vector<float> bufL, bufR;
    size_t pos = 0;
    double phase = 0.0;
    float rate = 0.3f, depthMs = 3.0f, baseMs = 12.0f, mix = 0.5f;
    Chorus(float rateHz, float depthMs, float baseMs, float mix);
    void process(float &l, float &r);
};

// Feed-forward stereo-linked compressor with a soft knee.
struct Compressor {
    float thresholdDb = -18.0f, ratio = 2.5f, kneeDb = 6.0f, makeupDb = 0.0f;
    float attackCoef = 0.0f, releaseCoef = 0.0f;
    float envDb = -120.0f;
    Compressor(float thresholdDb, float ratio, float attackMs, float releaseMs, float makeupDb);
    float gainReductionDb(float levelDb) const;
    void process(float &l, float &r);
};

// Largest absolute value of the signal between samples, estimated by 4x
// oversampling with a windowed-sinc interpolator; returns linear amplitude.
float truePeak(const std::vector<float> &x);
// Per-sample true-peak estimate of the stretch just before each sample, so a limiter can use it.
std::vector<float> interSamplePeaks(const std::vector<float> &x);

// Brick-wall limiter with look-ahead: the gain falls before a peak arrives and
// recovers with `releaseMs`; the output never exceeds `ceiling` at any sample or
// estimated inter-sample position. Works on whole signals (the track is offline).
void limitStereo(std::vector<float> &left, std::vector<float> &right, float ceiling, float lookaheadMs,
                 float releaseMs);
// The same with the inter-sample peaks of both channels (their maximum per sample)
// given; they scale with the signal, so a caller trying several gains finds them once.
void limitStereoWithPeaks(std::vector<float> &left, std::vector<float> &right, const std::vector<float> &peaks,
                          float peakScale, float ceiling, float lookaheadMs, float releaseMs);

// The two stages of the K-weighting that loudness is measured through, at
// the track's rate: a high shelf (+4 dB above ~1.7 kHz, the head's effect)
// and a high pass at 38 Hz. Run them in that order.
Biquad kWeightingShelf();
Biquad kWeightingHighpass();

// K-weighted energy (sum of squares, both channels) of each whole hop of
// `hop` frames, over the frames both channels have.
std::vector<double> kWeightedHopEnergy(const std::vector<float> &left, const std::vector<float> &right, size_t hop);
// A mean K-weighted power in LUFS.
double lufs(double power);
// The gated mean of 400 ms block powers in LUFS: absolute gate at -70 LUFS
// and relative gate 10 LU under the ungated mean; -inf when all is silent.
double gatedLoudness(const std::vector<double> &blockPowers);

// Integrated loudness in LUFS: K-weighting, 400 ms blocks overlapping by 75 %,
// gated as above.
double integratedLoudness(const std::vector<float> &left, const std::vector<float> &right);

}  // namespace music
