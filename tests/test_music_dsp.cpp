// Unit tests of the synthesizer's signal processing: where a fault would only be
// heard, never seen, these pin it to numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "drums.h"
#include "dsp.h"
#include "effects.h"
#include "voices.h"

using namespace music;

namespace {
// Amplitude of the component at `hz` in a signal holding a whole number of its periods.
double amplitudeAt(const std::vector<float> &x, double hz)
{
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        double a = 2.0 * kPi * hz * static_cast<double>(i) / kSampleRate;
        re += x[i] * std::cos(a);
        im += x[i] * std::sin(a);
    }
    return 2.0 * std::hypot(re, im) / static_cast<double>(x.size());
}

// Largest component below 15 kHz that is not a harmonic of 1 kHz, relative to the
// fundamental, in dB. One second of a 1 kHz tone: harmonics sit on multiples of
// 1000 Hz and everything folded back from above Nyquist on the other multiples of 100 Hz.
double worstAliasDb(const std::vector<float> &x)
{
    double fundamental = amplitudeAt(x, 1000.0);
    double worst = 0.0;
    for (int hz = 100; hz < 15000; hz += 100) {
        if (hz % 1000 == 0)
            continue;
        worst = std::max(worst, amplitudeAt(x, hz));
    }
    return 20.0 * std::log10(worst / fundamental);
}

double rms(const std::vector<float> &x, size_t from)
{
    double s = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        s += static_cast<double>(x[i]) * x[i];
    return std::sqrt(s / static_cast<double>(x.size() - from));
}

std::vector<float> sine(double hz, double amplitude, double seconds, double phase = 0.0)
{
    std::vector<float> x(static_cast<size_t>(seconds * kSampleRate));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2.0 * kPi * hz * i / kSampleRate + phase));
    return x;
}
}  // namespace

TEST(Oscillator, BandLimitedWavesKeepAliasesFarBelowTheFundamental)
{
    const double kLimitDb = -45.0;
    for (Wave w : {Wave::Saw, Wave::Square, Wave::Pulse}) {
        Osc osc;
        std::vector<float> x(kSampleRate);
        for (auto &s : x)
            s = osc.next(w, 1000.0f, 0.3f);
        EXPECT_LT(worstAliasDb(x), kLimitDb) << "wave " << static_cast<int>(w);
    }
    // The measure itself must see aliasing where there is some: a naive saw fails it.
    std::vector<float> naive(kSampleRate);
    for (size_t i = 0; i < naive.size(); ++i) {
        double t = std::fmod(1000.0 * static_cast<double>(i) / kSampleRate, 1.0);
        naive[i] = static_cast<float>(2.0 * t - 1.0);
    }
    EXPECT_GT(worstAliasDb(naive), kLimitDb);
}

TEST(Oscillator, SawHasTheExpectedHarmonicAmplitudes)
{
    Osc osc;
    std::vector<float> x(kSampleRate);
    for (auto &s : x)
        s = osc.next(Wave::Saw, 1000.0f);
    // A saw's k-th harmonic has amplitude 2 / (k pi).
    for (int k = 1; k <= 4; ++k)
        EXPECT_NEAR(amplitudeAt(x, 1000.0 * k), 2.0 / (k * kPi), 0.02) << "harmonic " << k;
}

TEST(Filter, ResponseAroundTheCutoff)
{
    struct Case {
        FilterMode mode;
        float cutoff;
        double probe;  // multiple of the cutoff
        double expectDb;
        double tolDb;
    };
    const Case cases[] = {
        {FilterMode::Low, 1000.0f, 1.0, -3.01, 0.3}, {FilterMode::Low, 1000.0f, 0.1, 0.0, 0.2},
        {FilterMode::Low, 1000.0f, 4.0, -24.1, 1.5}, {FilterMode::Low, 100.0f, 1.0, -3.01, 0.3},
        {FilterMode::Low, 8000.0f, 1.0, -3.01, 0.3}, {FilterMode::High, 1000.0f, 1.0, -3.01, 0.3},
        {FilterMode::High, 1000.0f, 10.0, 0.0, 0.2}, {FilterMode::High, 1000.0f, 0.25, -24.1, 1.5},
    };
    for (const Case &c : cases) {
        Svf f;
        f.set(c.cutoff, 0.7071f);
        std::vector<float> in = sine(c.cutoff * c.probe, 0.5, 0.5);
        std::vector<float> out(in.size());
        for (size_t i = 0; i < in.size(); ++i) {
            f.process(in[i]);
            out[i] = c.mode == FilterMode::Low ? f.low : f.high;
        }
        double db = 20.0 * std::log10(rms(out, in.size() / 2) / rms(in, in.size() / 2));
        EXPECT_NEAR(db, c.expectDb, c.tolDb) << "cutoff " << c.cutoff << " probe x" << c.probe;
    }
}

