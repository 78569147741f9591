/*
 * Holds sample-by-sample effects and whole-signal mastering tools. The effects keep their buffers,
 * filters and envelopes in the object and advance by one sample per call, so they must be called
 * once per sample, in time order. The limiter turns inter-sample peaks into a gain curve, smooths
 * it and applies it to both channels alike. The loudness code filters both channels, sums their
 * energy per hop, joins four hops into a block and averages the blocks that pass two gates.
 */
#include "effects.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

namespace music {

namespace {
size_t samplesOf(float seconds)
{
    // At least one sample, so a zero time still gives a buffer that can be indexed and a valid
    // divisor when its position wraps.
    return std::max<size_t>(1, static_cast<size_t>(seconds * kSampleRate));
}
}  // namespace

StereoDelay::StereoDelay(float secondsL, float secondsR, float fb, float toneHz, float maxSeconds) : feedback(fb)
{
    size_t n = samplesOf(std::max({secondsL, secondsR, maxSeconds})) + 4;
    bufL.assign(n, 0.0f);
    bufR.assign(n, 0.0f);
    setTime(secondsL, secondsR);
    // Start on the goal, or the first notes would hear the read position glide up from one sample.
    lengthL = goalL;
    lengthR = goalR;
    toneL.set(toneHz);
    toneR.set(toneHz);
}

void StereoDelay::setTime(float secondsL, float secondsR)
{
    // readFrac also reads one sample beyond the whole part of the delay, so the longest time must
    // stay short of the buffer size.
    const float top = static_cast<float>(bufL.size() - 3);
    goalL = std::clamp(secondsL * kSampleRate, 1.0f, top);
    goalR = std::clamp(secondsR * kSampleRate, 1.0f, top);
}

namespace {
float readFrac(const std::vector<float> &buf, size_t pos, float delaySamples);
}  // namespace

void StereoDelay::process(float inL, float inR, float &outL, float &outR)
{
    // 0.0005 per sample: about 50 ms to settle on a new time.
    lengthL += (goalL - lengthL) * 0.0005f;
    lengthR += (goalR - lengthR) * 0.0005f;
    size_t n = bufL.size();
    float dl = readFrac(bufL, pos, lengthL);
    float dr = readFrac(bufR, pos, lengthR);
    // Ping-pong: the left repeat feeds the right line and back, with the input summed to mono.
    bufL[pos] = 0.5f * (inL + inR) + feedback * toneL.lowpass(dr);
    // The right line gets no direct input. An impulse is heard on the left after lengthL samples
    // and on the right after lengthL + lengthR, scaled by the feedback and darkened.
    bufR[pos] = feedback * toneR.lowpass(dl);
    pos = (pos + 1) % n;
    outL = dl;
    outR = dr;
}

namespace {
// Mutually prime lengths (samples at 44.1 kHz) so the echoes do not pile up on one period.
constexpr int kReverbLengths[Reverb::kLines] = {1433, 1601, 1777, 1949, 2113, 2311, 2539, 2767};
}  // namespace

Reverb::Reverb(float decaySeconds, float dampHz, float preDelaySeconds, float size)
{
    for (int i = 0; i < kLines; ++i) {
        size_t n = static_cast<size_t>(kReverbLengths[i] * size);
        line[i].assign(n, 0.0f);
        // One trip through n samples must lose its share of the 60 dB, so longer lines lose more
        // per trip and all fade at the same rate. With a decay of 3.4 s, a line of 0.034 s gets
        // 10^-0.03, about 0.93.
        gain[i] = std::pow(10.0f, -3.0f * static_cast<float>(n) / (decaySeconds * kSampleRate));
        damp[i].set(dampHz);
    }
    preL.assign(samplesOf(preDelaySeconds), 0.0f);
    preR.assign(samplesOf(preDelaySeconds), 0.0f);
}

void Reverb::process(float inL, float inR, float &outL, float &outR)
{
    // Reading the slot before overwriting it delays the input by exactly the buffer length.
    float xl = preL[prePos], xr = preR[prePos];
    preL[prePos] = inL;
    preR[prePos] = inR;
    prePos = (prePos + 1) % preL.size();

    float y[kLines];
    float sum = 0.0f;
    // All lines are read before any is written, because the feedback term needs the complete sum.
    for (int i = 0; i < kLines; ++i) {
        y[i] = damp[i].lowpass(line[i][pos[i]] * gain[i]);
        sum += y[i];
    }
    // Householder feedback: lossless, every line feeds every other.
    float h = -2.0f / kLines * sum;
    outL = outR = 0.0f;
    for (int i = 0; i < kLines; ++i) {
        float in = (i & 1) ? xr : xl;
        line[i][pos[i]] = y[i] + h + in * 0.35f;
        pos[i] = (pos[i] + 1) % line[i].size();
        if (i & 1)
            outR += y[i];
        else
            outL += y[i];
    }
    outL *= 0.5f;
    outR *= 0.5f;
}

Chorus::Chorus(float rateHz, float depth, float base, float m) : rate(rateHz), depthMs(depth), baseMs(base), mix(m)
{
    // The sine swings the delay between base and base + 2 * depth; the last 2 ms are margin for
    // interpolation.
    size_t n = samplesOf((base + depth * 2.0f + 2.0f) / 1000.0f);
    bufL.assign(n, 0.0f);
    bufR.assign(n, 0.0f);
}

namespace {
// Reads delaySamples behind slot pos, blending two neighbours linearly: 2.25 gives 0.75 of the
// sample 2 back and 0.25 of the one 3 back. The clamp keeps the older neighbour inside the buffer,
// and adding n before subtracting keeps the unsigned index from wrapping below zero.
float readFrac(const std::vector<float> &buf, size_t pos, float delaySamples)
{
    size_t n = buf.size();
    float d = std::clamp(delaySamples, 1.0f, static_cast<float>(n - 2));
    size_t i = static_cast<size_t>(d);
    float f = d - static_cast<float>(i);
    float a = buf[(pos + n - i) % n];
    float b = buf[(pos + n - i - 1) % n];
    return a + (b - a) * f;
}
}  // namespace

void Chorus::process(float &l, float &r)
{
    bufL[pos] = l;
    bufR[pos] = r;
    phase += rate / kSampleRate;
    if (phase >= 1.0)
        phase -= 1.0;
    float ms = kSampleRate / 1000.0f;
    float modL = std::sin(2.0f * static_cast<float>(kPi * phase));
    // The 1.9 radian offset makes the two sides drift differently, which gives the width.
    float modR = std::sin(2.0f * static_cast<float>(kPi * phase) + 1.9f);
    float wl = readFrac(bufL, pos, (baseMs + depthMs * (1.0f + modL)) * ms);
    float wr = readFrac(bufR, pos, (baseMs + depthMs * (1.0f + modR)) * ms);
    pos = (pos + 1) % bufL.size();
    l = l * (1.0f - 0.5f * mix) + wl * mix;
    r = r * (1.0f - 0.5f * mix) + wr * mix;
}

void Ducker::trigger(float strength, double attack, double hold, double release)
{
    // Attack starts from the present level, so a retrigger does not make the envelope jump.
    from = env;
    // Must run before the new lengths are stored, since it tests the old stage. During attack or
    // hold a weaker trigger cannot lower the peak: 0.6 over 1.0 keeps 1.0. Once the release has
    // begun, the new strength applies.
    peak = std::max(strength, running && stage < attackN + holdN ? peak : 0.0f);
    attackN = std::max(1L, std::lround(attack * kSampleRate));
    holdN = std::max(0L, std::lround(hold * kSampleRate));
    releaseN = std::max(1L, std::lround(release * kSampleRate));
    stage = 0;
    running = true;
}

float Ducker::next()
{
    if (!running)
        return env = 0.0f;
    if (stage < attackN) {
        env = from + (peak - from) * static_cast<float>(stage) / static_cast<float>(attackN);
    } else if (stage < attackN + holdN) {
        env = peak;
    } else if (stage < attackN + holdN + releaseN) {
        // A raised-cosine fall: no corner where the release starts or ends.
        float x = static_cast<float>(stage - attackN - holdN) / static_cast<float>(releaseN);
        env = peak * 0.5f * (1.0f + std::cos(static_cast<float>(kPi) * x));
    } else {
        env = 0.0f;
        running = false;
    }
    ++stage;
    return env;
}

Compressor::Compressor(float threshold, float r, float attackMs, float releaseMs, float makeup)
    : thresholdDb(threshold), ratio(r), makeupDb(makeup)
{
    // One-pole smoothing: after attackMs the envelope has covered about 63 % of a step.
    attackCoef = 1.0f - std::exp(-1.0f / (attackMs * 0.001f * kSampleRate));
    releaseCoef = 1.0f - std::exp(-1.0f / (releaseMs * 0.001f * kSampleRate));
}

// Returns zero or a negative number of dB. With threshold -14, ratio 2 and knee 6, a level of -14
// gives -0.375 dB and -4 gives -5 dB. At the top of the knee both formulas give -1.5 dB, so the
// curve has no step.
float Compressor::gainReductionDb(float levelDb) const
{
    float over = levelDb - thresholdDb;
    float slope = 1.0f - 1.0f / ratio;
    if (over <= -kneeDb * 0.5f)
        return 0.0f;
    if (over >= kneeDb * 0.5f)
        return -slope * over;
    float x = over + kneeDb * 0.5f;
    return -slope * x * x / (2.0f * kneeDb);
}

void Compressor::process(float &l, float &r)
{
    // The louder channel sets one gain for both, so the stereo image does not shift.
    float level = gainToDb(std::max(std::fabs(l), std::fabs(r)));
    float coef = level > envDb ? attackCoef : releaseCoef;
    envDb += (level - envDb) * coef;
    float g = dbToGain(gainReductionDb(envDb) + makeupDb);
    l *= g;
    r *= g;
}

namespace {
constexpr int kOver = 4;
constexpr int kTaps = 16;  // per side of the interpolation point

struct Interpolator {
    float coef[kOver][2 * kTaps];
    Interpolator()
    {
        // Starts at 1: offset 0 is the sample itself, which interSamplePeaks reads directly, and
        // it would make the sinc 0/0.
        for (int p = 1; p < kOver; ++p) {
            double frac = static_cast<double>(p) / kOver;
            for (int k = 0; k < 2 * kTaps; ++k) {
                double x = (k - kTaps + 1) - frac;  // distance from the sample k to the point
                double sinc = std::sin(kPi * x) / (kPi * x);
                double w = 0.5 + 0.5 * std::cos(kPi * x / (kTaps + 0.5));  // Hann window
                coef[p][k] = static_cast<float>(sinc * w);
            }
        }
    }
};
const Interpolator &interpolator()
{
    static const Interpolator table;
    return table;
}
}  // namespace

std::vector<float> interSamplePeaks(const std::vector<float> &x)
{
    const Interpolator &ip = interpolator();
    size_t n = x.size();
    std::vector<float> peak(n);
    for (size_t i = 0; i < n; ++i) {
        // The sample's own magnitude is the floor, and near either end, where the kernel lacks
        // samples on one side, it is the whole estimate.
        float m = std::fabs(x[i]);
        // Points between samples i-1 and i, from the kTaps samples on either side.
        if (i >= static_cast<size_t>(kTaps) && i + kTaps <= n) {
            const float *base = &x[i - kTaps];
            for (int p = 1; p < kOver; ++p) {
                float acc = 0.0f;
                for (int k = 0; k < 2 * kTaps; ++k)
                    acc += ip.coef[p][k] * base[k];
                m = std::max(m, std::fabs(acc));
            }
        }
        peak[i] = m;
    }
    return peak;
}

float truePeak(const std::vector<float> &x)
{
    std::vector<float> p = interSamplePeaks(x);
    float m = 0.0f;
    for (float v : p)
        m = std::max(m, v);
    return m;
}

void limitStereo(std::vector<float> &left, std::vector<float> &right, float ceiling, float lookaheadMs, float releaseMs)
{
    std::vector<float> peaks = interSamplePeaks(left);
    std::vector<float> pr = interSamplePeaks(right);
    for (size_t i = 0; i < peaks.size() && i < pr.size(); ++i)
        peaks[i] = std::max(peaks[i], pr[i]);
    limitStereoWithPeaks(left, right, peaks, 1.0f, ceiling, lookaheadMs, releaseMs);
}

void limitStereoWithPeaks(std::vector<float> &left, std::vector<float> &right, const std::vector<float> &peaks,
                          float peakScale, float ceiling, float lookaheadMs, float releaseMs)
{
    size_t n = std::min({left.size(), right.size(), peaks.size()});
    std::vector<float> g(n);
    for (size_t i = 0; i < n; ++i) {
        float p = peaks[i] * peakScale;
        // A peak of 0.8 under a ceiling of 0.5 needs a gain of 0.625.
        g[i] = p > ceiling ? ceiling / p : 1.0f;
    }
    // The interpolated peaks before sample i depend on i-1, so hold the gain over both.
    for (size_t i = 0; i + 1 < n; ++i)
        g[i] = std::min(g[i], g[i + 1]);
    // The next loop lets gain drop at once but rise by only a fraction rel of the distance to 1
    // per sample.
    float rel = 1.0f - std::exp(-1.0f / (releaseMs * 0.001f * kSampleRate));
    for (size_t i = 1; i < n; ++i)
        g[i] = std::min(g[i], g[i - 1] + (1.0f - g[i - 1]) * rel);
    // Look-ahead: the minimum over the next W samples, averaged over the last W, turns
    // each dip into a straight ramp that is complete when the peak arrives and stays
    // smooth enough for the gain not to create new peaks between samples.
    const size_t w = std::max<size_t>(2, static_cast<size_t>(lookaheadMs * 0.001f * kSampleRate));
    std::vector<float> ahead(n);
    // The front is the smallest gain in the window from i to i + w - 1. An entry no smaller than a
    // newly added one can no longer be the minimum, so it is dropped; this keeps the whole pass
    // linear in n.
    std::deque<size_t> q;  // indices of increasing gains in the window
    for (size_t i = n; i-- > 0;) {
        while (!q.empty() && g[q.back()] >= g[i])
            q.pop_back();
        q.push_back(i);
        if (q.front() >= i + w)
            q.pop_front();
        ahead[i] = g[q.front()];
    }
    // Each value averaged for sample i is a minimum over a window that contains i, so the mean
    // cannot exceed the gain that i needs.
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        sum += ahead[i];
        if (i >= w)
            sum -= ahead[i - w];
        size_t count = std::min(i + 1, w);
        // Before the start the gain is taken as the first window's, already low enough.
        g[i] = static_cast<float>((sum + static_cast<double>(w - count) * ahead[0]) / static_cast<double>(w));
    }
    for (size_t i = 0; i < n; ++i) {
        left[i] = std::clamp(left[i] * g[i], -ceiling, ceiling);
        right[i] = std::clamp(right[i] * g[i], -ceiling, ceiling);
    }
}

