// Soundtrack report: run from the build directory. Prints the loudness and true
// peak of data/anotherworld.ogg (ffmpeg's EBU R128 meter), the onset strength at
// every row boundary of the timeline against the median onset strength, and the
// time the generator takes (it renders into a temporary file, compared byte for
// byte with the staged track to show the output is deterministic).
#include <sys/resource.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "score.h"

namespace {
constexpr const char *kTrack = "data/anotherworld.ogg";
constexpr int kFrame = 1024;
constexpr int kHop = 256;  // 5.8 ms at 44.1 kHz

void fft(std::vector<std::complex<double>> &a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    std::complex<double> wl = std::polar(1.0, -2.0 * M_PI / static_cast<double>(len));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w = 1.0;
      for (size_t k = 0; k < len / 2; ++k, w *= wl) {
        auto u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

bool decodeMono(std::vector<float> &mono, long &rate) {
  OggVorbis_File vf;
  if (ov_fopen(kTrack, &vf) != 0) return false;
  rate = ov_info(&vf, -1)->rate;
  int channels = ov_info(&vf, -1)->channels;
  float **pcm;
  int bitstream;
  long n;
  while ((n = ov_read_float(&vf, &pcm, 4096, &bitstream)) > 0) {
    for (long i = 0; i < n; ++i) {
      float s = 0.0f;
      for (int c = 0; c < channels; ++c) s += pcm[c][i];
      mono.push_back(s / static_cast<float>(channels));
    }
  }
  ov_clear(&vf);
  return n == 0;
}

// Spectral flux: the summed rise of log magnitude per bin from one frame to the next.
std::vector<double> onsetStrength(const std::vector<float> &x) {
  std::vector<double> window(kFrame), prev(kFrame / 2, 0.0), out;
  for (int i = 0; i < kFrame; ++i) window[i] = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / kFrame);
  std::vector<std::complex<double>> buf(kFrame);
  for (size_t start = 0; start + kFrame <= x.size(); start += kHop) {
    for (int i = 0; i < kFrame; ++i) buf[i] = x[start + i] * window[i];
    fft(buf);
    double flux = 0.0;
    for (int k = 1; k < kFrame / 2; ++k) {
      double mag = std::log1p(1000.0 * std::abs(buf[k]));
      flux += std::max(0.0, mag - prev[k]);
      prev[k] = mag;
    }
    out.push_back(flux);
  }
  return out;
}

std::string runCapture(const std::string &cmd) {
  std::string out;
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

std::string lastValueAfter(const std::string &text, const std::string &label) {
  size_t pos = text.rfind(label);
  if (pos == std::string::npos) return "?";
  size_t end = text.find('\n', pos);
  std::string v = text.substr(pos + label.size(), end - pos - label.size());
  v.erase(0, v.find_first_not_of(' '));
  return v;
}

std::string slurp(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}
}  // namespace

int main() {
  std::vector<float> mono;
  long rate = 0;
  if (!decodeMono(mono, rate)) {
    std::printf("cannot decode %s (run from the build directory after the build)\n", kTrack);
    return 1;
  }
  std::printf("track: %s, %.3f s at %ld Hz\n", kTrack, static_cast<double>(mono.size()) / rate, rate);

  std::string r128 = runCapture(std::string("ffmpeg -nostats -i ") + kTrack + " -af ebur128=peak=true -f null - 2>&1");
  std::printf("integrated loudness: %s (goal -16 .. -12 LUFS)\n", lastValueAfter(r128, "I:").c_str());
  std::printf("loudness range: %s\n", lastValueAfter(r128, "LRA:").c_str());
  std::printf("true peak: %s (goal <= -1 dBTP)\n", lastValueAfter(r128, "Peak:").c_str());

  std::vector<double> onset = onsetStrength(mono);
  std::vector<double> sorted = onset;
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
  double median = sorted[sorted.size() / 2];
  std::printf("onset strength (spectral flux), median %.1f; at each row boundary, the strongest within 12 ms:\n", median);
  const auto &b = music::theScore().boundaries;
  double weakest = 1e30;
  for (size_t i = 1; i < b.size(); ++i) {
    // The frame whose centre is at time t starts half a frame earlier.
    long centre = std::lround((b[i] * rate - kFrame / 2.0) / kHop);
    double best = 0.0;
    for (long f = centre - 2; f <= centre + 2; ++f) {
      if (f >= 0 && f < static_cast<long>(onset.size())) best = std::max(best, onset[f]);
    }
    weakest = std::min(weakest, best / median);
    std::printf("  %8.3f s  %8.1f  %5.1f x median\n", b[i], best, best / median);
  }
  std::printf("weakest boundary onset: %.1f x median\n", weakest);

  const std::string tmp = "music_report_regen.ogg";
  auto t0 = std::chrono::steady_clock::now();
  int rc = std::system((std::string(VL_MAKEMUSIC) + " " + tmp + " > /dev/null 2>&1").c_str());
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  bool same = rc == 0 && slurp(tmp) == slurp(kTrack);
  std::remove(tmp.c_str());
  // Other jobs may share the cores; the CPU time of the generator is the figure that does not depend on them.
  rusage ru{};
  getrusage(RUSAGE_CHILDREN, &ru);
  double cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
               static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
  std::printf("generation: %.1f s wall clock, %.1f s CPU (goal < 60 s), exit %d, output %s the staged track\n", secs,
              cpu, rc, same ? "identical to" : "DIFFERENT from");
  return 0;
}
