// Soundtrack report: run from the build directory. Measures data/anotherworld.ogg as
// a listener would hear it and prints the figures as tables: the file itself, the
// loudness (integrated, range, per act, the loudest 10-s stretch), true peak, the
// share of the 20-60 Hz band per act, the onset strength at the scene changes
// against the median onset, the tempo per act, the longest unchanged repetition
// of any part, DC offset, the closing (fade check, final hit, bed), and the time
// the generator takes (it renders into a temporary file, compared byte for byte
// with the staged track to show the output is deterministic).
#include <sys/resource.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "effects.h"
#include "render.h"
#include "score.h"
#include "sequencer.h"
#include "tempo.h"
#include "quillox_timeline.h"

namespace {
constexpr const char *kTrack = "data/anotherworld.ogg";
constexpr int kFrame = 1024;
constexpr int kHop = 256;  // 5.8 ms at 44.1 kHz
constexpr double kTimelineEnd = kEndeStart;
constexpr double kClimaxFrom = sceneStart(Scene::greetings);

struct Act {
    const char *name;
    double from, to;
};
// The acts of the picture timeline; the last ends where the closing scene starts.
const Act kActs[] = {{"kitchen", 0.0, sceneStart(Scene::came_from_microscope)},
                     {"microbes", sceneStart(Scene::came_from_microscope), sceneStart(Scene::dnatwist)},
                     {"dna", sceneStart(Scene::dnatwist), sceneStart(Scene::credits)},
                     {"finale", sceneStart(Scene::credits), kTimelineEnd}};
// Scene changes that must be heard: the act changes and the marked cuts inside
// the acts, named by the row they open so that a retimed row moves its cut too.
constexpr Scene kMarkedCuts[] = {Scene::came_from_microscope, Scene::flying_phage_1, Scene::lissajou_phage,
                                 Scene::phagefield,           Scene::dnatwist,       Scene::realdna,
                                 Scene::overthedna,           Scene::credits,        Scene::greetings};

struct Audio {
    long rate = 0;
    int channels = 0;
    int streams = 0;
    std::vector<float> left, right;
    double seconds() const { return static_cast<double>(left.size()) / static_cast<double>(rate); }
};

bool decode(Audio &a)
{
    OggVorbis_File vf;
    if (ov_fopen(kTrack, &vf) != 0)
        return false;
    a.rate = ov_info(&vf, -1)->rate;
    a.channels = ov_info(&vf, -1)->channels;
    a.streams = static_cast<int>(ov_streams(&vf));
    float **pcm;
    int bitstream;
    long n;
    while ((n = ov_read_float(&vf, &pcm, 4096, &bitstream)) > 0) {
        for (long i = 0; i < n; ++i) {
            a.left.push_back(pcm[0][i]);
            a.right.push_back(pcm[a.channels > 1 ? 1 : 0][i]);
        }
    }
    ov_clear(&vf);
    return n == 0;
}

void fft(std::vector<std::complex<double>> &a)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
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

// Spectral flux: the summed rise of log magnitude per bin from one frame to the next.
std::vector<double> onsetStrength(const std::vector<float> &x)
{
    std::vector<double> window(kFrame), prev(kFrame / 2, 0.0), out;
    for (int i = 0; i < kFrame; ++i)
        window[i] = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / kFrame);
    std::vector<std::complex<double>> buf(kFrame);
    for (size_t start = 0; start + kFrame <= x.size(); start += kHop) {
        for (int i = 0; i < kFrame; ++i)
            buf[i] = x[start + i] * window[i];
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

// The onset frame whose window is centred on time t.
long onsetFrameAt(double t, long rate)
{
    return std::lround((t * static_cast<double>(rate) - kFrame / 2.0) / kHop);
}

double strongestOnsetNear(const std::vector<double> &onset, double t, long rate, int frames)
{
    long c = onsetFrameAt(t, rate);
    double best = 0.0;
    for (long f = c - frames; f <= c + frames; ++f) {
        if (f >= 0 && f < static_cast<long>(onset.size()))
            best = std::max(best, onset[static_cast<size_t>(f)]);
    }
    return best;
}

// K-weighted power per 100 ms hop (both channels summed), the basis of every loudness figure.
std::vector<double> kWeightedHops(const Audio &a)
{
    const size_t hop = static_cast<size_t>(a.rate / 10);
    std::vector<double> e = music::kWeightedHopEnergy(a.left, a.right, hop);
    for (double &v : e)
        v /= static_cast<double>(hop);
    return e;
}

double lufsOf(double power)
{
    return music::lufs(power);
}

// Mean power of `len` hops starting at hop i.
double meanPower(const std::vector<double> &hops, size_t i, size_t len)
{
    double s = 0.0;
    for (size_t k = i; k < i + len && k < hops.size(); ++k)
        s += hops[k];
    return s / static_cast<double>(len);
}

// Gated loudness of the hops in [from, to) seconds, as the integrated measure does it.
double gatedLoudness(const std::vector<double> &hops, double from, double to)
{
    std::vector<double> blocks;
    for (size_t i = static_cast<size_t>(from * 10); i + 4 <= static_cast<size_t>(to * 10) && i + 4 <= hops.size(); ++i)
        blocks.push_back(meanPower(hops, i, 4));
    return music::gatedLoudness(blocks);
}

// Short-term loudness (3 s windows) every 100 ms, starting at hop i = window start.
std::vector<double> shortTerm(const std::vector<double> &hops)
{
    std::vector<double> st;
    for (size_t i = 0; i + 30 <= hops.size(); ++i)
        st.push_back(lufsOf(meanPower(hops, i, 30)));
    return st;
}

// Loudness range: the spread between the 10th and 95th percentile of the gated short-term loudness.
double loudnessRange(const std::vector<double> &st)
{
    std::vector<double> abs;
    double sum = 0.0;
    for (double l : st) {
        if (l > -70.0) {
            abs.push_back(l);
            sum += std::pow(10.0, (l + 0.691) / 10.0);
        }
    }
    if (abs.empty())
        return 0.0;
    double gate = lufsOf(sum / static_cast<double>(abs.size())) - 20.0;
    std::vector<double> g;
    for (double l : abs) {
        if (l > gate)
            g.push_back(l);
    }
    std::sort(g.begin(), g.end());
    auto pct = [&](double p) { return g[static_cast<size_t>(std::lround(p * static_cast<double>(g.size() - 1)))]; };
    return pct(0.95) - pct(0.10);
}

// Share of the 20-60 Hz band in the power between 20 Hz and 20 kHz over [from, to).
double lowShare(const Audio &a, double from, double to)
{
    constexpr size_t kN = 8192;
    std::vector<double> window(kN);
    for (size_t i = 0; i < kN; ++i)
        window[i] = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / kN);
    std::vector<double> power(kN / 2, 0.0);
    std::vector<std::complex<double>> buf(kN);
    size_t s0 = static_cast<size_t>(from * static_cast<double>(a.rate));
    size_t s1 = std::min(a.left.size(), static_cast<size_t>(to * static_cast<double>(a.rate)));
    for (const std::vector<float> *c : {&a.left, &a.right}) {
        for (size_t s = s0; s + kN <= s1; s += kN / 2) {
            for (size_t i = 0; i < kN; ++i)
                buf[i] = (*c)[s + i] * window[i];
            fft(buf);
            for (size_t k = 0; k < kN / 2; ++k)
                power[k] += std::norm(buf[k]);
        }
    }
    double low = 0.0, all = 0.0;
    for (size_t k = 1; k < kN / 2; ++k) {
        double hz = static_cast<double>(k) * static_cast<double>(a.rate) / kN;
        if (hz < 20.0 || hz > 20000.0)
            continue;
        all += power[k];
        if (hz <= 60.0)
            low += power[k];
    }
    return all > 0.0 ? low / all : 0.0;
}

// Beat period heard in the onsets of [from, to): the strongest autocorrelation peak
// between 100 and 160 BPM, refined by a parabola through its neighbours.
double heardTempo(const std::vector<double> &onset, long rate, double from, double to)
{
    long f0 = std::max(0L, onsetFrameAt(from + 1.0, rate)),
         f1 = std::min<long>(static_cast<long>(onset.size()), onsetFrameAt(to - 1.0, rate));
    if (f1 - f0 < 400)
        return 0.0;
    std::vector<double> x(onset.begin() + f0, onset.begin() + f1);
    double mean = 0.0;
    for (double v : x)
        mean += v;
    mean /= static_cast<double>(x.size());
    for (double &v : x)
        v -= mean;
    double hopSec = static_cast<double>(kHop) / static_cast<double>(rate);
    long lo = std::lround(60.0 / 160.0 / hopSec), hi = std::lround(60.0 / 100.0 / hopSec);
    std::vector<double> ac(static_cast<size_t>(hi + 2), 0.0);
    for (long lag = lo - 1; lag <= hi + 1; ++lag) {
        double s = 0.0;
        for (size_t i = 0; i + static_cast<size_t>(lag) < x.size(); ++i)
            s += x[i] * x[i + static_cast<size_t>(lag)];
        ac[static_cast<size_t>(lag)] = s;
    }
    long best = lo;
    for (long lag = lo; lag <= hi; ++lag) {
        if (ac[static_cast<size_t>(lag)] > ac[static_cast<size_t>(best)])
            best = lag;
    }
    double y0 = ac[static_cast<size_t>(best - 1)], y1 = ac[static_cast<size_t>(best)],
           y2 = ac[static_cast<size_t>(best + 1)];
    double denom = y0 - 2.0 * y1 + y2;
    double shift = denom != 0.0 ? 0.5 * (y0 - y2) / denom : 0.0;
    return 60.0 / ((static_cast<double>(best) + shift) * hopSec);
}

// The longest stretch over which one part repeats a loop unchanged: bar by bar, the
// notes (time in the bar, pitch, velocity) equal those one period earlier, for the
// period (1 to 16 bars) that gives the longest run, counting only loops heard at
// least twice. Returns bars and where it starts.
struct Repetition {
    std::string track;
    int bars = 0;
    int period = 0;
    double from = 0.0, to = 0.0;
};

Repetition longestRepetition(const music::Score &score, const music::TempoMap &map,
                             const std::vector<music::NoteEvent> &events, double end)
{
    // Bar signatures per track: the notes of each bar, quantised to a 64th, as text.
    int bars = static_cast<int>(std::floor(map.beatAt(end) / 4.0));
    std::vector<std::vector<std::string>> sig(score.tracks.size(), std::vector<std::string>(static_cast<size_t>(bars)));
    for (const auto &e : events) {
        double beat = map.beatAt(e.time);
        int bar = static_cast<int>(std::floor(beat / 4.0 + 1e-9));
        if (bar < 0 || bar >= bars)
            continue;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%d:%d:%d;", static_cast<int>(std::lround((beat - bar * 4.0) * 16.0)),
                      static_cast<int>(e.note), static_cast<int>(std::lround(e.vel * 20.0f)));
        sig[static_cast<size_t>(e.track)][static_cast<size_t>(bar)] += buf;
    }
    Repetition best;
    for (size_t t = 0; t < sig.size(); ++t) {
        auto &s = sig[t];
        for (std::string &bar : s) {  // notes within a bar in a fixed order
            std::vector<std::string> parts;
            size_t p = 0, q;
            while ((q = bar.find(';', p)) != std::string::npos) {
                parts.push_back(bar.substr(p, q - p));
                p = q + 1;
            }
            std::sort(parts.begin(), parts.end());
            bar.clear();
            for (auto &x : parts)
                bar += x + ";";
        }
        for (int period = 1; period <= 16; ++period) {
            int run = 0;
            for (int b = period; b < bars; ++b) {
                bool same = !s[static_cast<size_t>(b)].empty() &&
                            s[static_cast<size_t>(b)] == s[static_cast<size_t>(b - period)];
                run = same ? run + 1 : 0;
                // The loop covers the bars of the run and the period it repeats; it is a
                // loop once the whole period has come round again.
                int span = run >= period ? run + period : 0;
                if (span > best.bars) {
                    best.track = score.tracks[t].name;
                    best.bars = span;
                    best.period = period;
                    best.from = map.timeOfBeat((b - span + 1) * 4.0);
                    best.to = map.timeOfBeat((b + 1) * 4.0);
                }
            }
        }
    }
    return best;
}

