/*
 * Checks conversion of civil dates to 100 ns ticks, a fixed time source that also drives the seed,
 * and the system clock against the C library's local time.
 */
#include "engine/services/clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace bz {
namespace {

TEST(ClockTest, TicksCountFromTheStartOfYearOne) {
    EXPECT_EQ(Clock::TicksFromCivil(1, 1, 1), 0);
    EXPECT_EQ(Clock::TicksFromCivil(1, 1, 2), 864'000'000'000);
    // The Unix epoch, as 100 ns ticks since 0001-01-01.
    EXPECT_EQ(Clock::TicksFromCivil(1970, 1, 1), 621'355'968'000'000'000);
    // 2000 is a leap year, so 29 February lies between these dates and they are two days apart.
    EXPECT_EQ(Clock::TicksFromCivil(2000, 3, 1) - Clock::TicksFromCivil(2000, 2, 28), 2 * 864'000'000'000);
}

TEST(ClockTest, InjectedSourceDrivesNowAndTheSeed) {
    int64_t ticks = Clock::TicksFromCivil(2024, 5, 17, 13, 45, 10) + 1234567;
    Clock::SetFixed(ticks);
    EXPECT_EQ(Clock::NowTicks(), ticks);
    EXPECT_EQ(Clock::NowSeed(), static_cast<uint32_t>(ticks & 0xFFFFFFFF));
    Clock::UseSystemClock();
}

TEST(ClockTest, SystemClockIsLocalTime) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    int64_t expected = Clock::TicksFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                             local.tm_min, local.tm_sec);
    // The expected value has whole seconds and is taken first, so the tolerance covers the lost
    // fraction and a slow run.
    EXPECT_NEAR(static_cast<double>(Clock::NowTicks()), static_cast<double>(expected), 5.0 * Clock::kTicksPerSecond);
}

}  // namespace
}  // namespace bz
