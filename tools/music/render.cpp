/*
 * Renders the score to a stereo buffer in a single loop over samples, then brings the result to a
 * target loudness. For each sample, due events start drums or voices, the tracks are summed into a
 * dry mix and two effect sends, and the delay, reverb, master filters and bus compressor follow in
 * that order. Effects and filters carry state from sample to sample, so the timeline must be
 * rendered from the start and without gaps. Mastering works afterwards on the finished buffer.
 */
#include "render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "effects.h"

namespace music {

namespace {
// Either drum or pool is set, and the render loop tells the kinds of track apart by that. def
// points into the score, which must outlive this state.
struct TrackState {
    const TrackDef *def;
    std::unique_ptr<Drum> drum;
    std::unique_ptr<VoicePool> pool;
    std::unique_ptr<Chorus> chorus;
    float panL = 0.7071f, panR = 0.7071f;
};

// Constant-power pan law.
void panGains(float pan, float &l, float &r)
{
    // Maps pan -1..1 to an angle of 0..pi/2. The centre gives both sides about 1.0, and hard right
    // gives 0 and 1.4142, so the summed power stays at 2.
    float a = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * 0.25f * static_cast<float>(kPi);
    l = std::cos(a) * 1.4142f;
    r = std::sin(a) * 1.4142f;
}
}  // namespace

namespace {
// The lanes aimed at one target, or a lane that holds `fallback` when there is none.
Automation lane(const Score &score, const std::string &target, float fallback)
{
    Automation a;
    a.fallback = fallback;
    for (const LaneDef &l : score.lanes) {
        if (target != l.target)
            continue;
        for (const auto &pt : l.points)
            a.add(pt.first, pt.second);
    }
    return a;
}

// The member order matters: renderMix fills this struct from a positional list.
struct TrackLanes {
    Automation cutoff, gain, reverb, delay;
};
}  // namespace

StereoBuffer renderMix(const Score &score, const TempoMap &map, const std::vector<NoteEvent> &events,
                       const std::vector<bool> *only)
{
    // Without a list every track plays; a track beyond the end of the list is left out.
    auto playing = [&](size_t track) { return !only || (track < only->size() && (*only)[track]); };
    const size_t total = static_cast<size_t>(score.length * kSampleRate);
    StereoBuffer out;
    out.left.assign(total, 0.0f);
    out.right.assign(total, 0.0f);

    std::vector<TrackState> tracks(score.tracks.size());
    std::vector<TrackLanes> lanes(score.tracks.size());
    for (size_t i = 0; i < tracks.size(); ++i) {
        const TrackDef &d = score.tracks[i];
        tracks[i].def = &d;
        if (d.isDrum) {
            // The seed depends only on the track index, so it differs between tracks but repeats
            // from one render to the next.
            tracks[i].drum = std::make_unique<Drum>(d.drum, 0x51ed270bu + static_cast<uint32_t>(i) * 7919u);
        } else {
            tracks[i].pool = std::make_unique<VoicePool>(d.voices);
            tracks[i].pool->seedCounter = 1 + static_cast<uint32_t>(i) * 1000u;
        }
        if (d.chorus)
            tracks[i].chorus = std::make_unique<Chorus>(0.23f + 0.05f * static_cast<float>(i % 3), 2.5f, 9.0f, 0.5f);
        panGains(d.pan, tracks[i].panL, tracks[i].panR);
        std::string n = d.name;
        lanes[i] = {lane(score, n + ".cutoff", 0.0f), lane(score, n + ".gain", 1.0f), lane(score, n + ".reverb", 1.0f),
                    lane(score, n + ".delay", 1.0f)};
    }
    Automation masterCutoff = lane(score, "master.cutoff", 20000.0f);
    Automation masterGain = lane(score, "master.gain", 0.0f);

    // Delay in dotted eighths: the echoes fall between the beats, at whatever tempo plays.
    auto delayTime = [&](double t) { return static_cast<float>(0.75 * 60.0 / map.bpmAt(t)); };
    // At 120 bpm the time is 0.375 s. The default maximum of 2 s covers tempos down to 22.5 bpm;
    // setTime caps longer delays.
    StereoDelay delay(delayTime(0.0), delayTime(0.0), 0.42f, 3500.0f);
    Reverb reverb(3.4f, 5500.0f, 0.025f, 1.4f);
    Compressor bus(-14.0f, 2.0f, 12.0f, 180.0f, 2.0f);
    Svf reverbLow, reverbLowR;  // keep the low end of the reverb return clean
    reverbLow.set(180.0f, 0.7f);
    reverbLowR.set(180.0f, 0.7f);
    // The master: a low-pass that sections can close and open, then a 20 Hz high-pass
    // (two Butterworth stages, 24 dB per octave) that takes out rumble and offset.
    Svf masterLpL, masterLpR, hp1L, hp1R, hp2L, hp2R;
    for (Svf *f : {&hp1L, &hp1R})
        f->set(20.0f, 0.541f);
    for (Svf *f : {&hp2L, &hp2R})
        f->set(20.0f, 1.307f);

    size_t next = 0;
    Ducker ducker;
    for (size_t n = 0; n < total; ++n) {
        const double t = static_cast<double>(n) / kSampleRate;
        const long ln = static_cast<long>(n);
        // Relies on events sorted by time, since one index walks them. An event starts on the
        // first sample at or after its time.
        while (next < events.size() && events[next].time <= t) {
            const NoteEvent &e = events[next++];
            TrackState &ts = tracks[static_cast<size_t>(e.track)];
            if (!playing(static_cast<size_t>(e.track)) && !ts.def->ducker)
                continue;
            if (!playing(static_cast<size_t>(e.track))) {
                // Left out of a stem, but its ducking still shapes the others.
            } else if (ts.drum) {
                ts.drum->trigger(e.vel);
            } else {
                ts.pool->noteOn(ts.def->patch, e.note, e.vel, e.bright, std::lround(e.length * kSampleRate));
            }
            if (ts.def->ducker) {
                // Duck times are in beats: at 120 bpm, one beat is 0.5 s.
                double beat = 60.0 / map.bpmAt(t);
                ducker.trigger(e.vel, score.duck.attack * beat, score.duck.hold * beat, score.duck.release * beat);
            }
        }
        // Every 256 samples is often enough, because the delay glides to a new goal by itself.
        if ((n & 255) == 0) {
            float d = delayTime(t);
            delay.setTime(d, d);
        }
        // Called once per sample even when nothing sounds, since the ducker measures time by its
        // calls.
        const float duckEnv = ducker.next();

        float dryL = 0, dryR = 0, revL = 0, revR = 0, dlyL = 0, dlyR = 0;
        for (size_t k = 0; k < tracks.size(); ++k) {
            TrackState &ts = tracks[k];
            TrackLanes &tl = lanes[k];
            float l = 0.0f, r = 0.0f;
            if (ts.drum) {
                if (!ts.drum->active())
                    continue;
                ts.drum->next(l, r);
                l *= ts.panL;
                r *= ts.panR;
            } else {
                // A silent pool with a chorus still runs, so the tail held in the chorus buffer
                // can play out.
                if (ts.pool->activeCount() == 0 && !ts.chorus)
                    continue;
                ts.pool->render(l, r, tl.cutoff.at(ln));
                if (ts.def->pan != 0.0f) {
                    l *= ts.panL;
                    r *= ts.panR;
                }
            }
            if (ts.chorus)
                ts.chorus->process(l, r);
            // With duck 0.5 and an envelope of 0.8 the track drops to 0.6 of its gain. The sends
            // are taken after this, so they duck too.
            float g = ts.def->gain * tl.gain.at(ln) * (1.0f - ts.def->duck * duckEnv);
            l *= g;
            r *= g;
            dryL += l;
            dryR += r;
            float rs = ts.def->reverb * tl.reverb.at(ln), ds = ts.def->delay * tl.delay.at(ln);
            revL += l * rs;
            revR += r * rs;
            dlyL += l * ds;
            dlyR += r * ds;
        }

        float eL, eR;
        // The delay runs before the reverb because part of its echoes feeds the reverb input.
        delay.process(dlyL, dlyR, eL, eR);
        revL += eL * 0.3f;
        revR += eR * 0.3f;
        float rL, rR;
        reverb.process(revL, revR, rL, rR);
        rL = reverbLow.highpass(rL);
        rR = reverbLowR.highpass(rR);
        float L = dryL + eL + rL;
        float R = dryR + eR + rR;
        // Filter coefficients are refreshed every 32 samples, which saves recomputing them for
        // each one.
        if ((n & 31) == 0) {
            float fc = std::clamp(masterCutoff.at(ln), 20.0f, 20000.0f);
            masterLpL.set(fc, 0.707f);
            masterLpR.set(fc, 0.707f);
        }
        if (masterCutoff.at(ln) < 19999.0f) {
            L = masterLpL.lowpass(L);
            R = masterLpR.lowpass(R);
        }
        L = hp2L.highpass(hp1L.highpass(L));
        R = hp2R.highpass(hp1R.highpass(R));
        // This lane is in dB, so its fallback of 0 means unity. It acts before the compressor and
        // so changes how hard that works.
        float mg = dbToGain(masterGain.at(ln));
        L *= mg;
        R *= mg;
        bus.process(L, R);
        out.left[n] = L;
        out.right[n] = R;
    }
    return out;
}

double master(StereoBuffer &mix, double targetLufs, float ceiling)
{
    // Limiting lowers the loudness a little; aim again from the unlimited mix until it lands.
    const StereoBuffer raw = mix;
    std::vector<float> peaks = interSamplePeaks(raw.left);
    {
        std::vector<float> pr = interSamplePeaks(raw.right);
        for (size_t i = 0; i < peaks.size(); ++i)
            peaks[i] = std::max(peaks[i], pr[i]);
    }
    // A mix at -20 LUFS with a target of -14 starts at +6 dB.
    double gainDb = targetLufs - integratedLoudness(raw.left, raw.right);
    double measured = 0.0;
    // At most six passes. The returned loudness belongs to the last limited mix, even if it is not
    // yet within 0.1.
    for (int pass = 0; pass < 6; ++pass) {
        float g = dbToGain(static_cast<float>(gainDb));
        for (size_t i = 0; i < raw.left.size(); ++i) {
            mix.left[i] = raw.left[i] * g;
            mix.right[i] = raw.right[i] * g;
        }
        limitStereoWithPeaks(mix.left, mix.right, peaks, g, ceiling, 3.0f, 120.0f);
        measured = integratedLoudness(mix.left, mix.right);
        std::fprintf(stderr, "mastering: gain %+.2f dB gives %.2f LUFS\n", gainDb, measured);
        if (std::fabs(measured - targetLufs) < 0.1)
            break;
        // Adds the shortfall: a result of -14.4 against -14 raises the next gain by 0.4 dB.
        gainDb += targetLufs - measured;
    }
    return measured;
}

}  // namespace music
