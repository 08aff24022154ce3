// A sound as 16-bit samples in memory, decoded once from a WAV or Ogg Vorbis file and
// shared by every source that names it. The audio system uploads it to the sound device
// the first time it plays there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/result.h"

namespace bz {

class AudioClip : public Asset {
public:
    static constexpr const char* kAssetKind = "audioclip";

    int channels = 1;           // 1 (can be placed in 3D) or 2
    int sampleRate = 44100;     // frames per second
    std::vector<int16_t> samples;  // interleaved by channel
    // Counts changes of the samples in place (hot reload), so a device's copy is made again.
    uint32_t revision = 0;

    int64_t frames() const { return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0; }
    // Seconds at pitch 1.
    double length() const { return sampleRate > 0 ? static_cast<double>(frames()) / sampleRate : 0.0; }
};

// Decodes a whole file: RIFF WAV (PCM of 8, 16, 24 or 32 bits, or 32-bit float; 1 or 2
// channels) or Ogg Vorbis, told apart by their first bytes. The error is the problem alone
// (the caller knows the file).
Result<std::shared_ptr<AudioClip>> DecodeAudio(const std::vector<uint8_t>& bytes);
// Reads and decodes a file; the error names the file.
Result<std::shared_ptr<AudioClip>> LoadAudioClip(const std::filesystem::path& file);
// Writes 16-bit PCM WAV (for the sound tools and tests); false when the file cannot be written.
bool WriteWav(const std::filesystem::path& file, const AudioClip& clip);

}  // namespace bz