TEST(Filter, StaysBoundedAtExtremeResonanceWhileTheCutoffSweeps)
{
    Svf f;
    Noise noise(7);
    float worst = 0.0f;
    const int n = 4 * kSampleRate;
    for (int i = 0; i < n; ++i) {
        // Sweep 20 Hz to Nyquist and back every second, at a resonance far beyond any patch's.
        double phase = std::fmod(static_cast<double>(i) / kSampleRate, 1.0);
        double tri = phase < 0.5 ? 2.0 * phase : 2.0 - 2.0 * phase;
        f.set(static_cast<float>(20.0 * std::pow(1100.0, tri)), 60.0f);
        f.process(noise.next());
        ASSERT_TRUE(std::isfinite(f.low) && std::isfinite(f.band) && std::isfinite(f.high)) << "sample " << i;
        worst = std::max(worst, std::fabs(f.low));
    }
    EXPECT_LT(worst, 200.0f);
}

TEST(Envelope, StagesTakeTheirStatedTimes)
{
    Adsr env;
    env.attack = 0.010f;
    env.decay = 0.100f;
    env.sustain = 0.5f;
    env.release = 0.200f;
    env.gateOn();
    const int attack = static_cast<int>(0.010f * kSampleRate);
    for (int i = 0; i < attack - 2; ++i)
        env.next();
    EXPECT_LT(env.level, 1.0f);
    env.next();
    env.next();
    env.next();
    EXPECT_EQ(env.stage, Adsr::Decay) << "the peak comes after the attack time";
    for (int i = 0; i < static_cast<int>(0.100f * kSampleRate); ++i)
        env.next();
    EXPECT_NEAR(env.level, 0.5f, 0.006f) << "within 1 % of the gap after the decay time";
    for (int i = 0; i < kSampleRate / 2; ++i)
        env.next();
    EXPECT_FLOAT_EQ(env.level, 0.5f);
    env.gateOff();
    for (int i = 0; i < static_cast<int>(0.200f * kSampleRate); ++i)
        env.next();
    EXPECT_NEAR(env.level, 0.005f, 0.0005f) << "1 % of the sustain level after the release time";
    for (int i = 0; i < static_cast<int>(0.200f * kSampleRate); ++i)
        env.next();
    EXPECT_FALSE(env.active());
    EXPECT_EQ(env.level, 0.0f);
}

TEST(Limiter, NeverExceedsTheCeiling)
{
    const float ceiling = dbToGain(-2.0f);
    struct Case {
        const char *name;
        std::vector<float> left, right;
    };
    std::vector<Case> cases;
    cases.push_back({"sine 12 dB over", sine(997.0, 4.0, 1.0), sine(997.0, 3.0, 1.0)});
    // A quarter-rate sine sampled 45 degrees off its crest: every sample is at 0.707 of the peak between them.
    cases.push_back({"inter-sample peaks", sine(11025.0, 1.0, 1.0, kPi / 4), sine(11025.0, 1.0, 1.0, kPi / 4)});
    {
        Noise noise(3);
        std::vector<float> l(kSampleRate), r(kSampleRate);
        for (size_t i = 0; i < l.size(); ++i) {
            float burst = (i / 2205) % 2 ? 6.0f : 0.2f;  // 50 ms bursts, 25 dB apart
            l[i] = burst * noise.next();
            r[i] = burst * noise.next();
        }
        cases.push_back({"noise bursts", l, r});
    }
    for (auto &c : cases) {
        limitStereo(c.left, c.right, ceiling, 3.0f, 100.0f);
        float samplePeak = 0.0f;
        for (size_t i = 0; i < c.left.size(); ++i)
            samplePeak = std::max({samplePeak, std::fabs(c.left[i]), std::fabs(c.right[i])});
        EXPECT_LE(samplePeak, ceiling) << c.name;
        EXPECT_LE(std::max(truePeak(c.left), truePeak(c.right)), ceiling * dbToGain(0.1f)) << c.name;
    }
}

