/*
 * Turns a seed into a repeatable sequence of numbers. Seeding spreads 32 bits over four state
 * words, and NextBits advances them one step. Floats, integers and points are all built on
 * NextBits, so the number and order of calls decide every later result. Named streams take their
 * seeds from the run's seed and a hash of the name, which keeps their sequences apart.
 */
#include "engine/services/random.h"


#include <cmath>

namespace bz {

namespace {

uint32_t SplitMix32(uint32_t& x) {
    uint32_t z = (x += 0x9E3779B9u);
    z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
    z = (z ^ (z >> 13)) * 0xC2B2AE35u;
    return z ^ (z >> 16);
}

// 2^24 - 1 steps: every value is exactly representable, and the top step is exactly 1.
constexpr uint32_t kValueSteps = (1u << 24) - 1u;

}  // namespace

void RandomStream::Seed(uint32_t seed) {
    RandomState& s = state_;
    uint32_t x = seed;
    s.s0 = SplitMix32(x);
    s.s1 = SplitMix32(x);
    s.s2 = SplitMix32(x);
    s.s3 = SplitMix32(x);
    // xorshift128 must not start from all zeros.
    if ((s.s0 | s.s1 | s.s2 | s.s3) == 0) s.s0 = 1;
}

uint32_t Random::StreamSeed(uint32_t runSeed, std::string_view purpose) {
    // FNV-1a of the purpose, mixed with the run's seed.
    uint32_t h = 2166136261u;
    // The cast stops bytes above 127 from sign-extending where char is signed, which would change
    // the hash between platforms.
    for (char c : purpose) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    uint32_t x = runSeed ^ h;
    return SplitMix32(x);
}

RandomStream& Random::Stream(std::string_view purpose) {
    auto it = streams_.find(purpose);
    if (it == streams_.end())
        it = streams_.emplace(std::string(purpose), RandomStream(StreamSeed(runSeed_, purpose))).first;
    return it->second;
}

void Random::SeedStreams(uint32_t runSeed) {
    runSeed_ = runSeed;
    // Reseeds in place, so references handed out by Stream stay valid.
    for (auto& [purpose, stream] : streams_) stream.Seed(StreamSeed(runSeed, purpose));
}

uint32_t RandomStream::NextBits() {
    RandomState& s = state_;
    uint32_t t = s.s0 ^ (s.s0 << 11);
    s.s0 = s.s1;
    s.s1 = s.s2;
    s.s2 = s.s3;
    s.s3 = s.s3 ^ (s.s3 >> 19) ^ t ^ (t >> 8);
    return s.s3;
}

float RandomStream::value() {
    // The top 24 bits (the strongest of xorshift) give 2^24 equally likely steps from 0 to 1.
    uint32_t step = NextBits() >> 8;
    return static_cast<float>(step) / static_cast<float>(kValueSteps);
}

int RandomStream::Range(int min, int max) {
    // Equal bounds consume no draw, so the state stays where it was.
    if (min == max) return min;
    // Widened to 64 bits because max - min can overflow int.
    uint32_t span = min < max ? static_cast<uint32_t>(static_cast<int64_t>(max) - min)
                              : static_cast<uint32_t>(static_cast<int64_t>(min) - max);
    // The high word of the product is always below span: span 6 and bits 0x80000000 give 3.
    uint32_t offset = static_cast<uint32_t>((static_cast<uint64_t>(NextBits()) * span) >> 32);
    if (min < max) return static_cast<int>(static_cast<int64_t>(min) + offset);
    return static_cast<int>(static_cast<int64_t>(min) - offset);
}

float RandomStream::Range(float min, float max) {
    float t = value();
    float v = std::lerp(min, max, t);
    float lo = min < max ? min : max;
    float hi = min < max ? max : min;
    return v < lo ? lo : (v > hi ? hi : v);
}

Vec3 RandomStream::insideUnitSphere() {
    for (;;) {
        // Braces fix the draw order as x, y, z. A rejected try costs three draws, so the total
        // varies.
        Vec3 p{value() * 2.0f - 1.0f, value() * 2.0f - 1.0f, value() * 2.0f - 1.0f};
        if (p.SqrLength() <= 1.0f) return p;
    }
}

Vec3 RandomStream::onUnitSphere() {
    for (;;) {
        Vec3 p{value() * 2.0f - 1.0f, value() * 2.0f - 1.0f, value() * 2.0f - 1.0f};
        float len2 = p.SqrLength();
        // Tiny vectors are rejected too, since dividing by a length near zero gives no dependable
        // direction.
        if (len2 <= 1.0f && len2 > 1e-4f) return p / std::sqrt(len2);
    }
}

Vec2 RandomStream::insideUnitCircle() {
    for (;;) {
        Vec2 p{value() * 2.0f - 1.0f, value() * 2.0f - 1.0f};
        if (p.x * p.x + p.y * p.y <= 1.0f) return p;
    }
}

}  // namespace bz
