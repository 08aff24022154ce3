/*
 * Turns WAV and Ogg Vorbis bytes into interleaved 16-bit samples, and writes such samples back as
 * WAV. LoadAudioClip reads the file under a size cap and passes the bytes to DecodeAudio, which
 * picks a decoder by the first four bytes. The WAV path finds the chunks, checks the format and
 * then converts; the conversion relies on those checks. The Ogg path checks the page checksums
 * before stb_vorbis sees the data. The decoders report the bare problem, and LoadAudioClip adds
 * the file.
 */
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include "engine/core/file_read.h"

namespace bz {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr int kMaxSampleRate = 384000;
// Longer than any clip the game needs; keeps a corrupt header from asking for gigabytes.
constexpr size_t kMaxFileBytes = size_t{256} << 20;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened before the shift, since a top byte of 0x80 or more would overflow an int.
// The bytes 44 AC 00 00 read as 0xAC44, or 44100.
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Scales by 32767 both ways, so -1 gives -32767 and 0.5 gives 16384. The clamp does not stop a
// NaN, so callers must replace it first.
int16_t ToInt16(float v) {
    v = std::clamp(v, -1.0f, 1.0f);
    return static_cast<int16_t>(std::lround(v * 32767.0f));
}

// Leaves the file field empty; LoadAudioClip builds the error again with the path.
Error Problem(std::string problem) { return Error{"", "", "", std::move(problem)}; }

// What a WAV file's format and data chunks say.
struct WavChunks {
    uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
    uint32_t rate = 0;
    bool haveFormat = false;
    // Points into the caller's bytes, so it holds only as long as they do.
    const uint8_t* data = nullptr;  // null when there is no data chunk
    size_t dataBytes = 0;
};

// Walks the chunks after the WAVE header up to the data chunk.
std::string ReadWavChunks(const std::vector<uint8_t>& b, WavChunks& w) {
    const size_t n = b.size();
    // The chunks start after RIFF, the file size and WAVE; the caller has checked that these 12
    // bytes exist.
    size_t at = 12;
    while (at + 8 <= n) {
        const uint8_t* chunk = b.data() + at;
        const size_t size = U32(chunk + 4);
        const size_t body = at + 8;
        const size_t available = n - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || size > available) return "WAV format chunk is cut short";
            w.format = U16(chunk + 8);
            w.channels = U16(chunk + 10);
            w.rate = U32(chunk + 12);
            w.blockAlign = U16(chunk + 20);
            w.bits = U16(chunk + 22);
            if (w.format == kFormatExtensible) {
                if (size < 40) return "WAV extensible format chunk is cut short";
                w.format = U16(chunk + 8 + 24);  // the sub-format's first two bytes
            }
            w.haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            w.data = chunk + 8;
            // Streaming writers leave the size open (0 or all ones): the data runs to the end.
            const bool open = size == 0 || size == 0xFFFFFFFFu;
            // A stated size larger than the rest of the file is an error, so dataBytes does not
            // reach past the end.
            if (!open && size > available)
                return "WAV data is cut short (" + std::to_string(available) + " of " + std::to_string(size) +
                       " bytes)";
            w.dataBytes = open ? available : size;
            // The walk ends here, so a format chunk must come before the data; one behind it
            // counts as missing.
            break;
        }
        // A size running past the end stops the walk without an error here; CheckWavFormat then
        // reports the chunk that was not found.
        if (size > available) break;
        // A 5-byte body at 44 puts the next chunk at 50.
        at = body + size + (size & 1);  // chunks are padded to even sizes
    }
    return {};
}

// The chunks describe something this decoder plays: the problem, empty when they do.
std::string CheckWavFormat(const WavChunks& w) {
    if (!w.haveFormat) return "WAV file has no format chunk";
    if (!w.data) return "WAV file has no data chunk";
    if (w.channels != 1 && w.channels != 2)
        return "WAV file has " + std::to_string(w.channels) + " channels; only mono and stereo are played";
    if (w.rate == 0 || w.rate > kMaxSampleRate)
        return "WAV sample rate " + std::to_string(w.rate) + " is outside 1 to " + std::to_string(kMaxSampleRate);
    const bool pcm = w.format == kFormatPcm && (w.bits == 8 || w.bits == 16 || w.bits == 24 || w.bits == 32);
    const bool flt = w.format == kFormatFloat && w.bits == 32;
    if (!pcm && !flt)
        return "WAV encoding " + std::to_string(w.format) + " with " + std::to_string(w.bits) +
               " bits is not supported (PCM 8/16/24/32 or float 32)";
    // 24-bit stereo needs 24 / 8 * 2 = 6. With bits and channels checked above, a match also means
    // the block size is not 0, which ConvertWavSamples divides by.
    if (w.blockAlign != w.bits / 8 * w.channels)
        return "WAV block size " + std::to_string(w.blockAlign) + " does not match its channels and bits";
    return {};
}