std::string slurp(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

const char *mark(bool ok)
{
    return ok ? "ok" : "FAIL";
}
}  // namespace

// Balance: the loudness of some parts on their own (stems rendered with their
// reverb and delay, before mastering) against the whole unmastered mix, per act.
void printStems(const music::Score &score, const music::TempoMap &map, const std::vector<music::NoteEvent> &events)
{
    struct Group {
        const char *name;
        std::vector<std::string> tracks;
    };
    const Group groups[] = {{"melody (lead, bell)", {"lead", "bell"}},
                            {"sub", {"sub"}},
                            {"bass", {"bass"}},
                            {"kick", {"kick"}},
                            {"clap", {"clap"}},
                            {"hats", {"hat", "ohat"}},
                            {"crash", {"crash"}}};
    auto toAudio = [](music::StereoBuffer &&b) {
        Audio a;
        a.rate = music::kSampleRate;
        a.left = std::move(b.left);
        a.right = std::move(b.right);
        return a;
    };
    const std::vector<double> mix = kWeightedHops(toAudio(music::renderMix(score, map, events)));
    std::printf("\nstems against the whole mix, LU per act (the bus compressor acts on each stem alone)\n%-22s",
                "part");
    for (const Act &act : kActs)
        std::printf(" %9s", act.name);
    std::printf("\n");
    for (const Group &g : groups) {
        std::vector<bool> only(score.tracks.size(), false);
        for (size_t i = 0; i < score.tracks.size(); ++i) {
            for (const std::string &t : g.tracks)
                only[i] = only[i] || t == score.tracks[i].name;
        }
        const std::vector<double> stem = kWeightedHops(toAudio(music::renderMix(score, map, events, &only)));
        std::printf("%-22s", g.name);
        for (const Act &act : kActs) {
            double d = gatedLoudness(stem, act.from, act.to) - gatedLoudness(mix, act.from, act.to);
            if (std::isfinite(d)) {
                std::printf(" %9.1f", d);
            } else {
                std::printf(" %9s", "-");
            }
        }
        std::printf("\n");
    }
}

