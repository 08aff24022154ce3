/*
 * Checks how WAV and Ogg Vorbis data become 16-bit clips, and which message comes back when they
 * cannot. WAV input is built in memory: a WavSpec says what the file holds, MakeWav lays it out as
 * bytes, and DecodeAudio reads them. Ogg input is the recorded tone440.ogg, whole, cut or with a
 * bit flipped. Most messages are compared in full, so a new wording in the decoder needs the same
 * change here. The last test goes through real files, writing with WriteWav and reading with
 * LoadAudioClip.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "tests/support/temp_dir.h"

namespace bz {
namespace {

// Stops at the terminating zero and leaves it out, as chunk tags are four bare letters.
void Put(std::vector<uint8_t>& b, const char* text) { b.insert(b.end(), text, text + std::strlen(text)); }
// Low byte first, as RIFF stores numbers: 0x4000 becomes 00 40. Bits above the sixteenth are
// dropped.
void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
// Low half first, so that the four bytes run from lowest to highest.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// The defaults describe 16-bit mono PCM without samples, so a test sets just the fields it is
// about. The table in the first test fills the fields by position: keep their order.
struct WavSpec {
    uint16_t format = 1;
    uint16_t channels = 1;
    uint32_t rate = 8000;
    uint16_t bits = 16;
    std::vector<uint8_t> data;
    bool withFormat = true;
    bool withData = true;
    bool junkChunk = false;  // an odd-sized chunk before "fmt ", padded to even
};

// Writes what the spec says without checking that it makes sense; this is how the broken files
// below are made.
std::vector<uint8_t> MakeWav(const WavSpec& s) {
    std::vector<uint8_t> b;
    Put(b, "RIFF");
    // The RIFF size stays 0. The tests expect such files to decode, so the decoder must not depend
    // on it.
    Put32(b, 0);
    Put(b, "WAVE");
    if (s.junkChunk) {
        Put(b, "LIST");
        // The size counts three bytes while four are written. A reader that forgot the pad byte
        // would look for the next tag one byte early.
        Put32(b, 3);
        b.insert(b.end(), {1, 2, 3, 0});
    }
    if (s.withFormat) {
        Put(b, "fmt ");
        Put32(b, 16);
        Put16(b, s.format);
        Put16(b, s.channels);
        Put32(b, s.rate);
        // Bytes per second, then bytes per frame: 16000 and 2 for the defaults.
        Put32(b, s.rate * s.channels * s.bits / 8);
        Put16(b, s.channels * s.bits / 8);
        Put16(b, s.bits);
    }
    if (s.withData) {
        Put(b, "data");
        Put32(b, static_cast<uint32_t>(s.data.size()));
        b.insert(b.end(), s.data.begin(), s.data.end());
    }
    return b;
}

TEST(AudioClipTest, DecodesEveryWavEncodingToTheSameSixteenBitSamples) {
    // Half scale and full negative scale. The float row ends at -32767 where PCM gives -32768, in
    // line with scaling by 32767: 0.5 gives 16383.5, rounded to 16384, and -1 gives -32767.
    float half = 0.5f, minusOne = -1.0f;
    uint8_t f1[4], f2[4];
    // Takes the floats' bytes in memory order, which is the file's order on a little-endian
    // machine.
    std::memcpy(f1, &half, 4);
    std::memcpy(f2, &minusOne, 4);
    // Each row spells the same two levels. 8-bit PCM is unsigned around 128, so 192 is (192 - 128)
    // * 256 = 16384. The wider PCM rows put 0x11 and 0x22 in the low bytes, which must be dropped.
    // In the stereo row the two values are one frame, left then right.
    struct Row {
        const char* name;
        WavSpec spec;
        std::vector<int16_t> expected;
    } rows[] = {
        {"pcm16", {1, 1, 8000, 16, {0x00, 0x40, 0x00, 0x80}}, {16384, -32768}},
        {"pcm8", {1, 1, 8000, 8, {192, 0}}, {16384, -32768}},
        {"pcm24", {1, 1, 8000, 24, {0x11, 0x00, 0x40, 0x22, 0x00, 0x80}}, {16384, -32768}},
        {"pcm32", {1, 1, 8000, 32, {0, 0x11, 0x00, 0x40, 0, 0x22, 0x00, 0x80}}, {16384, -32768}},
        {"float32", {3, 1, 8000, 32, {f1[0], f1[1], f1[2], f1[3], f2[0], f2[1], f2[2], f2[3]}}, {16384, -32767}},
        {"stereo16", {1, 2, 8000, 16, {0x00, 0x40, 0x00, 0x80}}, {16384, -32768}},
    };
    for (const Row& r : rows) {
        auto decoded = DecodeAudio(MakeWav(r.spec));
        ASSERT_TRUE(decoded) << r.name << ": " << decoded.message();
        const std::shared_ptr<AudioClip>& clip = *decoded;
        EXPECT_EQ(clip->channels, r.spec.channels) << r.name;
        EXPECT_EQ(clip->sampleRate, 8000) << r.name;
        EXPECT_EQ(clip->samples, r.expected) << r.name;
    }
}

TEST(AudioClipTest, SkipsUnknownChunksAndTheirPadding) {
    WavSpec s;
    s.junkChunk = true;
    s.data = {1, 0, 2, 0, 3, 0};
    auto decoded = DecodeAudio(MakeWav(s));
    ASSERT_TRUE(decoded) << decoded.message();
    const std::shared_ptr<AudioClip>& clip = *decoded;
    EXPECT_EQ(clip->samples, (std::vector<int16_t>{1, 2, 3}));
    // Three mono frames at 8000 Hz; the skipped chunk adds nothing to the length.
    EXPECT_DOUBLE_EQ(clip->length(), 3.0 / 8000.0);
}

TEST(AudioClipTest, BrokenFilesSayWhatIsWrong) {
    WavSpec noFormat;
    noFormat.withFormat = false;
    WavSpec noData;
    noData.withData = false;
    WavSpec threeChannels;
    threeChannels.channels = 3;
    // Six bytes are one whole frame of three 16-bit samples, so the channel count is the one thing
    // wrong.
    threeChannels.data = {0, 0, 0, 0, 0, 0};
    WavSpec adpcm;
    adpcm.format = 2;
    adpcm.bits = 4;
    adpcm.data = {0, 0};
    WavSpec badRate;
    badRate.rate = 0;
    badRate.data = {0, 0};
    WavSpec empty;  // a data chunk with no samples
    std::vector<uint8_t> cutFormat = MakeWav(WavSpec{});
    // Keeps the 12-byte file header, the 8-byte chunk header and 10 of the 16 format bytes.
    cutFormat.resize(12 + 8 + 10);
    WavSpec full;
    full.data = {1, 0, 2, 0, 3, 0, 4, 0};
    std::vector<uint8_t> cutData = MakeWav(full);
    // The data chunk comes last, so the cut takes three of its eight bytes while its size still
    // says 8.
    cutData.resize(cutData.size() - 3);
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* problem;
    } rows[] = {
        {"empty file", {}, "the file is empty"},
        {"text", {'h', 'e', 'l', 'l', 'o'}, "not a WAV or Ogg Vorbis file"},
        {"riff without wave", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, "not a WAV file (no WAVE header)"},
        {"no format", MakeWav(noFormat), "WAV file has no format chunk"},
        {"no data", MakeWav(noData), "WAV file has no data chunk"},
        {"cut format", cutFormat, "WAV format chunk is cut short"},
        {"cut data", cutData, "WAV data is cut short (5 of 8 bytes)"},
        {"three channels", MakeWav(threeChannels), "WAV file has 3 channels; only mono and stereo are played"},
        {"adpcm", MakeWav(adpcm), "WAV encoding 2 with 4 bits is not supported (PCM 8/16/24/32 or float 32)"},
        {"rate 0", MakeWav(badRate), "WAV sample rate 0 is outside 1 to 384000"},
        {"no samples", MakeWav(empty), "the sound has no samples"},
        {"broken ogg", {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0}, "Ogg page 0 is damaged (no page header)"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(DecodeAudio(r.bytes).message(), r.problem) << r.name;
    }
}

TEST(AudioClipTest, DamagedOrCutOggFilesAreRefusedBeforeDecoding) {
    std::ifstream in(std::string(AUDIO_TEST_DATA) + "/tone440.ogg", std::ios::binary);
    const std::vector<uint8_t> good((std::istreambuf_iterator<char>(in)), {});
    // A file that cannot be opened reads as no bytes and ends the test here.
    ASSERT_GT(good.size(), 3000u);
    std::vector<uint8_t> flipped = good;
    flipped[3800] ^= 0x10;  // inside the audio page
    std::vector<uint8_t> header = good;
    header[40] ^= 0x01;  // inside the identification page
    // The file's pages start at 0, 58 and 3424; the last carries the end-of-stream mark.
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
        // The page number shows where reading stopped. Byte 3800 is in page 2 and byte 40 in page
        // 0. A cut at 1000 falls inside page 1; one at 3424 leaves two whole pages but no
        // end-of-stream mark; one at 70 leaves 12 bytes of page 1, less than a page header.
        const char* problem;
    } rows[] = {
        {"a flipped bit in the audio", flipped, "Ogg page 2 is damaged (checksum)"},
        {"a flipped bit in the header", header, "Ogg page 0 is damaged (checksum)"},
        {"cut inside a page", {good.begin(), good.begin() + 1000}, "Ogg file is cut short"},
        {"cut after a whole page", {good.begin(), good.begin() + 3424}, "Ogg file is cut short"},
        {"cut in a page header", {good.begin(), good.begin() + 70}, "Ogg page 1 is damaged (no page header)"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(DecodeAudio(r.bytes).message(), r.problem) << r.name;
    }
}

TEST(AudioClipTest, DecodesOggVorbis) {
    // tone440.ogg: half a second of a 440 Hz sine at half scale, 22050 Hz mono (sox, oggenc).
    auto loaded = LoadAudioClip(std::string(AUDIO_TEST_DATA) + "/tone440.ogg");
    ASSERT_TRUE(loaded) << loaded.message();
    const std::shared_ptr<AudioClip>& clip = *loaded;
    EXPECT_EQ(clip->channels, 1);
    EXPECT_EQ(clip->sampleRate, 22050);
    EXPECT_NEAR(clip->length(), 0.5, 0.01);
    // A sine changes sign twice a cycle, so half the crossings over the length is its frequency:
    // about 440 crossings in 0.5 s give 440 Hz. The margins allow for lossy coding.
    int crossings = 0, peak = 0;
    for (size_t i = 1; i < clip->samples.size(); ++i) {
        if ((clip->samples[i - 1] < 0) != (clip->samples[i] < 0)) ++crossings;
        peak = std::max(peak, std::abs(static_cast<int>(clip->samples[i])));
    }
    EXPECT_NEAR(crossings / 2.0 / clip->length(), 440.0, 5.0);
    EXPECT_NEAR(peak / 32768.0, 0.5, 0.05);
    EXPECT_EQ(clip->name, "tone440.ogg");
}

TEST(AudioClipTest, FileErrorsNameTheFileAndWrittenWavsReadBack) {
    testing::TempDir dir("buzzline-audio");
    std::string error = LoadAudioClip(dir.path() / "missing.wav").message();
    // rfind from position 0 tests how the text begins; what follows "cannot be read" is left open.
    EXPECT_EQ(error.rfind((dir.path() / "missing.wav").generic_string() + ": cannot be read", 0), 0u) << error;

    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // next line loads it.
    std::ofstream(dir.path() / "notes.wav") << "not a sound";
    EXPECT_EQ(LoadAudioClip(dir.path() / "notes.wav").message(), (dir.path() / "notes.wav").generic_string() + ": not a WAV or Ogg Vorbis file");

    AudioClip clip;
    clip.channels = 2;
    clip.sampleRate = 22050;
    // Three stereo frames with both extremes and the smallest steps around zero. They must come
    // back exactly, so neither scaling nor rounding may creep in.
    clip.samples = {0, 1, -1, 32767, -32768, 5};
    ASSERT_TRUE(WriteWav(dir.path() / "back.wav", clip));
    auto back = LoadAudioClip(dir.path() / "back.wav");
    ASSERT_TRUE(back) << back.message();
    EXPECT_EQ((*back)->channels, 2);
    EXPECT_EQ((*back)->sampleRate, 22050);
    EXPECT_EQ((*back)->samples, clip.samples);
}

}  // namespace
}  // namespace bz
