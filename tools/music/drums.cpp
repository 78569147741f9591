#include "drums.h"

#include <algorithm>
#include <cmath>

namespace music {

namespace {
// exp(-6.9 t / d) falls by 60 dB after d seconds.
float decayEnv(float t, float d) { return std::exp(-6.9f * t / d); }
}  // namespace

Drum::Drum(const DrumParams &params, uint32_t seed) : p(params), noise(seed) {
  switch (p.kind) {
    case DrumKind::Kick: filter.set(3000.0f, 0.7f); break;
    case DrumKind::Snare: filter.set(5200.0f * p.tune, 0.8f); filter2.set(1800.0f, 0.7f); break;
    case DrumKind::Hat: filter.set(7500.0f + 3000.0f * p.tone, 0.9f); break;
    case DrumKind::Clap: filter.set(1150.0f * p.tune, 2.2f); break;
    case DrumKind::Cymbal: filter.set(4200.0f + 2500.0f * p.tone, 0.7f); filter2.set(9000.0f, 0.6f); break;
  }
}

void Drum::trigger(float vel) {
  t = 0.0f;
  velocity = vel;
  bodyPhase = 0.0;
}

bool Drum::active() const { return t < p.decay * 1.6f + 0.05f; }

float Drum::next() {
  if (!active()) {
    t += 1.0f / kSampleRate;
    return 0.0f;
  }
  float out = 0.0f;
  switch (p.kind) {
    case DrumKind::Kick: {
      // A sine that sweeps down from a punchy start to the fundamental, plus a short click.
      float hz = (48.0f + 170.0f * std::exp(-t / 0.035f)) * p.tune;
      bodyPhase += hz / kSampleRate;
      float body = std::sin(2.0f * static_cast<float>(kPi) * static_cast<float>(bodyPhase));
      body = std::tanh(1.6f * body) * decayEnv(t, p.decay);
      float click = filter.lowpass(noise.next()) * decayEnv(t, 0.012f) * p.tone;
      out = body + click;
      break;
    }
    case DrumKind::Snare: {
      float hz = (190.0f + 60.0f * std::exp(-t / 0.02f)) * p.tune;
      bodyPhase += hz / kSampleRate;
      float body = std::sin(2.0f * static_cast<float>(kPi) * static_cast<float>(bodyPhase)) * decayEnv(t, 0.11f);
      float n = noise.next();
      filter.process(n);
      float rattle = (filter.low - filter2.lowpass(filter.low)) * 1.8f * decayEnv(t, p.decay);
      out = body * p.tone + rattle * (1.0f - 0.5f * p.tone);
      break;
    }
    case DrumKind::Hat:
    case DrumKind::Cymbal: {
      // Six detuned square waves at inharmonic ratios give the metallic ring.
      static constexpr float kRatios[6] = {1.0f, 1.342f, 1.2312f, 1.6532f, 1.9523f, 2.1523f};
      float metal = 0.0f;
      for (int i = 0; i < 6; ++i) metal += osc[i].next(Wave::Square, 330.0f * kRatios[i] * p.tune);
      float n = noise.next();
      float mix = metal * (0.10f + 0.08f * p.tone) + n * 0.6f;
      float hp = filter.highpass(mix);
      if (p.kind == DrumKind::Cymbal) hp = filter2.lowpass(hp) * 1.2f;
      float attack = std::min(1.0f, t / 0.0008f);
      out = hp * attack * decayEnv(t, p.decay);
      break;
    }
    case DrumKind::Clap: {
      // Three quick bursts, then the tail: hands that do not meet at once.
      float env = 0.0f;
      for (float start : {0.0f, 0.011f, 0.023f}) {
        float dt = t - start;
        if (dt >= 0.0f) env = std::max(env, decayEnv(dt, 0.03f));
      }
      if (t > 0.023f) env = std::max(env, 0.6f * decayEnv(t - 0.023f, p.decay));
      out = filter.bandpass(noise.next()) * 2.6f * env;
      break;
    }
  }
  t += 1.0f / kSampleRate;
  return out * velocity;
}

}  // namespace music
