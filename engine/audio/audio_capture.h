// Writes what the loopback output mixes to WAV files, in step with the frames: after each
// frame the mix is rendered up to the frame's end, so a seeded headless run with the same
// input gives the same file byte for byte. Optionally each bus apart (stems) and a log of
// the one-shots started, one JSON object a line, for the sound checks.
//
// Files: 32-bit float stereo WAV at AudioSystem::kLoopbackRate. Stems go into a folder as
// effects.wav, music.wav and loops.wav, with oneshots.jsonl beside them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio_system.h"

namespace bz {

class AudioCapture {
public:
    // mix: the whole mix's file; stems: a folder for the buses apart (made if missing).
    // Either may be absent. Opens the loopback output of audio (one device per bus with
    // stems); Open's error says what could not be opened or written.
    AudioCapture(AudioSystem& audio, std::optional<std::filesystem::path> mix,
                 std::optional<std::filesystem::path> stems);
    ~AudioCapture();
    AudioCapture(const AudioCapture&) = delete;
    AudioCapture& operator=(const AudioCapture&) = delete;

    // muted: nothing is opened and the files hold silence (--mute; the settings' sound
    // switch cannot turn a muted run up).
    std::string Open(bool muted = false);
    // Renders the mix up to `seconds` since the start of the capture.
    void RenderUntil(double seconds);
    // Finishes the files (their headers hold the lengths); the first problem, or empty.
    std::string Close();

    int64_t framesWritten() const { return written_; }

private:
    struct WavStream {
        std::filesystem::path path;
        std::FILE* file = nullptr;
        int64_t frames = 0;
        bool failed = false;
    };
    static bool Begin(WavStream& w);
    static void Append(WavStream& w, const float* samples, int frames);
    static bool Finish(WavStream& w);

    AudioSystem& audio_;
    std::optional<std::filesystem::path> mixPath_, stemsDir_;
    std::optional<WavStream> mix_;
    std::vector<WavStream> buses_;
    std::FILE* log_ = nullptr;
    int64_t written_ = 0;
    bool closed_ = false;
};

}  // namespace bz
