#include "engine/services/log.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/core/world.h"

namespace bz {
namespace {

// A transform's refusal of a non-finite value reaches the log as an error, where tests and
// soak runs see it.
TEST(LogTest, TransformRefusalsAreLoggedAsErrors) {
    World world;
    GameObject* runner = world.CreateObject("Runner");
    Log::Capture log;
    runner->transform()->SetPosition({std::numeric_limits<float>::infinity(), 0, 0});
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, LogLevel::Error);
    EXPECT_NE(log.entries()[0].text.find("\"Runner\": refused position (inf, 0, 0)"), std::string::npos)
        << log.entries()[0].text;
    EXPECT_NE(log.entries()[0].text.find("services/log_test.cpp:"), std::string::npos) << log.entries()[0].text;
}

}  // namespace
}  // namespace bz
