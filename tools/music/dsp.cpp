/*
 * Computes the synthesizer's signals one sample per call, with each object carrying its own phase,
 * level or filter memory to the next call. The set methods turn hertz into per-sample coefficients
 * and must run before the filters are used: Svf and OnePole start with zero coefficients, so their
 * low-pass outputs would stay at zero. The envelope derives its coefficients itself while running.
 * Automation is the exception among the stateful types, since its result depends only on the
 * sample index and its cursor just shortens the search.
 */
#include "dsp.h"

#include <algorithm>
#include <cmath>

namespace music {

float dbToGain(float db)
{
    return std::pow(10.0f, db / 20.0f);
}
float gainToDb(float gain)
{
    // The floor turns zero or negative gain into -240 dB instead of minus infinity or NaN.
    return 20.0f * std::log10(std::max(gain, 1e-12f));
}
float noteToHz(float note)
{
    return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f);
}

float Noise::next()
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // The top 24 bits fit a float exactly, so 0 maps to -1 and the largest value stays just below
    // 1.
    return static_cast<float>(state >> 8) * (2.0f / 16777216.0f) - 1.0f;
}

// Smooths a jump at phase 0 over one sample on each side. It gives -1 at t = 0, rises to 0 at t =
// dt, and climbs from 0 to 1 just before the wrap. A saw thus meets at 0 from both sides instead
// of jumping from 1 to -1.
float polyBlep(double t, double dt)
{
    if (t < dt) {
        t /= dt;
        return static_cast<float>(t + t - t * t - 1.0);
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return static_cast<float>(t * t + t + t + 1.0);
    }
    return 0.0f;
}

float Osc::next(Wave w, float hz, float pulseWidth)
{
    // A step below one half keeps the two correction zones of polyBlep apart and lets a single
    // subtraction wrap the phase.
    double dt = std::clamp(static_cast<double>(hz) / kSampleRate, 0.0, 0.49);
    double t = phase;
    float out = 0.0f;
    switch (w) {
    case Wave::Sine:
        out = static_cast<float>(std::sin(2.0 * kPi * t));
        break;
    case Wave::Saw:
        out = static_cast<float>(2.0 * t - 1.0) - polyBlep(t, dt);
        break;
    case Wave::Triangle:
        // Its harmonics fall at 12 dB per octave, so the naive shape aliases little.
        out = static_cast<float>(4.0 * std::fabs(t - 0.5) - 1.0);
        break;
    case Wave::Square:
    case Wave::Pulse: {
        double pw = (w == Wave::Pulse) ? std::clamp(static_cast<double>(pulseWidth), 0.05, 0.95) : 0.5;
        out = t < pw ? 1.0f : -1.0f;
        out += polyBlep(t, dt);
        // The falling edge lies at pw, so its correction needs the phase measured from there,
        // wrapped back into 0 to 1.
        double t2 = t - pw;
        if (t2 < 0.0)
            t2 += 1.0;
        out -= polyBlep(t2, dt);
        break;
    }
    }
    phase += dt;
    if (phase >= 1.0)
        phase -= 1.0;
    return out;
}

namespace {
// Per-sample coefficient of an exponential approach that closes 99 % of the gap in `seconds`.
float approachCoef(float seconds)
{
    float n = std::max(seconds, 1e-4f) * kSampleRate;
    // After n samples the remaining gap is multiplied down to 0.01. For 0.1 s n is 4410 and the
    // coefficient about 0.00104.
    return 1.0f - std::exp(std::log(0.01f) / n);
}
}  // namespace

void Adsr::gateOn()
{
    // The level is kept, so a retriggered note climbs from where it is instead of dropping to zero
    // first.
    stage = Attack;
}
void Adsr::gateOff()
{
    if (stage != Idle)
        stage = Release;
}

float Adsr::next()
{
    switch (stage) {
    case Idle:
        level = 0.0f;
        break;
    case Attack:
        level += 1.0f / (std::max(attack, 1e-4f) * kSampleRate);
        if (level >= 1.0f) {
            level = 1.0f;
            stage = Decay;
        }
        break;
    case Decay:
        if (decay != decayFor) {
            decayFor = decay;
            decayCoef = approachCoef(decay);
        }
        level += (sustain - level) * decayCoef;
        // An exponential only creeps towards its goal, so the last 0.0001 is closed by hand to let
        // the stage end.
        if (std::fabs(level - sustain) < 1e-4f) {
            level = sustain;
            stage = Sustain;
        }
        break;
    case Sustain:
        level = sustain;
        // With no sustain the envelope goes idle by itself, so active turns false without a
        // gateOff.
        if (sustain <= 0.0f)
            stage = Idle;
        break;
    case Release:
        if (release != releaseFor) {
            releaseFor = release;
            releaseCoef = approachCoef(release);
        }
        level -= level * releaseCoef;
        if (level < 1e-4f) {
            level = 0.0f;
            stage = Idle;
        }
        break;
    }
    return level;
}

void Svf::set(float hz, float q)
{
    // The tangent grows without bound towards half the sample rate, hence the upper limit.
    float fc = std::clamp(hz, 5.0f, 0.49f * kSampleRate);
    g = static_cast<float>(std::tan(kPi * fc / kSampleRate));
    k = 1.0f / std::max(q, 0.05f);
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
}

void Svf::process(float x)
{
    float v3 = x - ic2;
    float v1 = a1 * ic1 + a2 * v3;
    float v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2.0f * v1 - ic1;
    ic2 = 2.0f * v2 - ic2;
    low = v2;
    band = v1;
    high = x - k * v1 - v2;
}

void OnePole::set(float hz)
{
    a = 1.0f - static_cast<float>(std::exp(-2.0 * kPi * hz / kSampleRate));
}

double Biquad::process(double x)
{
    double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    // The older values move first; the other order would overwrite x1 and y1 before they are
    // passed on.
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

void Automation::add(double seconds, float value)
{
    times.push_back(seconds);
    values.push_back(value);
}

float Automation::at(long sample)
{
    if (times.empty())
        return fallback;
    // Time of the sample in double: a float would lose whole samples after a few minutes.
    const double t = static_cast<double>(sample) / kSampleRate;
    // The cursor is stale if the index went backwards, so the search restarts from the first
    // point.
    if (cursor >= times.size() || (cursor > 0 && times[cursor - 1] > t))
        cursor = 0;
    // Points at exactly t are passed too. At a step the cursor therefore skips both points and the
    // later value holds, and tb is always greater than ta in the division below.
    while (cursor < times.size() && times[cursor] <= t)
        ++cursor;
    // cursor: the first point after t.
    if (cursor == 0)
        return values.front();
    if (cursor == times.size())
        return values.back();
    const double ta = times[cursor - 1], tb = times[cursor];
    const double x = (t - ta) / (tb - ta);
    return static_cast<float>(values[cursor - 1] + (values[cursor] - values[cursor - 1]) * x);
}

// The pole sits just inside 1; at 5 Hz r is about 0.99929.
DcBlocker::DcBlocker(float hz) : r(static_cast<float>(1.0 - 2.0 * kPi * hz / kSampleRate)) {}

}  // namespace music
