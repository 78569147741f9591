// Compares a recording of the sound sink with the decoded track:
//   vl-audio-match TRACK.ogg CAPTURE.raw ESCAPE_SECONDS
// CAPTURE.raw is s16le at the track's rate and channel count, recorded from
// before the demo started; ESCAPE_SECONDS is when Escape was sent, counted
// from the start of the recording. The recording must hold silence, then the
// track sample for sample (decoded here with libvorbisfile, as the demo
// decodes it) but for single frames trimmed to follow the pictures' clock,
// then silence. Only the silent lead-in may differ in length.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

std::vector<char> readAll(const char *path)
{
    std::vector<char> data;
    FILE *f = fopen(path, "rb");
    if (!f)
        return data;
    char buf[1 << 16];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        data.insert(data.end(), buf, buf + n);
    fclose(f);
    return data;
}

size_t firstNonZero(const std::vector<char> &v, size_t from)
{
    auto it = std::find_if(v.begin() + std::min(from, v.size()), v.end(), [](char c) { return c != 0; });
    return size_t(it - v.begin());
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: vl-audio-match TRACK.ogg CAPTURE.raw ESCAPE_SECONDS\n");
        return 2;
    }
    OggVorbis_File vf;
    FILE *tf = fopen(argv[1], "rb");
    if (!tf || ov_open(tf, &vf, nullptr, 0) < 0) {
        fprintf(stderr, "vl-audio-match: cannot decode %s\n", argv[1]);
        return 2;
    }
    const vorbis_info *info = ov_info(&vf, -1);
    const int rate = int(info->rate), channels = info->channels, frame = 2 * channels;
    std::vector<char> track;
    char buf[4096];
    int bitstream = 0;
    for (;;) {
        long n = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &bitstream);
        if (n == 0)
            break;
        if (n < 0) {
            fprintf(stderr, "vl-audio-match: the track has a hole (%ld)\n", n);
            return 2;
        }
        track.insert(track.end(), buf, buf + n);
    }
    ov_clear(&vf);

    const std::vector<char> got = readAll(argv[2]);
    const double escape_s = atof(argv[3]);
    const size_t escape_byte = std::min(got.size(), size_t(escape_s * rate) * frame);
    printf("track: %d Hz, %d channels, %.3f s; recording %.3f s; Escape at %.3f s\n", rate, channels,
           double(track.size()) / frame / rate, double(got.size()) / frame / rate, escape_s);

    // The lead-in: align the first sound of the recording on the first sound of the track.
    const size_t t0 = firstNonZero(track, 0), g0 = firstNonZero(got, 0);
    if (g0 >= got.size() || g0 < t0 || (g0 - t0) % frame != 0) {
        printf("FAIL: no alignment of the recording on the track (first sound at byte %zu, track's at %zu)\n", g0, t0);
        return 1;
    }
    const size_t offset = g0 - t0;
    printf("lead-in: %.3f s of silence\n", double(offset) / frame / rate);

    int status = 0;
    // Up to Escape, or the track's end when it comes first, the samples are the
    // track's, except for single frames trimmed to keep the music with the
    // pictures: a frame skipped or repeated, its neighbours blended into one.
    const short *rec = (const short *)(got.data() + offset), *trk = (const short *)track.data();
    const long long rec_frames = (long long)(std::min(got.size(), escape_byte) - std::min(offset, escape_byte)) / frame,
                    trk_frames = (long long)track.size() / frame;
    auto same = [&](long long i, long long j, long long n) {
        return i >= 0 && j >= 0 && i + n <= rec_frames && j + n <= trk_frames &&
               std::equal(rec + i * channels, rec + (i + n) * channels, trk + j * channels);
    };
    auto blend = [&](long long i, long long j) {  // rec frame i is the average of track frames j and j + 1
        for (int c = 0; c < channels; c++)
            if (rec[i * channels + c] != (short)((trk[j * channels + c] + trk[(j + 1) * channels + c]) / 2))
                return false;
        return j >= 0 && j + 1 < trk_frames;
    };
    constexpr long long kAfter = 64;  // frames that must match again after a trim
    long long i = 0, j = 0, skipped = 0, repeated = 0;
    while (i < rec_frames && j < trk_frames) {
        if (same(i, j, 1)) {
            i++, j++;
        } else if (blend(i, j) && same(i + 1, j + 2, std::min(kAfter, trk_frames - j - 2))) {
            i++, j += 2, skipped++;
        } else if (blend(i, j - 1) && same(i + 1, j, std::min(kAfter, trk_frames - j))) {
            i++, repeated++;
        } else {
            break;
        }
    }
    const bool ended = j >= trk_frames;
    if (!ended && i < rec_frames) {
        printf("FAIL: the recording leaves the track at %.3f s into the track\n", double(j) / rate);
        status = 1;
    } else {
        printf(
            "the first %.3f s of the track were played in order, sample for sample but for %lld frames "
            "skipped and %lld repeated\n",
            double(j) / rate, skipped, repeated);
    }
    if (!ended) {
        printf("note: Escape came %.3f s before the end of the track\n", double(trk_frames - j) / rate);
    } else {
        // After the track: nothing but silence, never a repeated chunk.
        const size_t after = offset + size_t(i) * frame;
        const size_t noise = firstNonZero(got, after);
        if (noise < got.size()) {
            printf("FAIL: sound %.3f s after the end of the track\n", double(noise - after) / frame / rate);
            status = 1;
        } else {
            printf("%.3f s of silence after the end of the track\n", double(got.size() - after) / frame / rate);
        }
    }
    return status;
}