TEST(Limiter, LeavesQuietSignalsAlone)
{
    std::vector<float> l = sine(440.0, 0.3, 0.5), r = sine(660.0, 0.3, 0.5);
    const std::vector<float> l0 = l, r0 = r;
    limitStereo(l, r, dbToGain(-1.0f), 3.0f, 100.0f);
    EXPECT_EQ(l, l0);
    EXPECT_EQ(r, r0);
}

TEST(TruePeak, FindsThePeakBetweenSamples)
{
    // Every sample of this sine is at 0.707; the peak between them is 1.
    std::vector<float> x = sine(11025.0, 1.0, 0.2, kPi / 4);
    float samplePeak = 0.0f;
    for (float v : x)
        samplePeak = std::max(samplePeak, std::fabs(v));
    EXPECT_NEAR(samplePeak, 0.7071f, 0.001f);
    EXPECT_NEAR(truePeak(x), 1.0f, 0.03f);
}

TEST(Loudness, SineReferenceAndGating)
{
    // A 1 kHz sine at -20 dBFS in both channels reads -20 LUFS.
    std::vector<float> l = sine(1000.0, 0.1, 10.0), r = l;
    EXPECT_NEAR(integratedLoudness(l, r), -20.0, 0.1);
    // Silence falls under the absolute gate and does not pull the figure down (beyond
    // the few blocks that straddle the end of the tone).
    std::vector<float> ls = l, rs = r;
    ls.resize(ls.size() * 2, 0.0f);
    rs.resize(rs.size() * 2, 0.0f);
    EXPECT_NEAR(integratedLoudness(ls, rs), -20.0, 0.1);
    // A passage 20 dB quieter is below the relative gate and is ignored too.
    std::vector<float> quiet = sine(1000.0, 0.01, 10.0);
    std::vector<float> lq = l, rq = r;
    lq.insert(lq.end(), quiet.begin(), quiet.end());
    rq.insert(rq.end(), quiet.begin(), quiet.end());
    EXPECT_NEAR(integratedLoudness(lq, rq), -20.0, 0.1);
}

TEST(Delay, RepeatsAfterItsTimeAndDecays)
{
    StereoDelay d(0.1f, 0.1f, 0.5f, 20000.0f);
    std::vector<float> outL(kSampleRate / 2), outR(kSampleRate / 2);
    for (size_t i = 0; i < outL.size(); ++i)
        d.process(i == 0 ? 1.0f : 0.0f, i == 0 ? 1.0f : 0.0f, outL[i], outR[i]);
    const size_t tap = static_cast<size_t>(0.1f * kSampleRate);
    EXPECT_FLOAT_EQ(outL[tap], 1.0f);  // the mono sum of the impulse, on the left first
    EXPECT_FLOAT_EQ(outR[tap], 0.0f);
    EXPECT_GT(outR[2 * tap], 0.3f);  // then bouncing to the right, quieter
    EXPECT_LT(outR[2 * tap], 0.5f);
}

