#include "engine/platform/frame_pacer.h"

#include <gtest/gtest.h>

namespace bz {
namespace {

TEST(FramePacerTest, UncappedNeverWaits) {
    FramePacer pacer;
    EXPECT_EQ(pacer.WaitBeforeNextFrame(0.0), 0.0);
    pacer.SetCap(-5);
    EXPECT_EQ(pacer.cap(), 0);
    EXPECT_EQ(pacer.WaitBeforeNextFrame(1.0), 0.0);
}

TEST(FramePacerTest, FramesKeepTheCapOnAverageWhateverTheyCost) {
    FramePacer pacer;
    pacer.SetCap(30);
    // Frames that take 5 ms or 20 ms of work: every next one starts 1/30 s after the last
    // was due, so 30 frames span one second.
    double now = 0.004;
    now += pacer.WaitBeforeNextFrame(now);  // the first frame starts the schedule
    const double start = now;
    for (int i = 0; i < 30; ++i) {
        now += (i % 2 == 0) ? 0.005 : 0.020;
        now += pacer.WaitBeforeNextFrame(now);
    }
    EXPECT_NEAR(now - start, 1.0, 1e-9);
}

TEST(FramePacerTest, ALateFrameStartsTheNextAtOnceWithoutARush) {
    FramePacer pacer;
    pacer.SetCap(60);
    double now = 0.0;
    now += pacer.WaitBeforeNextFrame(now);  // due at 1/60
    now += 0.1;                             // a slow frame: six frames late
    EXPECT_EQ(pacer.WaitBeforeNextFrame(now), 0.0);
    now += 0.001;
    EXPECT_NEAR(pacer.WaitBeforeNextFrame(now), 1.0 / 60.0 - 0.001, 1e-9) << "the next one waits its full turn";
}

}  // namespace
}  // namespace bz