// The data chunk's samples as 16 bits (a checked format).
std::vector<int16_t> ConvertWavSamples(const WavChunks& w) {
    const size_t bytesPerSample = w.bits / 8;
    // Whole frames only: 10 bytes of 16-bit stereo hold 2 blocks of 4, so 4 samples, and the last
    // 2 bytes are dropped.
    const size_t count = w.dataBytes / w.blockAlign * w.channels;
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* s = w.data + i * bytesPerSample;
        int16_t v = 0;
        if (w.format == kFormatFloat) {
            float f;
            // Copied, because the sample may not lie on a 4-byte boundary.
            std::memcpy(&f, s, 4);
            v = ToInt16(std::isfinite(f) ? f : 0.0f);
        } else if (w.bits == 8) {
            // 8-bit WAV is unsigned with silence at 128: 0 becomes -32768, 128 becomes 0 and 255
            // becomes 32512.
            v = static_cast<int16_t>((static_cast<int>(s[0]) - 128) * 256);
        } else {
            // The two most significant bytes of a little-endian sample.
            v = static_cast<int16_t>(U16(s + bytesPerSample - 2));
        }
        samples[i] = v;
    }
    return samples;
}

Result<std::shared_ptr<AudioClip>> DecodeWav(const std::vector<uint8_t>& b) {
    if (b.size() < 12 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) return Problem("not a WAV file (no WAVE header)");
    WavChunks w;
    if (std::string p = ReadWavChunks(b, w); !p.empty()) return Problem(p);
    if (std::string p = CheckWavFormat(w); !p.empty()) return Problem(p);
    auto clip = std::make_shared<AudioClip>();
    clip->channels = w.channels;
    clip->sampleRate = static_cast<int>(w.rate);
    clip->samples = ConvertWavSamples(w);
    return clip;
}

// CRC-32 of Ogg pages: polynomial 0x04c11db7, most significant bit first, no final xor.
uint32_t OggCrc(const uint8_t* p, size_t n) {
    // Built once, on the first call. Entry i is what the top byte i leaves after eight shifts;
    // entry 1 is the polynomial itself.
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    uint32_t crc = 0;
    for (size_t i = 0; i < n; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ p[i]) & 0xFF];
    return crc;
}

// Walks the Ogg pages and checks each one's checksum. The decoder trusts its input, and a
// damaged file could take it out of bounds; every damage short of a forged checksum is
// caught here first.
std::string CheckOggPages(const std::vector<uint8_t>& b) {
    size_t at = 0;
    int pages = 0;
    bool ended = false;
    while (at < b.size() && !ended) {
        if (b.size() - at < 27 || std::memcmp(b.data() + at, "OggS", 4) != 0)
            return "Ogg page " + std::to_string(pages) + " is damaged (no page header)";
        // The header is 27 bytes, then one length byte per segment, then the body. With two
        // segments of 255 and 10 the page is 27 + 2 + 265 = 294 bytes.
        const size_t segments = b[at + 26];
        if (b.size() - at < 27 + segments) return "Ogg file is cut short";
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i) body += b[at + 27 + i];
        const size_t size = 27 + segments + body;
        if (b.size() - at < size) return "Ogg file is cut short";
        std::vector<uint8_t> page(b.begin() + static_cast<std::ptrdiff_t>(at),
                                  b.begin() + static_cast<std::ptrdiff_t>(at + size));
        // The checksum is defined with its own four bytes at zero, so it is read first and then
        // cleared, in a copy because b is const.
        const uint32_t stored = U32(page.data() + 22);
        std::memset(page.data() + 22, 0, 4);
        if (OggCrc(page.data(), page.size()) != stored)
            return "Ogg page " + std::to_string(pages) + " is damaged (checksum)";
        ended = (b[at + 5] & 0x04) != 0;  // the stream's last page
        at += size;
        ++pages;
    }
    // Whole pages without the last-page flag mean that the end of the stream is gone.
    if (!ended) return "Ogg file is cut short";
    return {};
}