int main(int argc, char **argv)
{
    // --no-generation skips the timing of the generator (a minute of CPU) when only the
    // track is of interest; --stems adds the balance of some parts (another minute or two).
    bool timeGeneration = true, stems = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-generation") == 0)
            timeGeneration = false;
        if (std::strcmp(argv[i], "--stems") == 0)
            stems = true;
    }
    Audio a;
    if (!decode(a)) {
        std::printf("cannot decode %s (run from the build directory after the build)\n", kTrack);
        return 1;
    }
    const double hopSec = 0.1;
    long clipped = 0;
    for (size_t i = 0; i < a.left.size(); ++i)
        clipped += (std::fabs(a.left[i]) >= 1.0f) + (std::fabs(a.right[i]) >= 1.0f);
    std::printf("%-44s %s\n", "figure", "value");
    std::printf("%-44s %d ch, %ld Hz, %d stream(s)\n", "file format", a.channels, a.rate, a.streams);
    std::printf("%-44s %.3f s\n", "length", a.seconds());
    std::printf("%-44s %ld  %s\n", "clipped samples", clipped, mark(clipped == 0));

    std::vector<double> hops = kWeightedHops(a);
    std::vector<double> st = shortTerm(hops);
    double integrated = music::integratedLoudness(a.left, a.right);
    double tp = std::max(music::truePeak(a.left), music::truePeak(a.right));
    double lra = loudnessRange(st);
    std::printf("%-44s %.1f LUFS  %s (-16..-12)\n", "integrated loudness", integrated,
                mark(integrated >= -16.0 && integrated <= -12.0));
    std::printf("%-44s %.1f dBTP  %s (<= -1)\n", "true peak", 20.0 * std::log10(tp),
                mark(20.0 * std::log10(tp) <= -1.0));
    std::printf("%-44s %.1f LU  %s (>= 6)\n", "loudness range", lra, mark(lra >= 6.0));

    // Loudest 10-s stretch up to the closing scene.
    size_t loudAt = 0;
    double loudPower = 0.0;
    for (size_t i = 0; i + 100 <= hops.size() && static_cast<double>(i + 100) * hopSec <= kTimelineEnd + 1e-9; i += 5) {
        double p = meanPower(hops, i, 100);
        if (p > loudPower) {
            loudPower = p;
            loudAt = i;
        }
    }
    double loudFrom = static_cast<double>(loudAt) * hopSec, loudTo = loudFrom + 10.0;
    bool inClimax = loudFrom >= kClimaxFrom - 1e-9 && loudTo <= kTimelineEnd + 1e-9;
    std::printf("%-44s %.1f LUFS at %.1f-%.1f s  %s (inside %.3f-%.3f)\n", "loudest 10-s stretch", lufsOf(loudPower),
                loudFrom, loudTo, mark(inClimax), kClimaxFrom, kTimelineEnd);

    std::vector<float> mono(a.left.size());
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = 0.5f * (a.left[i] + a.right[i]);
    std::vector<double> onset = onsetStrength(mono);
    std::vector<double> sorted = onset;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
    const double median = sorted[sorted.size() / 2];

    const music::Score &score = music::theScore();
    music::TempoMap map = music::makeTempoMap(score);
    std::string error;
    std::vector<music::NoteEvent> events = music::sequence(score, map, error);

    std::printf("\n%-10s %9s %9s %12s %10s %10s %10s\n", "act", "from s", "LUFS", "short-term", "20-60 Hz", "score BPM",
                "heard BPM");
    double act1 = 0.0;
    bool lowOk = true;
    for (const Act &act : kActs) {
        double l = gatedLoudness(hops, act.from, act.to);
        double lo = 1e9, hi = -1e9;
        for (size_t i = static_cast<size_t>(act.from * 10); i + 30 <= static_cast<size_t>(act.to * 10) && i < st.size();
             ++i) {
            if (st[i] > -70.0) {
                lo = std::min(lo, st[i]);
                hi = std::max(hi, st[i]);
            }
        }
        double share = lowShare(a, act.from, act.to);
        lowOk = lowOk && share <= 0.35;
        double mid = 0.5 * (act.from + act.to);
        double scoreBpm = 60.0 / (map.timeOfBeat(map.beatAt(mid) + 1.0) - mid);
        if (&act == &kActs[0])
            act1 = l;
        char range[32];
        std::snprintf(range, sizeof range, "%.1f..%.1f", lo, hi);
        std::printf("%-10s %9.3f %9.1f %12s %9.0f%% %10.2f %10.2f\n", act.name, act.from, l, range, 100.0 * share,
                    scoreBpm, heardTempo(onset, a.rate, act.from, act.to));
    }
    // The arc at a glance: short-term loudness at the start of every 10 s.
    std::printf("short-term loudness every 10 s (LUFS):");
    for (size_t i = 0; i < st.size(); i += 100)
        std::printf("%s%3zu:%.0f", i % 800 == 0 ? "\n  " : "  ", i / 10, st[i]);
    std::printf("\n");
    std::printf("%-44s %.1f LU  %s (>= 6)\n", "act one under the loudest 10 s", lufsOf(loudPower) - act1,
                mark(lufsOf(loudPower) - act1 >= 6.0));
    std::printf("%-44s %s (<= 35%% in every act)\n", "20-60 Hz share", mark(lowOk));

    // Tempo changes in the score: any beat whose length differs from the one before.
    int changes = 0;
    std::string where;
    {
        double endBeat = map.beatAt(kTimelineEnd);
        double prev = map.timeOfBeat(1.0) - map.timeOfBeat(0.0);
        for (int b = 1; b + 1 < static_cast<int>(endBeat); ++b) {
            double len = map.timeOfBeat(b + 1.0) - map.timeOfBeat(b);
            if (std::fabs(len - prev) > 1e-6) {
                ++changes;
                char buf[32];
                std::snprintf(buf, sizeof buf, "%s%.3f", where.empty() ? "" : " ", map.timeOfBeat(b));
                where += buf;
            }
            prev = len;
        }
    }
    std::printf("%-44s %d at %s s  %s (<= 4)\n", "tempo changes", changes, where.c_str(), mark(changes <= 4));

    std::printf("\nonset strength (spectral flux), median %.1f; the strongest within 12 ms of each cut;\n", median);
    std::printf("fill: onsets over 1.5x median in the beat before the cut\n");
    std::printf("%10s %10s %10s %6s  %s\n", "cut s", "onset", "x median", "fill", "row");
    double weakest = 1e30;
    for (Scene row : kMarkedCuts) {
        const double cut = sceneStart(row);
        double best = strongestOnsetNear(onset, cut, a.rate, 2);
        weakest = std::min(weakest, best / median);
        double beat = 60.0 / std::max(1.0, heardTempo(onset, a.rate, cut - 8.0, cut));
        int fill = 0;
        for (long f = onsetFrameAt(cut - beat, a.rate); f < onsetFrameAt(cut, a.rate) - 2; ++f) {
            if (f > 0 && f + 1 < static_cast<long>(onset.size()) && onset[static_cast<size_t>(f)] > 1.5 * median &&
                onset[static_cast<size_t>(f)] >= onset[static_cast<size_t>(f - 1)] &&
                onset[static_cast<size_t>(f)] >= onset[static_cast<size_t>(f + 1)])
                ++fill;
        }
        std::printf("%10.3f %10.1f %10.1f %6d  %s\n", cut, best, best / median, fill,
                    kTimeline[static_cast<int>(row)].scene);
    }
    std::printf("%-44s %.1f x median  %s (>= 2)\n", "weakest marked cut", weakest, mark(weakest >= 2.0));

    Repetition rep = longestRepetition(score, map, events, kTimelineEnd);
    std::printf("\n%-44s %d bars of %s (a %d-bar loop), %.1f-%.1f s  %s (<= 16)\n", "longest unchanged repetition",
                rep.bars, rep.track.c_str(), rep.period, rep.from, rep.to, mark(rep.bars <= 16));

    // Width of the top end (hats, cymbals): correlation of the channels above 8 kHz.
    {
        music::Svf hl, hr;
        hl.set(8000.0f, 0.707f);
        hr.set(8000.0f, 0.707f);
        double lr = 0.0, ll = 0.0, rr = 0.0;
        for (size_t i = 0; i < a.left.size(); ++i) {
            double x = hl.highpass(a.left[i]), y = hr.highpass(a.right[i]);
            lr += x * y;
            ll += x * x;
            rr += y * y;
        }
        std::printf("%-44s %.2f (1 = mono)\n", "channel correlation above 8 kHz",
                    lr / std::sqrt(std::max(1e-30, ll * rr)));
    }

    double dc = 0.0;
    double dcAt = 0.0;
    for (size_t s = 0; s + static_cast<size_t>(a.rate) <= a.left.size(); s += static_cast<size_t>(a.rate / 2)) {
        double m = 0.0;
        for (size_t i = s; i < s + static_cast<size_t>(a.rate); ++i)
            m += 0.5 * (a.left[i] + a.right[i]);
        m /= static_cast<double>(a.rate);
        if (std::fabs(m) > std::fabs(dc)) {
            dc = m;
            dcAt = static_cast<double>(s) / static_cast<double>(a.rate);
        }
    }
    std::printf("%-44s %+.4f at %.1f s  %s (|x| < 0.002)\n", "largest DC offset in a 1-s window", dc, dcAt,
                mark(std::fabs(dc) < 0.002));

    // The ending: the final hit at the end of the timeline, then a bed to 360 s or later.
    std::printf("\nending: short-term loudness after the timeline (LUFS, 3-s windows)\n");
    std::printf("%8s %8s\n", "at s", "LUFS");
    for (double t = kTimelineEnd - 5.0; t + 3.0 <= a.seconds(); t += 5.0) {
        std::printf("%8.1f %8.1f\n", t, lufsOf(meanPower(hops, static_cast<size_t>(t * 10), 30)));
    }
    double hit = strongestOnsetNear(onset, kTimelineEnd, a.rate, 4);
    std::printf("%-44s %.1f x median  %s (>= 2)\n", "final hit at the timeline's end", hit / median,
                mark(hit >= 2.0 * median));
    // A bed: every second from the ring-out to 360 s stays audible (over -50 LUFS)
    // and under the finale; a master fade would instead sink steadily towards silence.
    double bedLo = 1e9, bedHi = -1e9;
    for (double t = kTimelineEnd + 10.0; t + 1.0 <= 360.0 && t + 1.0 <= a.seconds(); t += 1.0) {
        double l = lufsOf(meanPower(hops, static_cast<size_t>(t * 10), 10));
        bedLo = std::min(bedLo, l);
        bedHi = std::max(bedHi, l);
    }
    const double finale = gatedLoudness(hops, sceneStart(Scene::credits), kTimelineEnd);
    bool bed = a.seconds() >= 360.0 && bedLo > -50.0 && bedHi <= finale - 6.0;
    std::printf("%-44s %.1f..%.1f LUFS over %.0f-360 s, track ends %.1f s  %s (audible, 6 LU under the finale)\n",
                "bed after the ring-out", bedLo, bedHi, kTimelineEnd + 10.0, a.seconds(), mark(bed));
    // Fade check: the 1-s loudness from the finale through the bed to 360 s (the bed
    // may ring out after that); a master fade shows as a fall of more than 20 LU in 20 s.
    double worstFall = 0.0, fallAt = 0.0;
    for (double t = 200.0; t + 21.0 <= std::min(360.0, a.seconds()); t += 1.0) {
        double l0 = lufsOf(meanPower(hops, static_cast<size_t>(t * 10), 10));
        double l1 = lufsOf(meanPower(hops, static_cast<size_t>((t + 20.0) * 10), 10));
        if (l0 - l1 > worstFall) {
            worstFall = l0 - l1;
            fallAt = t;
        }
    }
    std::printf("%-44s %.1f LU from %.0f s  %s (no fall over 20 LU in 20 s)\n", "largest 20-s fall (fade check)",
                worstFall, fallAt, mark(worstFall <= 20.0));

    if (stems)
        printStems(score, map, events);
    if (!timeGeneration)
        return 0;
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
    std::printf("\n%-44s %.1f s wall, %.1f s CPU  %s (< 60 s), exit %d, output %s the staged track\n", "generation",
                secs, cpu, mark(cpu < 60.0), rc, same ? "identical to" : "DIFFERENT from");
    return 0;
}
