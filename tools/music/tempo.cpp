/*
 * Converts between seconds and beats by finding the span that holds the position and running
 * linearly from its start.
 */
#include "tempo.h"

#include <algorithm>
#include <cmath>

namespace music {

int TempoMap::spanAt(double seconds) const
{
    auto it = std::upper_bound(start.begin(), start.end(), seconds);
    // A boundary belongs to the later span, and positions outside the map use the nearest one. The
    // map must not be empty.
    return std::clamp(static_cast<int>(it - start.begin()) - 1, 0, spans() - 1);
}

int TempoMap::spanOfBeat(double beat) const
{
    auto it = std::upper_bound(firstBeat.begin(), firstBeat.end(), beat);
    return std::clamp(static_cast<int>(it - firstBeat.begin()) - 1, 0, spans() - 1);
}

double TempoMap::timeOfBeat(double beat) const
{
    size_t s = static_cast<size_t>(spanOfBeat(beat));
    return start[s] + (beat - firstBeat[s]) * 60.0 / bpm[s];
}

double TempoMap::beatAt(double seconds) const
{
    size_t s = static_cast<size_t>(spanAt(seconds));
    return firstBeat[s] + (seconds - start[s]) * bpm[s] / 60.0;
}

TempoMap makeTempoMap(const std::vector<TempoSpan> &spans)
{
    TempoMap m;
    double beat = 0.0;
    for (const TempoSpan &s : spans) {
        double len = s.end - s.start;
        if (s.bars <= 0 || !(len > 0.0))
            return {};
        m.start.push_back(s.start);
        // Eight bars in 16 seconds give 240 * 8 / 16 = 120, and the next span starts 32 beats
        // later.
        m.bpm.push_back(60.0 * 4.0 * s.bars / len);
        m.firstBeat.push_back(beat);
        beat += 4.0 * s.bars;
    }
    return m;
}

}  // namespace music
