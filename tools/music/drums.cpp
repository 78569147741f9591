/*
 * Synthesizes drum hits sample by sample from sines, square waves, noise and filters under
 * exponential envelopes. A trigger starts a fresh hit and moves one that still rings to a second
 * slot, where it fades; each call for a sample sums both slots through render, which also advances
 * the clock of the hit it draws. Phases, filter memory and time belong to the hit, while the two
 * noise generators belong to the drum and serve both slots. Filter cutoffs are fixed when a hit
 * starts, but pitches and envelopes read the parameters on every sample.
 */
#include "drums.h"

#include <algorithm>
#include <cmath>

namespace music {

namespace {
// exp(-6.9 t / d) falls by 60 dB after d seconds.
float decayEnv(float t, float d)
{
    return std::exp(-6.9f * t / d);
}
// A replaced hit fades out over this long: short enough not to smear the new
// hit, long enough that the fall is no sharper than the hit's own waveform.
constexpr float kRetriggerFade = 0.006f;
}  // namespace

// The right channel's seed is scrambled from the left one, with 32-bit wraparound, so one seed
// reproduces both noise streams.
Drum::Drum(const DrumParams &params, uint32_t seed) : p(params), noiseL(seed), noiseR(seed * 2654435761u + 77u)
{
    setFilters(hit);
    setFilters(old);
}

// This has to run after each reset of a hit, because a fresh filter has zero coefficients and its
// low-pass output would stay silent.
void Drum::setFilters(DrumHit &h) const
{
    for (int c = 0; c < 2; ++c) {
        switch (p.kind) {
        case DrumKind::Kick:
            h.filter[c].set(3000.0f, 0.7f);
            break;
        case DrumKind::Snare:
            h.filter[c].set(5200.0f * p.tune, 0.8f);
            h.filter2[c].set(1800.0f, 0.7f);
            break;
        case DrumKind::Hat:
            h.filter[c].set(7500.0f + 3000.0f * p.tone, 0.9f);
            break;
        case DrumKind::Clap:
            h.filter[c].set(1150.0f * p.tune, 2.2f);
            break;
        case DrumKind::Cymbal:
            h.filter[c].set(4200.0f + 2500.0f * p.tone, 0.7f);
            h.filter2[c].set(9000.0f, 0.6f);
            break;
        }
    }
}

void Drum::trigger(float vel)
{
    if (ringing(hit)) {
        // Copying the whole hit keeps its phases and filter memory, so the old wave carries on
        // without a jump. The step is 1 / 264.6, so the fade lasts about 265 samples.
        old = hit;
        old.fadeStep = 1.0f / (kRetriggerFade * kSampleRate);
    }
    hit = DrumHit{};
    setFilters(hit);
    hit.t = 0.0f;
    hit.velocity = vel;
}

bool Drum::ringing(const DrumHit &h) const
{
    // At 1.6 times the decay the envelope is down by about 96 dB; a decay of 0.3 gives 0.53 s in
    // total. A hit that was never triggered has a huge t and counts as silent.
    return h.fade > 0.0f && h.t < p.decay * 1.6f + 0.05f;
}

bool Drum::active() const
{
    return ringing(hit) || ringing(old);
}

void Drum::next(float &left, float &right)
{
    left = right = 0.0f;
    if (ringing(old))
        render(old, left, right);
    if (ringing(hit)) {
        render(hit, left, right);
    } else {
        hit.t += 1.0f / kSampleRate;
    }
}

float Drum::next()
{
    float l, r;
    next(l, r);
    return 0.5f * (l + r);
}

void Drum::render(DrumHit &h, float &left, float &right)
{
    const float t = h.t;
    float outL = 0.0f, outR = 0.0f;
    const float pi2 = 2.0f * static_cast<float>(kPi);
    switch (p.kind) {
    case DrumKind::Kick: {
        // A sine that sweeps down from a punchy start to the fundamental, plus a short click.
        float hz = (52.0f + 160.0f * std::exp(-t / 0.03f)) * p.tune;
        // The phase is accumulated because the pitch changes on each sample; computing it as hz
        // times t would bend the sweep. With tune 1 the pitch falls from 212 Hz towards 52 Hz.
        h.bodyPhase += hz / kSampleRate;
        if (h.bodyPhase >= 1.0)
            h.bodyPhase -= 1.0;
        float body = std::sin(pi2 * static_cast<float>(h.bodyPhase));
        // The saturation comes before the envelope, so the timbre stays the same as the body dies
        // away.
        body = std::tanh(1.6f * body) * decayEnv(t, p.decay);
        float click = h.filter[0].lowpass(noiseL.next()) * decayEnv(t, 0.012f) * p.tone;
        outL = outR = body + click;
        break;
    }
    case DrumKind::Snare: {
        float hz = (190.0f + 60.0f * std::exp(-t / 0.02f)) * p.tune;
        h.bodyPhase += hz / kSampleRate;
        if (h.bodyPhase >= 1.0)
            h.bodyPhase -= 1.0;
        float body = std::sin(pi2 * static_cast<float>(h.bodyPhase)) * decayEnv(t, 0.11f) * p.tone;
        float nl = noiseL.next(), nr = noiseR.next();
        // Width blends from the left noise at 0 to the right channel's own noise at 1.
        nr = nl + p.width * (nr - nl);
        float env = 1.8f * decayEnv(t, p.decay) * (1.0f - 0.5f * p.tone);
        h.filter[0].process(nl);
        h.filter[1].process(nr);
        // Taking the darker low-pass away from the brighter one leaves the band between the two
        // cutoffs. It reads the low outputs that the process calls just above have updated.
        outL = body + (h.filter[0].low - h.filter2[0].lowpass(h.filter[0].low)) * env;
        outR = body + (h.filter[1].low - h.filter2[1].lowpass(h.filter[1].low)) * env;
        break;
    }
    case DrumKind::Hat:
    case DrumKind::Cymbal: {
        // Six detuned square waves at inharmonic ratios give the metallic ring.
        static constexpr float kRatios[6] = {1.0f, 1.342f, 1.2312f, 1.6532f, 1.9523f, 2.1523f};
        float metal = 0.0f;
        for (int i = 0; i < 6; ++i)
            metal += h.osc[i].next(Wave::Square, 330.0f * kRatios[i] * p.tune);
        metal *= 0.10f + 0.08f * p.tone;
        float nl = noiseL.next(), nr = noiseR.next();
        nr = nl + p.width * (nr - nl);
        float hl = h.filter[0].highpass(metal + nl * 0.6f);
        float hr = h.filter[1].highpass(metal + nr * 0.6f);
        if (p.kind == DrumKind::Cymbal) {
            hl = h.filter2[0].lowpass(hl) * 1.2f;
            hr = h.filter2[1].lowpass(hr) * 1.2f;
        }
        // The ramp of 0.8 ms, about 35 samples, starts the hit from zero instead of with a step.
        float env = std::min(1.0f, t / 0.0008f) * decayEnv(t, p.decay);
        outL = hl * env;
        outR = hr * env;
        break;
    }
    case DrumKind::Clap: {
        // Three quick bursts, then the tail: hands that do not meet at once.
        float env = 0.0f;
        for (float start : {0.0f, 0.011f, 0.023f}) {
            float dt = t - start;
            if (dt >= 0.0f)
                env = std::max(env, decayEnv(dt, 0.03f));
        }
        // The largest envelope wins instead of the sum, so the level never exceeds 1. With a decay
        // of 0.3 the tail overtakes the third burst about 2.5 ms after it starts.
        if (t > 0.023f)
            env = std::max(env, 0.6f * decayEnv(t - 0.023f, p.decay));
        float nl = noiseL.next(), nr = noiseR.next();
        nr = nl + p.width * (nr - nl);
        outL = h.filter[0].bandpass(nl) * 2.6f * env;
        outR = h.filter[1].bandpass(nr) * 2.6f * env;
        break;
    }
    }
    h.t += 1.0f / kSampleRate;
    float g = h.velocity;
    // Only a replaced hit has a step. Once its fade reaches zero, ringing reports false and the
    // slot falls silent.
    if (h.fadeStep > 0.0f) {
        g *= h.fade;
        h.fade = std::max(0.0f, h.fade - h.fadeStep);
    }
    // The output is added, not assigned, so the old and the new hit mix; next clears both channels
    // beforehand.
    left += outL * g;
    right += outR * g;
}

}  // namespace music