Result<std::shared_ptr<AudioClip>> DecodeOgg(const std::vector<uint8_t>& b) {
    // The decoder takes the length as an int.
    if (b.size() > static_cast<size_t>(INT32_MAX)) return Problem("Ogg file is too large");
    if (std::string damage = CheckOggPages(b); !damage.empty()) return Problem(damage);
    int channels = 0, rate = 0;
    short* out = nullptr;
    int frames = 0;
    {
        // stb_vorbis fills a table of its own on first use: levels loading sounds on two
        // threads must not both fill it.
        static std::mutex decoding;
        // Held for the decoding alone; the copying below works on this call's own memory.
        std::lock_guard<std::mutex> hold(decoding);
        frames = stb_vorbis_decode_memory(b.data(), static_cast<int>(b.size()), &channels, &rate, &out);
    }
    if (frames < 0 || !out) {
        std::free(out);
        return Problem("not a readable Ogg Vorbis file");
    }
    auto clip = std::make_shared<AudioClip>();
    clip->channels = channels;
    clip->sampleRate = rate;
    clip->samples.assign(out, out + static_cast<size_t>(frames) * static_cast<size_t>(channels));
    // The decoder's buffer comes from malloc and belongs to the caller; freed here, it does not
    // leak through the error returns below.
    std::free(out);
    if (channels != 1 && channels != 2)
        return Problem("Ogg file has " + std::to_string(channels) + " channels; only mono and stereo are played");
    if (rate <= 0 || rate > kMaxSampleRate)
        return Problem("Ogg sample rate " + std::to_string(rate) + " is outside 1 to " + std::to_string(kMaxSampleRate));
    return clip;
}

void Put16(std::ofstream& out, uint16_t v) {
    const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    out.write(b, 2);
}
void Put32(std::ofstream& out, uint32_t v) {
    Put16(out, static_cast<uint16_t>(v & 0xFFFF));
    Put16(out, static_cast<uint16_t>(v >> 16));
}

}  // namespace

Result<std::shared_ptr<AudioClip>> DecodeAudio(const std::vector<uint8_t>& bytes) {
    const bool wav = bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0;
    const bool ogg = bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0;
    if (!wav && !ogg) return Problem(bytes.empty() ? "the file is empty" : "not a WAV or Ogg Vorbis file");
    Result<std::shared_ptr<AudioClip>> clip = wav ? DecodeWav(bytes) : DecodeOgg(bytes);
    // A clip returned without an error has at least one sample.
    if (clip && (*clip)->samples.empty()) return Problem("the sound has no samples");
    return clip;
}

Result<std::shared_ptr<AudioClip>> LoadAudioClip(const std::filesystem::path& file) {
    Result<std::string> text = ReadFileCapped(file, {kMaxFileBytes, "a sound file"});
    if (!text) {
        const std::string& problem = text.error().problem;
        return Error{file.generic_string(), "", "", problem == "no such file" ? "cannot be read: no such file" : problem};
    }
    // A second copy of the whole file, so the text is emptied before decoding starts.
    std::vector<uint8_t> bytes(text->begin(), text->end());
    *text = std::string();

    Result<std::shared_ptr<AudioClip>> clip = DecodeAudio(bytes);
    if (!clip) return Error{file.generic_string(), "", "", clip.error().problem};
    (*clip)->name = file.filename().string();
    return clip;
}

bool WriteWav(const std::filesystem::path& file, const AudioClip& clip) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    // Two bytes a sample: 100 stereo frames are 200 samples and 400 data bytes. The RIFF size is
    // then 36 + 400 = 436, in a file of 444 bytes.
    const uint32_t dataBytes = static_cast<uint32_t>(clip.samples.size() * 2);
    const uint16_t channels = static_cast<uint16_t>(clip.channels);
    out.write("RIFF", 4);
    Put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    Put32(out, 16);
    Put16(out, kFormatPcm);
    Put16(out, channels);
    Put32(out, static_cast<uint32_t>(clip.sampleRate));
    Put32(out, static_cast<uint32_t>(clip.sampleRate) * channels * 2);
    Put16(out, static_cast<uint16_t>(channels * 2));
    Put16(out, 16);
    out.write("data", 4);
    Put32(out, dataBytes);
    for (int16_t s : clip.samples) Put16(out, static_cast<uint16_t>(s));
    // Writes out what is still buffered, so that a full disk shows in the stream's state before it
    // is returned.
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace bz