TEST(Reverb, TailDecaysAtTheStatedRate)
{
    Reverb rv(2.0f, 20000.0f, 0.01f);
    std::vector<float> l(3 * kSampleRate), r(3 * kSampleRate);
    Noise noise(11);
    for (size_t i = 0; i < l.size(); ++i) {
        float in = i < static_cast<size_t>(kSampleRate / 10) ? noise.next() : 0.0f;
        rv.process(in, in, l[i], r[i]);
    }
    auto windowRms = [&](double t) {
        size_t a = static_cast<size_t>(t * kSampleRate), n = kSampleRate / 10;
        double s = 0.0;
        for (size_t i = a; i < a + n; ++i)
            s += l[i] * l[i] + r[i] * r[i];
        return std::sqrt(s / n);
    };
    // 60 dB in 2 s is 30 dB per second; allow the slack of a short measurement.
    double drop = 20.0 * std::log10(windowRms(0.5) / windowRms(1.5));
    EXPECT_NEAR(drop, 30.0, 4.0);
}

TEST(Automation, InterpolatesAtEverySampleAndStepsWhereTwoPointsMeet)
{
    Automation a;
    a.add(0.5, 0.0f);
    a.add(1.5, 1.0f);
    a.add(2.0, 1.0f);
    a.add(2.0, -1.0f);  // a step at 2 s
    for (long n = 0; n < 3 * kSampleRate; ++n) {
        double t = static_cast<double>(n) / kSampleRate;
        double want = t < 0.5 ? 0.0 : t < 1.5 ? t - 0.5 : t < 2.0 ? 1.0 : -1.0;
        ASSERT_NEAR(a.at(n), want, 1e-6) << "sample " << n;
    }
    // Asked out of order (a second pass over the same lane), it still answers right.
    EXPECT_NEAR(a.at(kSampleRate), 0.5, 1e-6);
    EXPECT_NEAR(a.at(kSampleRate / 4), 0.0, 1e-6);
    Automation empty;
    empty.fallback = 0.25f;
    EXPECT_EQ(empty.at(1000), 0.25f);
}

TEST(DcBlocker, RemovesAnOffsetAndKeepsTheBass)
{
    DcBlocker dc;
    std::vector<float> x = sine(40.0, 0.5, 4.0);
    std::vector<float> y(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        y[i] = dc.process(x[i] + 0.2f);
    double mean = 0.0;
    const size_t settled = 2 * kSampleRate;
    for (size_t i = settled; i < y.size(); ++i)
        mean += y[i];
    mean /= static_cast<double>(y.size() - settled);
    EXPECT_LT(std::fabs(mean), 1e-3);
    std::vector<float> tail(y.begin() + static_cast<long>(settled), y.end());
    EXPECT_NEAR(amplitudeAt(tail, 40.0), 0.5, 0.01);  // 40 Hz passes within 0.2 dB
}

TEST(Drum, ARetriggerWhileRingingHasNoStep)
{
    // The largest sample-to-sample change around a retrigger may be no larger than
    // that of a fresh hit on silence: the ringing hit must not be cut off at once.
    // From the last sample before the hit (`before`) through `samples` after it.
    auto largestStep = [](Drum &d, float before, int samples) {
        float prev = before, worst = 0.0f;
        for (int i = 0; i < samples; ++i) {
            float s = d.next();
            worst = std::max(worst, std::fabs(s - prev));
            prev = s;
        }
        return worst;
    };
    // Kick bodies without their noise click, so that any step is the body's: the
    // heartbeat's low boom (a long ring) and the kick.
    const DrumParams kinds[] = {{DrumKind::Kick, 0.85f, 0.7f, 0.0f, 0.0f}, {DrumKind::Kick, 1.0f, 0.38f, 0.0f, 0.0f}};
    for (const DrumParams &p : kinds) {
        Drum fresh(p);
        fresh.trigger(1.0f);
        const float freshStep = largestStep(fresh, 0.0f, 220);

        Drum d(p);
        d.trigger(1.0f);
        // Ring past the attack's pitch sweep, until the body sits at a large value, then strike again.
        float s = 0.0f;
        for (int i = 0; i < kSampleRate * 6 / 100; ++i)
            s = d.next();
        for (int i = 0; i < kSampleRate / 10 && std::fabs(s) < 0.15f; ++i)
            s = d.next();
        ASSERT_GE(std::fabs(s), 0.15f) << "case " << &p - kinds;
        d.trigger(1.0f);
        EXPECT_LE(largestStep(d, s, 220), freshStep + 0.02f) << "case " << &p - kinds;
    }
}
