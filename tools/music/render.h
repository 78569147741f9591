// The mixer: plays the note events on the score's tracks, sends them through the
// shared delay and reverb, follows the automation lanes, filters and compresses the bus.
#pragma once
#include <vector>

#include "score.h"
#include "sequencer.h"
#include "tempo.h"

namespace music {

struct StereoBuffer {
    std::vector<float> left, right;
};

// `only`, when given, holds one flag per track: the others are left out, which
// renders a stem (with its own reverb and delay) for measuring the balance.
StereoBuffer renderMix(const Score &score, const TempoMap &map, const std::vector<NoteEvent> &events,
                       const std::vector<bool> *only = nullptr);

// Mastering: scales the mix to `targetLufs` and limits it to `ceiling` (linear,
// true peak). Returns the measured loudness after limiting.
double master(StereoBuffer &mix, double targetLufs, float ceiling);

}  // namespace music
