// Checks the generated soundtrack in the build tree's data/ (the working directory
// of the tests): an Ogg Vorbis stream the demo can play from start to end.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdlib>

namespace {
constexpr const char *kTrack = "data/anotherworld.ogg";
// The closing scene holds until the user ends it; the track plays on under it to here at least.
constexpr double kBedUntil = 360.0;
}  // namespace

TEST(SoundtrackFile, IsStereoVorbisAt44100AndLongEnough)
{
    OggVorbis_File vf;
    ASSERT_EQ(ov_fopen(kTrack, &vf), 0) << kTrack << " is missing or not Ogg Vorbis";
    vorbis_info *vi = ov_info(&vf, -1);
    ASSERT_NE(vi, nullptr);
    EXPECT_EQ(vi->channels, 2);
    EXPECT_EQ(vi->rate, 44100);
    EXPECT_EQ(ov_streams(&vf), 1);
    double seconds = ov_time_total(&vf, -1);
    EXPECT_GE(seconds, kBedUntil);
    EXPECT_LE(seconds, kBedUntil + 15.0);
    ov_clear(&vf);
}

TEST(SoundtrackFile, DecodesEndToEndWithoutHolesOrClipping)
{
    OggVorbis_File vf;
    ASSERT_EQ(ov_fopen(kTrack, &vf), 0);
    const ogg_int64_t expected = ov_pcm_total(&vf, -1);
    ogg_int64_t frames = 0;
    char buf[8192];
    int bitstream = 0;
    int clipped = 0;
    // Longest run of near-silence before the bed has played out, in frames.
    long silentRun = 0, longestSilentRun = 0;
    double tailEnergy = 0.0;
    for (;;) {
        long n = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &bitstream);
        ASSERT_GE(n, 0) << "decode error at frame " << frames;
        if (n == 0)
            break;
        const short *s = reinterpret_cast<const short *>(buf);
        for (long i = 0; i + 1 < n / 2; i += 2, ++frames) {
            int a = std::abs(static_cast<int>(s[i])), b = std::abs(static_cast<int>(s[i + 1]));
            if (a >= 32767 || b >= 32767)
                ++clipped;
            double t = static_cast<double>(frames) / 44100.0;
            if (t < kBedUntil) {
                silentRun = (a < 33 && b < 33) ? silentRun + 1 : 0;  // under -60 dBFS
                longestSilentRun = std::max(longestSilentRun, silentRun);
            }
            if (t > static_cast<double>(expected) / 44100.0 - 0.5)
                tailEnergy += static_cast<double>(a) * a + static_cast<double>(b) * b;
        }
    }
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(clipped, 0);
    EXPECT_LT(longestSilentRun, 44100) << "a silence of a second or more before the bed has played out";
    // The bed rings out by itself: the last half second is all but empty, no sound cut off.
    EXPECT_LT(std::sqrt(tailEnergy / (2.0 * 22050.0)), 30.0);
    ov_clear(&vf);
}
