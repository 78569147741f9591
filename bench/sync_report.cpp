// Where the heard music stands against the pictures over a whole run, from a
// recording of the sound sink:
//   sync_report record RAW TIMES < stream   (stdin to RAW; TIMES gets, per read,
//                                           the byte count so far and the
//                                           monotonic time it arrived)
//   sync_report TRACK.ogg RAW TIMES [STEP]  (the report, a line per STEP seconds)
// The pictures follow the monotonic clock from the demo's start, so music in
// step with them starts every stretch of the track at the same monotonic time
// it started at first: each line gives that time against the first line's.
// The recording is the sink's monitor; while the sink is suspended nothing is
// recorded, which the arrival times carry.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <vector>

namespace {

double monotonic()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

int record(const char *raw_name, const char *times_name)
{
    FILE *raw = fopen(raw_name, "wb"), *times = fopen(times_name, "w");
    if (!raw || !times) {
        fprintf(stderr, "sync_report: cannot write %s or %s\n", raw_name, times_name);
        return 2;
    }
    static char buf[1 << 14];
    long long total = 0;
    ssize_t n;
    // Plain reads, so each arrival is stamped when it comes.
    while ((n = read(0, buf, sizeof buf)) > 0) {
        const double t = monotonic();
        fwrite(buf, 1, (size_t)n, raw);
        total += n;
        fprintf(times, "%lld %.6f\n", total, t);
        fflush(times);
    }
    fclose(raw);
    fclose(times);
    return 0;
}

std::vector<short> decode(const char *name, int &rate, int &channels)
{
    std::vector<short> pcm;
    OggVorbis_File vf;
    FILE *f = fopen(name, "rb");
    if (!f || ov_open(f, &vf, nullptr, 0) < 0)
        return pcm;
    rate = (int)ov_info(&vf, -1)->rate;
    channels = ov_info(&vf, -1)->channels;
    char buf[4096];
    int bitstream = 0;
    long n;
    while ((n = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &bitstream)) != 0)
        if (n > 0)
            pcm.insert(pcm.end(), (short *)buf, (short *)(buf + n));
    ov_clear(&vf);
    return pcm;
}

struct Arrival {
    double frame, time;
};

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && strcmp(argv[1], "record") == 0)
        return record(argv[2], argv[3]);
    if (argc < 4) {
        fprintf(stderr, "usage: sync_report record RAW TIMES | sync_report TRACK.ogg RAW TIMES [STEP]\n");
        return 2;
    }
    int rate = 0, channels = 0;
    const std::vector<short> track = decode(argv[1], rate, channels);
    if (track.empty()) {
        fprintf(stderr, "sync_report: cannot decode %s\n", argv[1]);
        return 2;
    }
    std::vector<short> got;
    if (FILE *f = fopen(argv[2], "rb")) {
        short buf[8192];
        size_t n;
        while ((n = fread(buf, sizeof(short), 8192, f)) > 0)
            got.insert(got.end(), buf, buf + n);
        fclose(f);
    }
    std::vector<Arrival> arrivals;
    if (FILE *f = fopen(argv[3], "r")) {
        long long bytes;
        double t;
        while (fscanf(f, "%lld %lf", &bytes, &t) == 2)
            arrivals.push_back({(double)bytes / (2.0 * channels), t});
        fclose(f);
    }
    const double step = argc > 4 ? atof(argv[4]) : 10.0;
    const long long frames = (long long)got.size() / channels, track_frames = (long long)track.size() / channels;
    if (arrivals.empty() || frames == 0) {
        fprintf(stderr, "sync_report: empty recording\n");
        return 2;
    }

    // The monotonic time at which recorded frame i was captured: arrivals
    // come late by a varying delay, never early, so the least late arrival
    // near i fixes the clock there.
    auto capturedAt = [&](double i) {
        double best = 1e300;
        for (const Arrival &a : arrivals)
            if (std::fabs(a.frame - i) < 2.0 * rate)
                best = std::min(best, a.time - a.frame / rate);
        return best + i / rate;
    };
    // The track frame recorded at frame i: found exactly, near where it was last.
    constexpr int kProbe = 2048;
    auto trackFrameAt = [&](long long i, long long guess) -> long long {
        const short *probe = &got[(size_t)(i * channels)];
        bool silent = std::all_of(probe, probe + kProbe * channels, [](short s) { return s == 0; });
        if (silent)
            return -1;
        const long long span = 30LL * rate;
        // guess, guess + 1, guess - 1, guess + 2, ...
        for (long long k = 0; k <= 2 * span; k++) {
            const long long j = guess + (k % 2 ? (k + 1) / 2 : -k / 2);
            if (j < 0 || j + kProbe > track_frames)
                continue;
            if (memcmp(probe, &track[(size_t)(j * channels)], sizeof(short) * kProbe * channels) == 0)
                return j;
        }
        return -2;
    };

    printf("%10s %12s %14s %12s\n", "heard at s", "track s", "track zero s", "vs first ms");
    double first_zero = NAN;
    long long guess = 0;
    // Readings in ms from the first, split where the recording stopped (a suspended sink).
    std::vector<std::vector<double>> stretches(1);
    double last_at = NAN;
    for (double s = step; (long long)(s * rate) + kProbe < frames; s += step) {
        // A probe holding a trimmed frame matches nowhere: the next ones are tried.
        long long i = (long long)(s * rate), j = -2;
        for (int tries = 0; tries < 4 && j == -2 && i + 2 * kProbe < frames; tries++, i += kProbe)
            j = trackFrameAt(i, guess);
        i -= kProbe;
        const double at = capturedAt((double)i);
        if (j < 0) {
            printf("%10.1f %12s\n", at - arrivals.front().time, j == -1 ? "silence" : "no match");
            continue;
        }
        guess = j + (long long)(step * rate);
        const double zero = at - (double)j / rate;
        if (std::isnan(first_zero))
            first_zero = zero;
        printf("%10.1f %12.3f %14.4f %12.2f\n", at - arrivals.front().time, (double)j / rate, zero,
               1000.0 * (zero - first_zero));
        const double heard_at = at - arrivals.front().time;
        if (!std::isnan(last_at) && heard_at - last_at > 1.5 * step && !stretches.back().empty())
            stretches.emplace_back();
        last_at = heard_at;
        stretches.back().push_back(1000.0 * (zero - first_zero));
    }
    printf("chunk of the demo at %d Hz: %.2f ms (128 frames as the device gives them may differ)\n", rate,
           1000.0 * 128 / rate);
    for (size_t k = 0; k < stretches.size(); k++) {
        std::vector<double> v = stretches[k];
        if (v.empty())
            continue;
        const double last = v.back();
        std::sort(v.begin(), v.end());
        printf("stretch %zu of the recording: %zu readings, median %.2f ms, %.2f..%.2f ms, last %.2f ms\n", k + 1,
               v.size(), v[v.size() / 2], v.front(), v.back(), last);
    }
    return 0;
}
