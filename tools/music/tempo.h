// Tempo map: one constant tempo per span (an act of the picture timeline), chosen so
// the span holds a whole number of bars, which puts every span boundary on a
// downbeat. Beats are counted from 0 at the start of the track and run on across
// the spans; after the last span its tempo continues.
#pragma once
#include <cstddef>
#include <vector>

namespace music {

struct TempoSpan {
    double start, end;  // seconds
    int bars;           // of four beats
};

struct TempoMap {
    std::vector<double> start;  // seconds, one entry per span
    std::vector<double> bpm;
    std::vector<double> firstBeat;  // whole bars, so multiples of four

    int spans() const { return static_cast<int>(start.size()); }
    int spanAt(double seconds) const;
    int spanOfBeat(double beat) const;
    double timeOfBeat(double beat) const;
    double beatAt(double seconds) const;
    double bpmAt(double seconds) const { return bpm[static_cast<size_t>(spanAt(seconds))]; }
};

// The spans must follow each other without gaps. Returns an empty map (no spans)
// for a span without bars or of no length.
TempoMap makeTempoMap(const std::vector<TempoSpan> &spans);

}  // namespace music
