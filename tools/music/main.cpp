// Generates the soundtrack: sequences the score on its tempo map, renders
// and masters it, and encodes "data/anotherworld.ogg" (or the path given as the
// first argument). Prints the mastering figures.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "effects.h"
#include "encoder.h"
#include "render.h"
#include "score.h"
#include "sequencer.h"
#include "tempo.h"

namespace {
constexpr double kTargetLufs = -14.0;
// Encoding moves peaks a little; this leaves room under the -1 dBTP goal of the file.
constexpr float kCeilingDb = -2.3f;
constexpr float kVorbisQuality = 0.5f;
}  // namespace

int main(int argc, char **argv)
{
    using namespace music;
    std::string path = argc > 1 ? argv[1] : "data/anotherworld.ogg";
    const Score &score = theScore();
    TempoMap map = makeTempoMap(score);
    std::string error;
    std::vector<NoteEvent> events = sequence(score, map, error);
    if (!error.empty()) {
        std::fprintf(stderr, "makemusic: score error: %s\n", error.c_str());
        return 1;
    }
    StereoBuffer mix = renderMix(score, map, events);
    double lufs = master(mix, kTargetLufs, dbToGain(kCeilingDb));
    float peak = 0.0f;
    for (size_t i = 0; i < mix.left.size(); ++i)
        peak = std::max({peak, std::fabs(mix.left[i]), std::fabs(mix.right[i])});
    std::string err = encodeVorbis(path, mix.left, mix.right, kSampleRate, kVorbisQuality);
    if (!err.empty()) {
        std::fprintf(stderr, "makemusic: %s\n", err.c_str());
        return 1;
    }
    std::printf("makemusic: %s, %.3f s, %zu notes, %.2f LUFS, sample peak %.2f dBFS before encoding\n", path.c_str(),
                static_cast<double>(mix.left.size()) / kSampleRate, events.size(), lufs,
                static_cast<double>(gainToDb(peak)));
    return 0;
}
