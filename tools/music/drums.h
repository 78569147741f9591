// Drum voices built from oscillators and noise: kick, snare, hats, clap and cymbal.
// Each drum is monophonic: a new hit restarts it, which also chokes an open hat.
#pragma once
#include "dsp.h"

namespace music {

enum class DrumKind { Kick, Snare, Hat, Clap, Cymbal };

struct DrumParams {
  DrumKind kind = DrumKind::Kick;
  float tune = 1.0f;     // scales every pitch of the voice
  float decay = 0.3f;    // seconds to fall by 60 dB (body or noise)
  float tone = 0.5f;     // kick: click, snare: body vs noise, hat/cymbal: brightness
};

struct Drum {
  DrumParams p;
  Noise noise{0x1234567u};
  Osc osc[6];
  Svf filter, filter2;
  float t = 1e9f;        // seconds since the last hit
  float velocity = 0.0f;
  double bodyPhase = 0.0;

  explicit Drum(const DrumParams &params, uint32_t seed = 0x1234567u);
  void trigger(float vel);
  bool active() const;
  float next();
};

}  // namespace music