Biquad kWeightingShelf()
{
    Biquad b;
    const double f0 = 1681.974450955533, G = 3.999843853973347, Q = 0.7071752369554196;
    // K is the corner frequency prewarped for the bilinear transform. The coefficients give gain 1
    // at DC and Vh, about 1.58, at the top of the band.
    double K = std::tan(kPi * f0 / kSampleRate), Vh = std::pow(10.0, G / 20.0), Vb = std::pow(Vh, 0.4996667741545416);
    double a0 = 1.0 + K / Q + K * K;
    b.b0 = (Vh + Vb * K / Q + K * K) / a0;
    b.b1 = 2.0 * (K * K - Vh) / a0;
    b.b2 = (Vh - Vb * K / Q + K * K) / a0;
    b.a1 = 2.0 * (K * K - 1.0) / a0;
    b.a2 = (1.0 - K / Q + K * K) / a0;
    return b;
}

Biquad kWeightingHighpass()
{
    Biquad b;
    const double f0 = 38.13547087602444, Q = 0.5003270373238773;
    double K = std::tan(kPi * f0 / kSampleRate), a0 = 1.0 + K / Q + K * K;
    // The numerator sums to zero, so a constant offset is removed entirely.
    b.b0 = 1.0;
    b.b1 = -2.0;
    b.b2 = 1.0;
    b.a1 = 2.0 * (K * K - 1.0) / a0;
    b.a2 = (1.0 - K / Q + K * K) / a0;
    return b;
}

