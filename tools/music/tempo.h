// Tempo map: one constant tempo per timeline row, each chosen so the row holds a
// whole number of beats, which puts every row boundary exactly on a beat. Beats
// are counted from 0 at the start of the track; an open outro row at the base
// tempo follows the last boundary.
#pragma once
#include <vector>

namespace music {

struct TempoMap {
  double baseBpm = 120.0;
  std::vector<double> rowStart;   // seconds; one extra entry closes the outro row
  std::vector<int> rowBeats;
  std::vector<int> rowFirstBeat;  // one extra entry: the beat count of the whole track

  int rows() const { return static_cast<int>(rowBeats.size()); }
  double rowBpm(int row) const;
  double timeOfBeat(double beat) const;  // beats beyond the end continue at the last row's tempo
  double beatAt(double seconds) const;
  int rowOfBeat(double beat) const;
};

// boundaries: 0, the end of row 1, ..., the end of the last row. Each row gets
// round(length * base / 60) beats (at least one).
TempoMap makeTempoMap(const std::vector<double> &boundaries, double baseBpm, int outroBeats);

}  // namespace music
