// The one shared random generator of the game (xorshift128, seeded through splitmix32).
// Every draw follows from the latest InitState, identically on every platform and library.
//
// The game's own draws all go through it. The engine's cosmetic draws (particles, a shake)
// and helpers that are not the game (the built-in player) take a stream of their own
// (`Random::Stream`), seeded from the run's seed, so they never move the shared generator.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "engine/math/vec.h"

namespace bz {

struct RandomState {
    uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    constexpr bool operator==(const RandomState&) const = default;
};

// A generator with a state of its own: the same algorithm and draws as Random.
class RandomStream {
public:
    RandomStream() : RandomStream(0u) {}
    explicit RandomStream(uint32_t seed) { Seed(seed); }

    void Seed(uint32_t seed);
    RandomState state() const { return state_; }
    void SetState(const RandomState& s) { state_ = s; }

    // Uniform in [0, 1]; both 0 and 1 can come out.
    float value();
    // Uniform integer in [min, max): never max. Returns min when max == min; when
    // max < min the draw lies in (max, min].
    int Range(int min, int max);
    // Uniform in [min, max], both ends included (either order).
    float Range(float min, float max);
    // A point uniformly distributed inside the ball of radius 1 (surface included).
    Vec3 insideUnitSphere();
    // A uniformly distributed direction (length 1).
    Vec3 onUnitSphere();
    // A point uniformly distributed inside the disc of radius 1.
    Vec2 insideUnitCircle();
    // The next raw 32 bits.
    uint32_t NextBits();

private:
    RandomState state_;
};

class Random {
public:
    using State = RandomState;

    static void InitState(uint32_t seed) { shared_.Seed(seed); }
    static State state() { return shared_.state(); }
    static void SetState(const State& s) { shared_.SetState(s); }

    static float value() { return shared_.value(); }
    static int Range(int min, int max) { return shared_.Range(min, max); }
    static float Range(float min, float max) { return shared_.Range(min, max); }
    static Vec3 insideUnitSphere() { return shared_.insideUnitSphere(); }
    static Vec3 onUnitSphere() { return shared_.onUnitSphere(); }
    static Vec2 insideUnitCircle() { return shared_.insideUnitCircle(); }
    static uint32_t NextBits() { return shared_.NextBits(); }

    // The stream for one purpose ("effects", ...), made on first use. Its draws never touch
    // the shared generator. The reference stays valid while the thread lives.
    static RandomStream& Stream(std::string_view purpose);
    // Starts every stream again from the run's seed, each purpose from its own seed: the
    // same run seed gives the same draws in every stream. Streams made later start from it too.
    static void SeedStreams(uint32_t runSeed);

private:
    static uint32_t StreamSeed(uint32_t runSeed, std::string_view purpose);

    // Each thread has its own generator and streams, as it has its own Time: the run that
    // steps a world on the thread seeds them, and worlds on two threads never draw from
    // each other's.
    static inline thread_local RandomStream shared_{0u};
    static inline thread_local uint32_t runSeed_ = 0;
    static inline thread_local std::map<std::string, RandomStream, std::less<>> streams_;
};

}  // namespace bz
