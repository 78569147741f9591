#include "tempo.h"

#include <algorithm>
#include <cmath>

namespace music {

double TempoMap::rowBpm(int row) const {
  return 60.0 * rowBeats[row] / (rowStart[row + 1] - rowStart[row]);
}

int TempoMap::rowOfBeat(double beat) const {
  auto it = std::upper_bound(rowFirstBeat.begin(), rowFirstBeat.end() - 1, beat);
  int row = static_cast<int>(it - rowFirstBeat.begin()) - 1;
  return std::clamp(row, 0, rows() - 1);
}

double TempoMap::timeOfBeat(double beat) const {
  int row = rowOfBeat(beat);
  return rowStart[row] + (beat - rowFirstBeat[row]) * 60.0 / rowBpm(row);
}

double TempoMap::beatAt(double seconds) const {
  auto it = std::upper_bound(rowStart.begin(), rowStart.end() - 1, seconds);
  int row = std::clamp(static_cast<int>(it - rowStart.begin()) - 1, 0, rows() - 1);
  return rowFirstBeat[row] + (seconds - rowStart[row]) * rowBpm(row) / 60.0;
}

TempoMap makeTempoMap(const std::vector<double> &boundaries, double baseBpm, int outroBeats) {
  TempoMap m;
  m.baseBpm = baseBpm;
  int beat = 0;
  for (size_t i = 0; i + 1 < boundaries.size(); ++i) {
    double len = boundaries[i + 1] - boundaries[i];
    int n = std::max(1, static_cast<int>(std::lround(len * baseBpm / 60.0)));
    m.rowStart.push_back(boundaries[i]);
    m.rowBeats.push_back(n);
    m.rowFirstBeat.push_back(beat);
    beat += n;
  }
  double end = boundaries.back();
  m.rowStart.push_back(end);
  m.rowBeats.push_back(std::max(1, outroBeats));
  m.rowFirstBeat.push_back(beat);
  beat += m.rowBeats.back();
  m.rowStart.push_back(end + m.rowBeats.back() * 60.0 / baseBpm);
  m.rowFirstBeat.push_back(beat);
  return m;
}

}  // namespace music
