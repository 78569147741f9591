#include "render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "effects.h"

namespace music {

namespace {
struct TrackState {
  const TrackDef *def;
  std::unique_ptr<Drum> drum;
  std::unique_ptr<VoicePool> pool;
  std::unique_ptr<Chorus> chorus;
  float panL = 0.7071f, panR = 0.7071f;
};

// Constant-power pan law.
void panGains(float pan, float &l, float &r) {
  float a = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * 0.25f * static_cast<float>(kPi);
  l = std::cos(a) * 1.4142f;
  r = std::sin(a) * 1.4142f;
}
}  // namespace

StereoBuffer renderMix(const Score &score, const TempoMap &map, const std::vector<NoteEvent> &events) {
  const size_t total = static_cast<size_t>(score.length * kSampleRate);
  StereoBuffer out;
  out.left.assign(total, 0.0f);
  out.right.assign(total, 0.0f);

  std::vector<TrackState> tracks(score.tracks.size());
  for (size_t i = 0; i < tracks.size(); ++i) {
    const TrackDef &d = score.tracks[i];
    tracks[i].def = &d;
    if (d.isDrum) {
      tracks[i].drum = std::make_unique<Drum>(d.drum, 0x51ed270bu + static_cast<uint32_t>(i) * 7919u);
    } else {
      tracks[i].pool = std::make_unique<VoicePool>(d.voices);
      tracks[i].pool->seedCounter = 1 + static_cast<uint32_t>(i) * 1000u;
    }
    if (d.chorus) tracks[i].chorus = std::make_unique<Chorus>(0.23f + 0.05f * static_cast<float>(i % 3), 2.5f, 9.0f, 0.5f);
    panGains(d.pan, tracks[i].panL, tracks[i].panR);
  }

  // Delay in dotted eighths of the base tempo: the echoes fall between the beats.
  float beat = static_cast<float>(60.0 / map.baseBpm);
  StereoDelay delay(0.75f * beat, 0.75f * beat, 0.42f, 3500.0f);
  Reverb reverb(3.4f, 5500.0f, 0.025f, 1.4f);
  Compressor bus(-14.0f, 2.0f, 12.0f, 180.0f, 2.0f);
  Svf reverbLow;  // keep the low end of the reverb return clean
  Svf reverbLowR;
  reverbLow.set(180.0f, 0.7f);
  reverbLowR.set(180.0f, 0.7f);

  // Section "space" by sample, for the send levels.
  std::string error;
  std::vector<SectionSpan> spans = sectionSpans(score, map, error);

  size_t next = 0;
  size_t section = 0;
  float duckEnv = 0.0f;
  const float duckFall = std::exp(-1.0f / (0.16f * kSampleRate));
  for (size_t n = 0; n < total; ++n) {
    double t = static_cast<double>(n) / kSampleRate;
    while (next < events.size() && events[next].time <= t) {
      const NoteEvent &e = events[next++];
      TrackState &ts = tracks[e.track];
      if (ts.drum) {
        ts.drum->trigger(e.vel);
      } else {
        ts.pool->noteOn(ts.def->patch, e.note, e.vel, e.bright, std::lround(e.length * kSampleRate));
      }
      if (ts.def->ducker) duckEnv = std::max(duckEnv, e.vel);
    }
    if ((n & 255) == 0) {
      double b = map.beatAt(t);
      while (section + 1 < spans.size() && spans[section + 1].firstBeat <= b) ++section;
    }
    float space = spans.empty() ? 1.0f : score.sections[section].space;

    float dryL = 0, dryR = 0, revL = 0, revR = 0, dlyL = 0, dlyR = 0;
    for (auto &ts : tracks) {
      float l = 0.0f, r = 0.0f;
      if (ts.drum) {
        if (!ts.drum->active()) {
          ts.drum->next();
          continue;
        }
        float s = ts.drum->next();
        l = s * ts.panL;
        r = s * ts.panR;
      } else {
        if (ts.pool->activeCount() == 0 && !ts.chorus) continue;
        ts.pool->render(l, r);
        if (ts.def->pan != 0.0f) {
          l *= ts.panL;
          r *= ts.panR;
        }
      }
      if (ts.chorus) ts.chorus->process(l, r);
      float g = ts.def->gain * (1.0f - ts.def->duck * duckEnv);
      l *= g;
      r *= g;
      dryL += l;
      dryR += r;
      float rs = ts.def->reverb * space, ds = ts.def->delay * space;
      revL += l * rs;
      revR += r * rs;
      dlyL += l * ds;
      dlyR += r * ds;
    }
    duckEnv *= duckFall;

    float eL, eR;
    delay.process(dlyL, dlyR, eL, eR);
    revL += eL * 0.3f;
    revR += eR * 0.3f;
    float rL, rR;
    reverb.process(revL, revR, rL, rR);
    rL = reverbLow.highpass(rL);
    rR = reverbLowR.highpass(rR);
    float L = dryL + eL + rL;
    float R = dryR + eR + rR;
    bus.process(L, R);

    if (t > score.fadeStart) {
      double x = std::clamp((t - score.fadeStart) / (score.fadeEnd - score.fadeStart), 0.0, 1.0);
      float g = static_cast<float>((1.0 - x) * (1.0 - x));
      L *= g;
      R *= g;
    }
    out.left[n] = L;
    out.right[n] = R;
  }
  return out;
}

double master(StereoBuffer &mix, double targetLufs, float ceiling) {
  // Limiting lowers the loudness a little; aim again from the unlimited mix until it lands.
  const StereoBuffer raw = mix;
  std::vector<float> peaks = interSamplePeaks(raw.left);
  {
    std::vector<float> pr = interSamplePeaks(raw.right);
    for (size_t i = 0; i < peaks.size(); ++i) peaks[i] = std::max(peaks[i], pr[i]);
  }
  double gainDb = targetLufs - integratedLoudness(raw.left, raw.right);
  double measured = 0.0;
  for (int pass = 0; pass < 6; ++pass) {
    float g = dbToGain(static_cast<float>(gainDb));
    for (size_t i = 0; i < raw.left.size(); ++i) {
      mix.left[i] = raw.left[i] * g;
      mix.right[i] = raw.right[i] * g;
    }
    limitStereoWithPeaks(mix.left, mix.right, peaks, g, ceiling, 3.0f, 120.0f);
    measured = integratedLoudness(mix.left, mix.right);
    std::fprintf(stderr, "mastering: gain %+.2f dB gives %.2f LUFS\n", gainDb, measured);
    if (std::fabs(measured - targetLufs) < 0.1) break;
    gainDb += targetLufs - measured;
  }
  return measured;
}

}  // namespace music
