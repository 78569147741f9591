// Ogg Vorbis encoding of a stereo float signal with libvorbisenc (VBR quality mode).
// The stream serial number is fixed so two encodings of the same signal are byte-identical.
#pragma once
#include <string>
#include <vector>

namespace music {

constexpr int kOggSerial = 0x56657370;

// Returns an empty string on success, else the reason.
std::string encodeVorbis(const std::string &path, const std::vector<float> &left, const std::vector<float> &right,
                         int sampleRate, float quality);

}  // namespace music
