#include "engine/services/random.h"


#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string_view>
#include <vector>

namespace bz {
namespace {

// xorshift128 returns s3 ^ (s3 >> 19) ^ t ^ (t >> 8) with t from s0: with s0 = 0 the next
// draw is fixed by s3 alone, which lets a test reach the ends of every mapping.
constexpr Random::State kNextIsZero{0, 1, 2, 0};
constexpr Random::State kNextIsAllOnes{0, 1, 2, 0xFFFFE000u};

TEST(RandomTest, ValueReachesBothEndsExactly) {
    Random::SetState(kNextIsZero);
    EXPECT_EQ(Random::value(), 0.0f);
    Random::SetState(kNextIsAllOnes);
    EXPECT_EQ(Random::value(), 1.0f);
}

TEST(RandomTest, FloatRangeIncludesBothEnds) {
    struct Case {
        float min, max;
    };
    for (Case c : {Case{-3.5f, 7.25f}, Case{0.1f, 0.3f}, Case{5.0f, -5.0f}, Case{2.0f, 2.0f}}) {
        Random::SetState(kNextIsZero);
        EXPECT_EQ(Random::Range(c.min, c.max), c.min);
        Random::SetState(kNextIsAllOnes);
        EXPECT_EQ(Random::Range(c.min, c.max), c.max);
    }
}

TEST(RandomTest, IntRangeNeverReturnsMax) {
    struct Case {
        int min, max, atZero, atAllOnes;
    };
    const Case cases[] = {
        {0, 10, 0, 9}, {-5, -4, -5, -5}, {INT_MIN, INT_MAX, INT_MIN, INT_MAX - 1}, {7, 7, 7, 7}, {3, 0, 3, 1}};
    for (const Case& c : cases) {
        Random::SetState(kNextIsZero);
        EXPECT_EQ(Random::Range(c.min, c.max), c.atZero) << c.min << ".." << c.max;
        Random::SetState(kNextIsAllOnes);
        EXPECT_EQ(Random::Range(c.min, c.max), c.atAllOnes) << c.min << ".." << c.max;
    }
    Random::InitState(99);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) seen.insert(Random::Range(0, 3));
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
    // A reversed range lies in (max, min].
    seen.clear();
    for (int i = 0; i < 2000; ++i) seen.insert(Random::Range(3, 0));
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
}

TEST(RandomTest, SameSeedSameDraws) {
    Random::InitState(12345);
    uint32_t a[4];
    for (uint32_t& v : a) v = Random::NextBits();
    Random::InitState(12345);
    for (uint32_t v : a) EXPECT_EQ(Random::NextBits(), v);
    Random::InitState(12346);
    EXPECT_NE(Random::NextBits(), a[0]);
    // The sequence is part of how levels are laid out: it must not change by accident.
    EXPECT_EQ(a[0], 0x457223C5u);
    EXPECT_EQ(a[1], 0x63C8D4DDu);
}

TEST(RandomTest, InsideUnitSphereFillsTheBallUniformly) {
    Random::InitState(7);
    const int n = 20000;
    int inner = 0;
    Vec3 sum;
    for (int i = 0; i < n; ++i) {
        Vec3 p = Random::insideUnitSphere();
        ASSERT_LE(p.SqrLength(), 1.0f);
        if (p.Length() <= 0.5f) ++inner;
        sum += p;
    }
    // A uniform ball has 1/8 of its volume within half the radius (a random direction times a
    // uniform radius would put half of the points there).
    EXPECT_NEAR(static_cast<double>(inner) / n, 0.125, 0.01);
    EXPECT_NEAR((sum / n).Length(), 0.0f, 0.02f);
}

TEST(RandomTest, OnUnitSphereHasLengthOne) {
    Random::InitState(8);
    Vec3 sum;
    for (int i = 0; i < 5000; ++i) {
        Vec3 p = Random::onUnitSphere();
        ASSERT_NEAR(p.Length(), 1.0f, 1e-5f);
        sum += p;
    }
    EXPECT_NEAR((sum / 5000.0f).Length(), 0.0f, 0.05f);
}

// A stream draws what the shared generator would from the same seed, and neither one's
// draws move the other: effects that draw every frame leave the road's generator alone.
TEST(RandomTest, StreamsDrawLikeTheSharedGeneratorWithoutTouchingIt) {
    RandomStream own(77);
    Random::InitState(77);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(own.Range(-1000, 1000), Random::Range(-1000, 1000)) << "draw " << i;

    Random::InitState(5);
    const Random::State before = Random::state();
    RandomStream& effects = Random::Stream("effects");
    for (int i = 0; i < 100; ++i) effects.value();
    EXPECT_EQ(Random::state(), before);
    EXPECT_EQ(&Random::Stream("effects"), &effects) << "one stream per purpose";
    const RandomState effectsState = effects.state();
    for (int i = 0; i < 100; ++i) Random::value();
    EXPECT_EQ(effects.state(), effectsState);
}

// The streams start again from the run's seed: the same seed gives the same draws in every
// stream, another seed or another purpose other draws.
TEST(RandomTest, StreamsStartAgainFromTheRunSeed) {
    auto draws = [](std::string_view purpose) {
        std::vector<uint32_t> out;
        for (int i = 0; i < 8; ++i) out.push_back(Random::Stream(purpose).NextBits());
        return out;
    };
    Random::SeedStreams(3);
    const std::vector<uint32_t> effects = draws("effects"), shake = draws("shake");
    EXPECT_NE(effects, shake);
    Random::SeedStreams(3);
    EXPECT_EQ(draws("effects"), effects);
    EXPECT_EQ(draws("shake"), shake);
    Random::SeedStreams(4);
    EXPECT_NE(draws("effects"), effects);
    // A stream first asked for after the seeding starts from it too.
    Random::SeedStreams(3);
    const std::vector<uint32_t> late = draws("late");
    Random::SeedStreams(3);
    EXPECT_EQ(draws("late"), late);
}

}  // namespace
}  // namespace bz
