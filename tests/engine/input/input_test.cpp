/*
 * Checks what the static Input calls report for buttons, touches, keys and axes. Frame hands a
 * function to ManualSource and steps the world, which runs it in the input step; the test then
 * reads the result. The static calls work on the current world, and a newly made world becomes
 * current by itself. The InputWorldTest case switches between worlds to show that each keeps its
 * own input.
 */
#include "engine/input/input.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input_system.h"

namespace bz {
namespace {

// Feeds Input from a test, one frame at a time, through the world's input step.
class ManualSource : public InputSource {
public:
    std::function<void()> next;
    void Apply(double) override {
        if (next) next();
        // Cleared after use, so a feed runs in one frame only and an empty Frame() leaves held
        // buttons and keys as they are.
        next = nullptr;
    }
};

class InputFrameTest : public ::testing::Test {
protected:
    // Needs no MakeCurrent, because constructing the world has already made it current.
    void SetUp() override { source = InputSystem::Of(world).AddSource<ManualSource>(); }
    void Frame(std::function<void()> feed = nullptr) {
        source->next = std::move(feed);
        world.Step(1.0f / 60.0f);
    }
    World world;
    ManualSource* source = nullptr;
};

TEST_F(InputFrameTest, PointerEdgesLastOneFrame) {
    Frame([] { Input::SetPointer({100, 200}, true); });
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::mousePosition(), Vec3(100, 200, 0));
    // The held pointer is reported as a touch too, so touch code can be driven by the mouse.
    EXPECT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);

    Frame();
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);

    // Only x changes, from 100 to 120, which is enough to turn Stationary into Moved.
    Frame([] { Input::SetPointer({120, 200}, true); });
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);

    Frame([] { Input::SetPointer({120, 200}, false); });
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    // The touch stays listed in the frame of its release so that Ended can be seen; the next frame
    // drops it.
    EXPECT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);

    Frame();
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputFrameTest, DownAndUpInOneFrameBothShow) {
    Frame([] {
        Input::SetPointer({5, 5}, true);
        Input::SetPointer({5, 5}, false);
    });
    // Both edges show although the button ends the frame released, so a tap shorter than a frame
    // is not lost.
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(InputFrameTest, KeysAndOutOfRangeQueries) {
    Frame([] { Input::SetKey(Key::Space, true); });
    EXPECT_TRUE(Input::GetKeyDown(Key::Space));
    EXPECT_TRUE(Input::GetKey(Key::Space));
    Frame();
    EXPECT_FALSE(Input::GetKeyDown(Key::Space));
    EXPECT_TRUE(Input::GetKey(Key::Space));
    Frame([] { Input::SetKey(Key::Space, false); });
    EXPECT_TRUE(Input::GetKeyUp(Key::Space));
    // Key::None, Key::Count, -1 and kMouseButtons name no real key or button; such queries answer
    // false.
    EXPECT_FALSE(Input::GetKey(Key::None));
    EXPECT_FALSE(Input::GetKey(Key::Count));
    EXPECT_FALSE(Input::GetMouseButton(-1));
    EXPECT_FALSE(Input::GetMouseButton(Input::kMouseButtons));
}

TEST_F(InputFrameTest, AxesMoveAtThreeUnitsPerSecondAndSnapOnReversal) {
    const float dt = 1.0f / 60.0f;
    Frame([] { Input::SetKey(Key::D, true); });
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);
    // The first frame moves the axis by 3/60 = 0.05, while the raw axis is at 1 at once.
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 3.0f * dt, 1e-6f);
    // 30 more frames would bring the sum to 1.55; the axis stops at 1.
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(Input::GetAxis("Horizontal"), 1.0f);

    // Pressing the opposite direction too cancels out; then reversing restarts from 0.
    Frame([] { Input::SetKey(Key::Left, true); });
    // D gives +1 and Left gives -1 on the same axis.
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0.0f);
    Frame([] { Input::SetKey(Key::D, false); });
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), -1.0f);
    // Without the snap to 0 the axis would still be close to 1 here and only slowly coming down.
    EXPECT_NEAR(Input::GetAxis("Horizontal"), -3.0f * dt, 1e-6f);

    Frame([] { Input::SetKey(Key::W, true); });
    EXPECT_EQ(Input::GetAxisRaw("Vertical"), 1.0f);
    EXPECT_EQ(Input::GetAxis("Sideways"), 0.0f);
}

