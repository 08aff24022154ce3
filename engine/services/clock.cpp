/*
 * Produces date-times as ticks, either from the system clock shifted to local time or from a
 * replaceable source. NowTicks asks the source first, so a fixed or seeded clock bypasses the
 * system one. UseSequence installs a source that hashes the seed with a shared reading counter,
 * which RestartSequence resets without replacing the source.
 */
#include "engine/services/clock.h"

#include <chrono>
#include <ctime>

namespace bz {

namespace {

// Days from 1970-01-01 to a civil date (Howard Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years run from March here, so January and February belong to the year before and a leap day
    // comes last.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

}  // namespace

int64_t Clock::TicksFromCivil(int year, int month, int day, int hour, int minute, int second) {
    // DaysFromCivil(1, 1, 1) is -719162, so subtracting it moves day 0 from 1970 to year 1.
    int64_t days =
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - DaysFromCivil(1, 1, 1);
    int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second;
    return seconds * kTicksPerSecond;
}

int64_t Clock::SequenceTicks(uint32_t seed, uint64_t k) {
    // splitmix64 of the seed and the reading's number; kept positive like a real date.
    uint64_t z = (static_cast<uint64_t>(seed) << 32 | 0x9E3779B9u) + (k + 1) * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<int64_t>(z >> 1);
}

void Clock::UseSequence(uint32_t seed) {
    sequenceIndex_ = 0;
    source_ = [seed] { return SequenceTicks(seed, sequenceIndex_++); };
}

int64_t Clock::NowTicks() {
    if (source_) return source_();
    using namespace std::chrono;
    auto now = system_clock::now();
    int64_t unixTicks =
        duration_cast<duration<int64_t, std::ratio<1, kTicksPerSecond>>>(now.time_since_epoch()).count();
    std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    long offset = 0;
    if (localtime_r(&seconds, &local)) offset = local.tm_gmtoff;
    static const int64_t kEpochTicks = TicksFromCivil(1970, 1, 1);
    return kEpochTicks + unixTicks + static_cast<int64_t>(offset) * kTicksPerSecond;
}

}  // namespace bz
