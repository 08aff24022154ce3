// The slicing demo drawn for real (run under xvfb-run): the cut faces show in the picture.
// The frame is also written to slicing_demo.png in the working directory, for looking at.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/physics/register.h"
#include "engine/render/register.h"
#include "engine/render/renderer.h"
#include "engine/slicing/breakable.h"
#include "tests/support/demos/slicing_demo.h"
#include "engine/slicing/register.h"
#include "tests/support/gl_test.h"

namespace bz {
namespace {

class SlicingGlTest : public test::GlTest {
protected:
    void SetUp() override {
        RegisterRenderTypes();
        RegisterPhysicsTypes();
        RegisterSlicingTypes();
        GlTest::SetUp();
    }
};

TEST_F(SlicingGlTest, CutCrateAndCapsuleShowTheirInnerFaces) {
    World world;
    world.MakeCurrent();
    BuildSlicingDemo(world);
    int pieces = 0;
    for (GameObject* go : world.AllObjects()) pieces += go->name().ends_with(" piece");
    EXPECT_EQ(pieces, 4);
    for (int i = 0; i < 45; ++i) world.Step(1.0f / 60.0f);

    std::string error;
    const int w = 540, h = 540;
    renderer.RenderFrame(world, w, h);
    std::vector<uint8_t> px = renderer.ReadPixels();
    ASSERT_EQ(px.size(), static_cast<size_t>(w * h * 4));
    ASSERT_TRUE(Renderer::WritePng("slicing_demo.png", w, h, px, &error)) << error;
    // Pixels of the inner material's hue (pink-red, lit or shaded) on the left half
    // (the crate) and on the right half (the capsule).
    ColorRGBA inner = ColorRGBA::Hex(kSlicingDemoInnerHex);
    auto innerLike = [&](const uint8_t* p) {
        float r = p[0], g = p[1], b = p[2];
        return r > 60 && g < r * 0.55f && b < r * 0.75f && b > g * 1.1f && inner.r > inner.b;
    };
    int left = 0, right = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (innerLike(&px[(static_cast<size_t>(y) * w + x) * 4])) (x < w / 2 ? left : right)++;
    EXPECT_GT(left, 300);
    EXPECT_GT(right, 300);
}

}  // namespace
}  // namespace bz
