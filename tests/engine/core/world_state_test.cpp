// What a world keeps for itself: a module's state (World::State), the screen and the
// application state. A new world starts from the defaults whatever another world set.
#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "engine/core/world.h"

namespace bz {
namespace {

struct Counter {
    int value = 3;
};

TEST(WorldStateTest, EachWorldMakesItsOwnStateWithItsDefaultsAtFirstUse) {
    World a;
    World b;
    a.State<Counter>().value = 10;
    EXPECT_EQ(b.State<Counter>().value, 3);
    b.State<Counter>().value = 20;
    EXPECT_EQ(a.State<Counter>().value, 10);
    EXPECT_EQ(&a.State<Counter>(), &a.State<Counter>()) << "made once, then kept";
}

// The screen and the application state as the static calls read them.
struct Seen {
    int width, height, insetTop;
    bool focused;
    int frameRate;
    bool operator==(const Seen&) const = default;
    friend std::ostream& operator<<(std::ostream& o, const Seen& s) {
        return o << s.width << "x" << s.height << " top " << s.insetTop << (s.focused ? " focused " : " unfocused ")
                 << s.frameRate << " fps";
    }
};
Seen Look() {
    return {Screen::width(), Screen::height(), Screen::safeInsets().top, Application::isFocused(),
            Application::targetFrameRate()};
}

TEST(WorldStateTest, ScreenAndApplicationBelongToTheCurrentWorld) {
    const Seen defaults{540, 960, 0, true, 0};
    World a;
    Screen::SetSize(1080, 1920);
    Screen::SetSafeInsets({90, 0, 40, 0});
    Application::SetFocused(false);
    Application::SetTargetFrameRate(30);
    const Seen setA{1080, 1920, 90, false, 30};
    EXPECT_EQ(Look(), setA);
    {
        World b;  // the newest world is current
        EXPECT_EQ(Look(), defaults) << "a new world starts from what another world set";
        Screen::SetSize(800, 600);
        a.MakeCurrent();
        EXPECT_EQ(Look(), setA) << "setting world b's screen changed world a's";
        b.MakeCurrent();
    }
    ASSERT_EQ(World::current(), nullptr);
    Screen::SetSize(1, 1);
    Application::SetFocused(false);
    EXPECT_EQ(Look(), defaults) << "with no world current: the defaults, and setting does nothing";
    a.MakeCurrent();
    EXPECT_EQ(Look(), setA);
}

}  // namespace
}  // namespace bz