TEST_F(InputFrameTest, AxisFeedAddsToTheKeysClampedAndIgnoresOtherNames) {
    // Set outside a frame and kept until it is changed. After one frame the axis reads the full
    // 0.5, so a feed does not build up at the rate of the keys.
    Input::SetAxisFeed("Vertical", 0.5f);
    Frame();
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.5f);
    EXPECT_EQ(Input::GetAxisRaw("Vertical"), 0.5f);
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    Frame([] { Input::SetKey(Key::Up, true); });
    for (int i = 0; i < 30; ++i) Frame();
    // The key's 1 and the feed's 0.5 make 1.5, clamped to 1.
    EXPECT_EQ(Input::GetAxis("Vertical"), 1.0f);
    Frame([] { Input::SetKey(Key::Up, false); Input::SetKey(Key::Down, true); });
    // Down gives -1 and the feed is still there: -1 + 0.5 = -0.5.
    EXPECT_EQ(Input::GetAxisRaw("Vertical"), -0.5f);

    Input::SetAxisFeed("Horizontal", -7.0f);
    // Read without a frame in between: a feed works at once, and -7 is clamped to -1.
    EXPECT_EQ(Input::GetAxis("Horizontal"), -1.0f);
    Input::SetAxisFeed("Horizontal", std::numeric_limits<float>::quiet_NaN());
    // NaN counts as no feed; passed on, it would spoil each sum it enters.
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    Input::SetAxisFeed("Sideways", 1.0f);
    EXPECT_EQ(Input::GetAxis("Sideways"), 0.0f);
    // Drops both the feed and the held Down key, which together gave -0.5.
    Input::Reset();
    EXPECT_EQ(Input::GetAxisRaw("Vertical"), 0.0f);
}

// What one world is fed, as the static calls read it while that world is current.
struct Felt {
    bool pointerHeld, leftKey, captured;
    float horizontal;
    bool locatesPlay;
    bool operator==(const Felt&) const = default;
    friend std::ostream& operator<<(std::ostream& o, const Felt& f) {
        return o << "{held " << f.pointerHeld << ", Left " << f.leftKey << ", captured " << f.captured
                 << ", horizontal " << f.horizontal << ", locates " << f.locatesPlay << "}";
    }
};
// The worlds in the test below are never stepped, so these reads have to show a feed straight
// away.
Felt Feel() {
    return {Input::GetMouseButtonRaw(0), Input::GetKey(Key::Left), Input::pointerCaptured(),
            Input::GetAxisRaw("Horizontal"), Input::LocateControl("Play").has_value()};
}

TEST(InputWorldTest, EachWorldKeepsItsOwnInputAndAFreshWorldStartsWithNone) {
    const Felt none{false, false, false, 0.0f, false};
    World a;
    Input::SetPointer({10, 20}, true);
    Input::SetKey(Key::Left, true);
    Input::SetPointerCaptured(true);
    Input::SetAxisFeed("Horizontal", 0.25f);
    Input::SetControlLocator([](std::string_view) -> std::optional<Vec2> { return Vec2(1, 2); });
    // The horizontal value joins both sources: -1 from the Left key plus the feed of 0.25.
    const Felt fedA{true, true, true, -0.75f, true};
    EXPECT_EQ(Feel(), fedA);
    {
        World b;  // newest: current
        EXPECT_EQ(Feel(), none) << "a new world reads what another world was fed";
        Input::SetKey(Key::Right, true);
        EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);
        a.MakeCurrent();
        EXPECT_EQ(Feel(), fedA) << "feeding world b changed world a";
        // b has to be current when it is destroyed, so that no world is current afterwards, as the
        // next assertion requires.
        b.MakeCurrent();
    }
    // b is gone and no world is current: nothing reads as pressed, feeding does nothing.
    ASSERT_EQ(World::current(), nullptr);
    Input::SetKey(Key::Left, true);
    EXPECT_EQ(Feel(), none);
    a.MakeCurrent();
    EXPECT_EQ(Feel(), fedA);
}

TEST(InputTest, TopLeftPixelsFlipAgainstTheScreenHeight) {
    World world;
    Screen::SetSize(540, 960);
    // Only y changes: 960 - 900 = 60, and the top edge, 0, becomes 960.
    EXPECT_EQ(Input::FromTopLeft({270, 900}), Vec2(270, 60));
    EXPECT_EQ(Input::FromTopLeft({0, 0}), Vec2(0, 960));
}

}  // namespace
}  // namespace bz
