/*
 * Renders the loopback output block by block and streams the samples to WAV files as they come.
 * Open must run first: it picks the output, writes placeholder headers and hooks up the one-shot
 * log. RenderUntil then pulls blocks up to a given time and appends them to the streams, with
 * written_ as the shared clock for the audio, the log and the next target. Close, or the
 * destructor if Close was not called, goes back and rewrites the headers with the final lengths.
 */
#include "engine/audio/audio_capture.h"

#include <cmath>
#include <cstring>

namespace bz {

namespace {

// In the order of the bus indices: RenderUntil writes bus i to the stream opened from entry i, so
// reordering the names mislabels the stems.
constexpr const char* kBusFiles[kAudioBusCount] = {"effects.wav", "music.wav", "loops.wav"};
constexpr uint32_t kHeaderBytes = 58;  // RIFF, fmt (18 bytes of format), fact and data headers

void Put16(unsigned char*& p, uint16_t v) {
    *p++ = static_cast<unsigned char>(v & 0xFF);
    *p++ = static_cast<unsigned char>(v >> 8);
}
void Put32(unsigned char*& p, uint32_t v) {
    for (int i = 0; i < 4; ++i) *p++ = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
}

// The header of a 32-bit float stereo WAV of `frames` frames.
void Header(unsigned char out[kHeaderBytes], int64_t frames) {
    // 8 bytes a frame: two channels of 4-byte floats. 1000 frames give 8000 data bytes and a RIFF
    // size of 50 + 8000 = 8050, which leaves out the first 8 bytes of the file.
    const uint32_t data = static_cast<uint32_t>(frames * 8);
    unsigned char* p = out;
    std::memcpy(p, "RIFF", 4), p += 4;
    Put32(p, kHeaderBytes - 8 + data);
    std::memcpy(p, "WAVEfmt ", 8), p += 8;
    Put32(p, 18);
    Put16(p, 3);  // IEEE float
    Put16(p, 2);
    Put32(p, AudioSystem::kLoopbackRate);
    Put32(p, AudioSystem::kLoopbackRate * 8);
    Put16(p, 8);
    Put16(p, 32);
    Put16(p, 0);
    std::memcpy(p, "fact", 4), p += 4;
    Put32(p, 4);
    Put32(p, static_cast<uint32_t>(frames));
    std::memcpy(p, "data", 4), p += 4;
    Put32(p, data);
}

// JSON string contents: quotes, backslashes and control characters escaped.
std::string Escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

AudioCapture::AudioCapture(AudioSystem& audio, std::optional<std::filesystem::path> mix,
                           std::optional<std::filesystem::path> stems)
    : audio_(audio), mixPath_(std::move(mix)), stemsDir_(std::move(stems)) {}

AudioCapture::~AudioCapture() {
    // The files are finished; the audio system may be gone already, so it is left alone.
    if (closed_) return;
    if (mix_) Finish(*mix_);
    for (WavStream& w : buses_) Finish(w);
    if (log_) std::fclose(log_);
}

// Writes a header for 0 frames to hold the place; Finish overwrites it, so both must have the same
// size.
bool AudioCapture::Begin(WavStream& w) {
    w.file = std::fopen(w.path.string().c_str(), "wb");
    if (!w.file) return false;
    unsigned char header[kHeaderBytes];
    Header(header, 0);
    return std::fwrite(header, 1, kHeaderBytes, w.file) == kHeaderBytes;
}

void AudioCapture::Append(WavStream& w, const float* samples, int frames) {
    if (!w.file || w.failed) return;
    // Little-endian floats, as the format wants, whatever the machine.
    std::vector<unsigned char> bytes(8 * static_cast<size_t>(frames));
    unsigned char* p = bytes.data();
    for (int i = 0; i < 2 * frames; ++i) {
        uint32_t bits = 0;
        std::memcpy(&bits, &samples[i], 4);
        Put32(p, bits);
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), w.file) != bytes.size()) w.failed = true;
    w.frames += frames;
}

bool AudioCapture::Finish(WavStream& w) {
    // Already finished, or never opened: there is nothing to close, so a second call does no harm.
    if (!w.file) return !w.failed;
    unsigned char header[kHeaderBytes];
    Header(header, w.frames);
    bool ok = !w.failed && std::fseek(w.file, 0, SEEK_SET) == 0 &&
              std::fwrite(header, 1, kHeaderBytes, w.file) == kHeaderBytes;
    // fclose stands first in the condition so that the file is closed even when the header could
    // not be written.
    ok = std::fclose(w.file) == 0 && ok;
    w.file = nullptr;
    return ok;
}

