/*
 * Turns notes into stereo samples. The pool picks a voice for a note and starts it from a patch;
 * each render call then adds one sample per active voice to the caller's left and right. A voice
 * keeps a pointer to its patch, so the patch has to outlive the note. Within a voice the sound
 * runs from the FM pair or oscillators, the sub and the noise through the filter and optional
 * saturation to the amplitude envelope, whose state alone tells whether the voice is free.
 */
#include "voices.h"

#include <algorithm>
#include <cmath>

namespace music {

namespace {
// Copies the settings only. Level and stage stay untouched, which lets a stolen voice attack from
// its present level.
void applyEnv(Adsr &a, const EnvParams &e)
{
    a.attack = e.attack;
    a.decay = e.decay;
    a.sustain = e.sustain;
    a.release = e.release;
}
}  // namespace

void Voice::start(const Patch &p, float n, float vel, float br, long lengthSamples, uint32_t seed, float fromNote)
{
    patch = &p;
    note = n;
    velocity = vel;
    bright = br;
    // At least 1, because render tests for a value above 0 before it counts down; with 0 the gate
    // would never close and the note would hang.
    samplesToRelease = std::max(1L, lengthSamples);
    age = 0;
    // The product wraps modulo 2^32 and spreads the pool's consecutive seeds far apart.
    noise = Noise(seed * 2654435761u + 1u);
    // Spread the start phases so unison stacks do not begin in lockstep (fixed, seed-driven).
    for (int i = 0; i < kMaxUnison; ++i) {
        osc1[i].phase = (noise.next() + 1.0f) * 0.5f;
        osc2[i].phase = (noise.next() + 1.0f) * 0.5f;
    }
    // A stolen voice keeps its level and filter memory, so the new attack starts
    // where the old sound was instead of clicking down to zero.
    if (!amp.active()) {
        subOsc.phase = 0.0;
        filterL.reset();
        filterR.reset();
        amp.level = 0.0f;
        filt.level = 0.0f;
    }
    // Gliding from note 60 to note 64 gives -4, which render adds and lets decay to 0. The pool's
    // initial lastNote of -1 means there is nothing to glide from.
    glideFrom = (p.glide > 0.0f && fromNote >= 0.0f) ? fromNote - n : 0.0f;
    for (int i = 0; i < kMaxUnison; ++i) {
        drift[i] = noise.next();
        driftGoal[i] = noise.next();
    }
    carPhase = modPhase = 0.0;
    // A pitch no note reaches, so the first render computes lastHz afresh.
    lastPitch = -1000.0f;
    applyEnv(amp, p.amp);
    applyEnv(filt, p.filt);
    amp.gateOn();
    filt.gateOn();
    filterCountdown = 0;
}

void Voice::render(float &left, float &right, float cutoffOctaves)
{
    const Patch &p = *patch;
    // Once the count is at 0 the first test fails, so the gates close a single time per note.
    if (samplesToRelease > 0 && --samplesToRelease == 0) {
        amp.gateOff();
        filt.gateOff();
    }
    ++age;
    float pitch = note;
    if (p.vibratoDepth > 0.0f) {
        vibPhase += p.vibratoRate / kSampleRate;
        if (vibPhase >= 1.0f)
            vibPhase -= 1.0f;
        // Vibrato fades in over the first half second, as a player would add it.
        float fadeIn = std::min(1.0f, age / (0.5f * kSampleRate));
        pitch += p.vibratoDepth * fadeIn * std::sin(2.0f * static_cast<float>(kPi) * vibPhase);
    }
    const float ageSec = static_cast<float>(age) / kSampleRate;
    // exp(-4.6) is about 0.01, so 1 % of the interval is left after p.glide seconds. start leaves
    // glideFrom at 0 when p.glide is not positive, which keeps this division valid.
    if (glideFrom != 0.0f)
        pitch += glideFrom * std::exp(-4.6f * ageSec / p.glide);
    if (p.pitchEnv != 0.0f)
        pitch += p.pitchEnv * std::exp(-4.6f * ageSec / p.pitchDecay);
    if (pitch != lastPitch) {
        lastPitch = pitch;
        lastHz = noteToHz(pitch);
    }
    const float hz = lastHz;
    int n = std::clamp(p.unison, 1, kMaxUnison);
    // age was raised to 1 before the first sample gets here, so ratio and pan are filled before
    // the oscillators below use them, then refreshed every 64 samples.
    if ((age & 63) == 1) {
        // Each oscillator wanders towards a random goal and picks a new one on arrival,
        // a slow random walk of a few cents like an analogue oscillator's. The detune
        // ratios follow at this control rate; a power per sample and oscillator is costly.
        for (int i = 0; i < n; ++i) {
            if (p.drift > 0.0f) {
                drift[i] += (driftGoal[i] - drift[i]) * 0.004f;
                if (std::fabs(driftGoal[i] - drift[i]) < 0.05f)
                    driftGoal[i] = noise.next();
            }
            float pos = n == 1 ? 0.0f : (2.0f * i / (n - 1) - 1.0f);  // -1 .. 1 across the stack
            // Semitones over 12 make octaves; the 0.01 turns drift from cents into semitones.
            ratio[i] = std::pow(2.0f, (pos * p.spread + 0.01f * p.drift * drift[i]) / 12.0f);
            float pan = 0.5f + 0.5f * pos * p.width;
            // Square roots keep the power constant, as the two squares add up to 1. With pos 1 and
            // width 0.7, pan is 0.85 and the gains are about 0.39 left and 0.92 right.
            panL[i] = std::sqrt(1.0f - pan);
            panR[i] = std::sqrt(pan);
        }
    }
    const float detune2Ratio = p.mix2 > 0.0f ? std::pow(2.0f, p.detune2 / 12.0f) : 1.0f;
    float l = 0.0f, r = 0.0f;
    if (p.fmIndex > 0.0f) {
        float idx = p.fmIndex * (p.fmSustain + (1.0f - p.fmSustain) * std::exp(-4.6f * ageSec / p.fmDecay));
        modPhase += static_cast<double>(hz * p.fmRatio) / kSampleRate;
        carPhase += static_cast<double>(hz) / kSampleRate;
        // Keeping the phases within one cycle preserves their precision over a long note.
        modPhase -= std::floor(modPhase);
        carPhase -= std::floor(carPhase);
        float m = std::sin(2.0f * static_cast<float>(kPi * modPhase));
        float s = p.osc1 * std::sin(2.0f * static_cast<float>(kPi * carPhase) + idx * m);
        l += s * 0.7071f;
        r += s * 0.7071f;
    }
    for (int i = 0; i < n; ++i) {
        float s =
            (p.osc1 > 0.0f && p.fmIndex <= 0.0f) ? p.osc1 * osc1[i].next(p.wave1, hz * ratio[i], p.pulseWidth) : 0.0f;
        if (p.mix2 > 0.0f) {
            s += p.mix2 * osc2[i].next(p.wave2, hz * ratio[i] * detune2Ratio, p.pulseWidth);
        }
        l += s * panL[i];
        r += s * panR[i];
    }
    // Detuned oscillators add up roughly in power, so a stack of 4 is halved. The sub and the
    // noise join afterwards and are not scaled by the stack size.
    float norm = 1.0f / std::sqrt(static_cast<float>(n));
    l *= norm;
    r *= norm;
    if (p.sub > 0.0f) {
        float s = p.sub * subOsc.next(Wave::Sine, hz * 0.5f);
        l += s * 0.7071f;
        r += s * 0.7071f;
    }
    if (p.noise > 0.0f) {
        float s = p.noise * noise.next();
        l += s * 0.7071f;
        r += s * 0.7071f;
    }
    // Advanced on every sample, even when the filter is not updated, so that the envelope keeps
    // its timing.
    float fenv = filt.next();
    if (filterCountdown-- <= 0) {
        // The tangent in the filter set-up is costly; a 32-sample control rate is inaudible.
        filterCountdown = 31;
        // Uses the played note, not the gliding pitch. Note 72 with keyTrack 0.5 adds half an
        // octave, raising a cutoff of 2000 Hz to about 2828 Hz.
        float octaves =
            p.envAmount * fenv + p.brightRange * bright + p.keyTrack * (note - 60.0f) / 12.0f + cutoffOctaves;
        float fc = std::min(p.cutoff * std::pow(2.0f, octaves), 18000.0f);
        filterL.set(fc, p.q);
        filterR.set(fc, p.q);
    }
    filterL.process(l);
    filterR.process(r);
    switch (p.mode) {
    case FilterMode::Low:
        l = filterL.low;
        r = filterR.low;
        break;
    case FilterMode::Band:
        l = filterL.band;
        r = filterR.band;
        break;
    case FilterMode::High:
        l = filterL.high;
        r = filterR.high;
        break;
    }
    if (p.drive > 0.0f) {
        // Drive 0.5 gives d = 3: quiet signals gain sqrt(3), about 1.73, while loud ones level off
        // near 0.58 before the DC blocker.
        float d = 1.0f + 4.0f * p.drive;
        l = dcL.process(std::tanh(l * d) / std::sqrt(d));
        r = dcR.process(std::tanh(r * d) / std::sqrt(d));
    }
    float a = amp.next() * velocity * p.gain;
    left += l * a;
    right += r * a;
}

// Tries the three choices in turn, each only if the one before found nothing. The last resort
// begins at voices[0], so the pool needs at least one voice. lastNote belongs to the pool, so a
// glide starts from the previous note whichever voice played it.
void VoicePool::noteOn(const Patch &p, float note, float vel, float bright, long lengthSamples)
{
    Voice *pick = nullptr;
    for (auto &v : voices) {
        if (!v.active()) {
            pick = &v;
            break;
        }
    }
    if (!pick) {
        for (auto &v : voices) {
            if (v.amp.stage == Adsr::Release && (!pick || v.amp.level < pick->amp.level))
                pick = &v;
        }
    }
    if (!pick) {
        pick = &voices[0];
        for (auto &v : voices) {
            if (v.age > pick->age)
                pick = &v;
        }
    }
    pick->start(p, note, vel, bright, lengthSamples, seedCounter++, lastNote);
    lastNote = note;
}

int VoicePool::activeCount() const
{
    int n = 0;
    for (const auto &v : voices)
        n += v.active() ? 1 : 0;
    return n;
}

void VoicePool::render(float &left, float &right, float cutoffOctaves)
{
    for (auto &v : voices) {
        if (v.active())
            v.render(left, right, cutoffOctaves);
    }
}

}  // namespace music
