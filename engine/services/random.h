// The one shared random generator of the game (xorshift128, seeded through splitmix32).
// Every draw follows from the latest InitState, identically on every platform and library.
#pragma once

#include <cstdint>

#include "engine/math/vec.h"

namespace bz {

class Random {
public:
    struct State {
        uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        constexpr bool operator==(const State&) const = default;
    };

    static void InitState(uint32_t seed);
    static State state() { return state_; }
    static void SetState(const State& s) { state_ = s; }

    // Uniform in [0, 1]; both 0 and 1 can come out.
    static float value();
    // Uniform integer in [min, max): never max. Returns min when max == min; when
    // max < min the draw lies in (max, min].
    static int Range(int min, int max);
    // Uniform in [min, max], both ends included (either order).
    static float Range(float min, float max);
    // A point uniformly distributed inside the ball of radius 1 (surface included).
    static Vec3 insideUnitSphere();
    // A uniformly distributed direction (length 1).
    static Vec3 onUnitSphere();
    // A point uniformly distributed inside the disc of radius 1.
    static Vec2 insideUnitCircle();

    // The next raw 32 bits.
    static uint32_t NextBits();

private:
    static State Seeded(uint32_t seed);
    static inline State state_ = Seeded(0);
};

}  // namespace bz