std::string AudioCapture::Open(bool muted) {
    namespace fs = std::filesystem;
    bool opened = true;
    if (muted)
        opened = audio_.OpenOutput(AudioOutput::Silent);
    else if (stemsDir_)
        opened = audio_.OpenLoopbackBuses();
    else
        opened = audio_.OpenOutput(AudioOutput::Loopback);
    if (!opened) return "OpenAL Soft's loopback device cannot be opened";
    if (mixPath_) {
        mix_ = WavStream{*mixPath_};
        if (!Begin(*mix_)) return "cannot write '" + mixPath_->string() + "'";
    }
    if (stemsDir_) {
        // The error code is not looked at here: a folder that could not be made shows up when
        // Begin fails to open a file in it.
        std::error_code ec;
        fs::create_directories(*stemsDir_, ec);
        for (const char* name : kBusFiles) {
            buses_.push_back(WavStream{*stemsDir_ / name});
            if (!Begin(buses_.back())) return "cannot write '" + buses_.back().path.string() + "'";
        }
        const fs::path log = *stemsDir_ / "oneshots.jsonl";
        log_ = std::fopen(log.string().c_str(), "wb");
        if (!log_) return "cannot write '" + log.string() + "'";
        audio_.onOneShot = [this](const AudioSystem::OneShot& s) {
            // The one-shot sounds from the start of the next block rendered.
            std::fprintf(log_,
                         "{\"frame\": %lld, \"clip\": \"%s\", \"volume\": %.4f, \"pitch\": %.4f, \"spatial\": %s, "
                         "\"pan\": %.4f, \"position\": [%.3f, %.3f, %.3f], \"length\": %.4f}\n",
                         static_cast<long long>(written_), Escaped(s.clip ? s.clip->name : "").c_str(), s.volume,
                         s.pitch, s.spatial ? "true" : "false", s.pan, s.position.x, s.position.y, s.position.z,
                         s.clip ? s.clip->length() / s.pitch : 0.0);
        };
    }
    return {};
}

void AudioCapture::RenderUntil(double seconds) {
    if (closed_ || !std::isfinite(seconds)) return;
    // The target is counted from the start of the capture, not from the last call, so rounding
    // does not add up over the frames. An earlier or equal time renders nothing.
    const int64_t target = std::llround(seconds * AudioSystem::kLoopbackRate);
    // With 10000 frames due, the blocks are 4096, 4096 and 1808 frames.
    while (written_ < target) {
        // In blocks, so that a long frame never needs one huge buffer.
        const int frames = static_cast<int>(std::min<int64_t>(target - written_, 4096));
        std::vector<float> mix(2 * static_cast<size_t>(frames));
        if (buses_.empty()) {
            audio_.RenderLoopback(mix.data(), frames);
        } else {
            // Rendering moves each bus's device forward, so the mix is summed from the same blocks
            // instead of being rendered a second time. Muted, the blocks come back as zeros and
            // the files still grow.
            std::vector<std::vector<float>> bus(kAudioBusCount, std::vector<float>(mix.size()));
            float* out[kAudioBusCount];
            for (int i = 0; i < kAudioBusCount; ++i) out[i] = bus[i].data();
            audio_.RenderLoopbackBuses(out, frames);
            for (int i = 0; i < kAudioBusCount; ++i) {
                Append(buses_[i], bus[i].data(), frames);
                for (size_t k = 0; k < mix.size(); ++k) mix[k] += bus[i][k];
            }
        }
        if (mix_) Append(*mix_, mix.data(), frames);
        written_ += frames;
    }
}

std::string AudioCapture::Close() {
    if (closed_) return {};
    closed_ = true;
    // The callback holds this and uses the log, so it is taken off before the log closes.
    audio_.onOneShot = nullptr;
    std::string problem;
    // Runs Finish first and looks at problem after, so the files behind a failed one are finished
    // too.
    auto finish = [&](WavStream& w) {
        if (!Finish(w) && problem.empty()) problem = "cannot write '" + w.path.string() + "'";
    };
    if (mix_) finish(*mix_);
    for (WavStream& w : buses_) finish(w);
    if (log_ && std::fclose(log_) != 0 && problem.empty()) problem = "cannot write the one-shot log";
    log_ = nullptr;
    return problem;
}

}  // namespace bz