std::vector<double> kWeightedHopEnergy(const std::vector<float> &left, const std::vector<float> &right, size_t hop)
{
    size_t n = std::min(left.size(), right.size());
    size_t hops = n / hop;
    std::vector<double> hopEnergy(hops, 0.0);
    const std::vector<float> *ch[2] = {&left, &right};
    for (const auto *c : ch) {
        // Fresh filters per channel, so the end of the left signal does not ring into the start of
        // the right.
        Biquad s = kWeightingShelf(), h = kWeightingHighpass();
        for (size_t i = 0; i < hops * hop; ++i) {
            double y = h.process(s.process((*c)[i]));
            hopEnergy[i / hop] += y * y;
        }
    }
    return hopEnergy;
}

double lufs(double power)
{
    // The floor keeps silence finite, at about -200.7 LUFS, far below the absolute gate.
    return -0.691 + 10.0 * std::log10(std::max(power, 1e-20));
}

double gatedLoudness(const std::vector<double> &blockPowers)
{
    // Averages powers, not LUFS values, and returns 0 when no block passes.
    auto gatedMean = [&](double gate) {
        double sum = 0.0;
        size_t count = 0;
        for (double e : blockPowers) {
            if (lufs(e) > gate) {
                sum += e;
                ++count;
            }
        }
        return count ? sum / count : 0.0;
    };
    double ungated = gatedMean(-70.0);
    if (ungated <= 0.0)
        return -std::numeric_limits<double>::infinity();
    // The second gate depends on the first mean: at -20 LUFS, only blocks above -30 count. The
    // loudest block is at least as loud as that mean, so one or more remain.
    return lufs(gatedMean(lufs(ungated) - 10.0));
}

double integratedLoudness(const std::vector<float> &left, const std::vector<float> &right)
{
    const size_t hop = kSampleRate / 10;  // 100 ms: blocks of 400 ms overlap by 75 %
    std::vector<double> hopEnergy = kWeightedHopEnergy(left, right, hop);
    std::vector<double> blocks;
    // A signal shorter than four hops yields no block, and the result is then minus infinity.
    for (size_t i = 0; i + 4 <= hopEnergy.size(); ++i) {
        double e = (hopEnergy[i] + hopEnergy[i + 1] + hopEnergy[i + 2] + hopEnergy[i + 3]) / (4.0 * hop);
        blocks.push_back(e);
    }
    return gatedLoudness(blocks);
}

}  // namespace music
