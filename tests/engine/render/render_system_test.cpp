// The render system's answers that need no GL context.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/render/render_system.h"

namespace bz {
namespace {

// A screenshot asked for before any frame was drawn (a headless run, or a window that failed
// to start) is refused with the file named, not written as an empty picture.
TEST(RenderSystemTest, AScreenshotBeforeAnyFrameSaysNothingWasDrawn) {
    World world;
    RenderSystem& render = RenderSystem::Of(world);
    EXPECT_EQ(render.SaveScreenshot("shot.png").message(), "shot.png: nothing has been drawn yet");
}

}  // namespace
}  // namespace bz
