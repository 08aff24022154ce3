// Local date-time in ticks of 100 ns since 0001-01-01 00:00 (the proleptic Gregorian
// calendar). The road and the portals seed the random generator from its low 32 bits.
// Tests replace the source so that nothing depends on the real time.
#pragma once

#include <cstdint>
#include <functional>

namespace bz {

class Clock {
public:
    static constexpr int64_t kTicksPerSecond = 10'000'000;

    static int64_t NowTicks();
    // The low 32 bits of NowTicks(), as used for seeding.
    static uint32_t NowSeed() { return static_cast<uint32_t>(static_cast<uint64_t>(NowTicks())); }

    // Ticks of a calendar date and time (no time zone is applied).
    static int64_t TicksFromCivil(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

    // Fixes the clock at ticks.
    static void SetFixed(int64_t ticks) {
        source_ = [ticks] { return ticks; };
    }
    static void UseSystemClock() { source_ = nullptr; }
    // Replaces the clock with a sequence derived from seed: the k-th reading since the last
    // RestartSequence gives the same ticks in every run, and different seeds differ.
    static void UseSequence(uint32_t seed);
    // Starts the sequence again from its first reading (each scene load does, so every
    // level of a seeded run is laid the same).
    static void RestartSequence() { sequenceIndex_ = 0; }
    // The ticks of reading k of the sequence of seed.
    static int64_t SequenceTicks(uint32_t seed, uint64_t k);

private:
    // Per thread, as Time: a seeded run on one thread reads its own sequence.
    static inline thread_local std::function<int64_t()> source_;
    static inline thread_local uint64_t sequenceIndex_ = 0;
};

}  // namespace bz
