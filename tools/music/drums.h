// Drum voices built from oscillators and noise: kick, snare, hats, clap and cymbal.
// Each drum is monophonic, but a new hit does not cut the ringing one off: the old
// sound fades out over a few milliseconds beside the new one, so a retrigger has
// no step in the waveform. A new hit still chokes an open hat, just not at once.
// Hats, cymbals and the snare's rattle use a noise source per channel, so their
// top end is wide.
#pragma once
#include "dsp.h"

namespace music {

enum class DrumKind { Kick, Snare, Hat, Clap, Cymbal };

struct DrumParams {
    DrumKind kind = DrumKind::Kick;
    float tune = 1.0f;   // scales every pitch of the voice
    float decay = 0.3f;  // seconds to fall by 60 dB (body or noise)
    float tone = 0.5f;   // kick: click, snare: body vs noise, hat/cymbal: brightness
    float width = 0.0f;  // 0 = the same noise on both sides, 1 = independent noise
};

// One sounding hit of a drum.
struct DrumHit {
    Osc osc[6];
    Svf filter[2], filter2[2];  // per channel
    float t = 1e9f;             // seconds since the hit
    float velocity = 0.0f;
    float fade = 1.0f, fadeStep = 0.0f;  // the fade-out of a hit replaced by a newer one
    double bodyPhase = 0.0;
};

struct Drum {
    DrumParams p;
    Noise noiseL{0x1234567u}, noiseR{0x7654321u};
    DrumHit hit, old;

    explicit Drum(const DrumParams &params, uint32_t seed = 0x1234567u);
    void trigger(float vel);
    bool active() const;
    void next(float &left, float &right);
    float next();  // the mid of the two channels, for tests and mono uses

private:
    void render(DrumHit &h, float &left, float &right);
    void setFilters(DrumHit &h) const;
    bool ringing(const DrumHit &h) const;
};

}  // namespace music
