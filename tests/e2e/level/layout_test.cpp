// The real level's screens at the shapes players hold: a classic 9:16 phone, a tall 9:19.5
// phone with a notch (90 px top inset), a 3:4 tablet and a landscape window, bare and with
// insets. On the menu, the shop (each tab),
// the settings panel, the run and the pause panel nothing drawn lies in an inset, off the
// screen or over another control, and the steering hint leaves the runner in sight; the end
// panels too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "drawn_bounds.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_rect.h"
#include "level_harness.h"

namespace {

using level::Drawn;
using level::DrawnBounds;
using level::kShapes;
using level::Level;
using level::Shape;

bool Overlap(const bz::Rect& a, const bz::Rect& b) {
    const float w = std::min(a.xMax(), b.xMax()) - std::max(a.x, b.x);
    const float h = std::min(a.yMax(), b.yMax()) - std::max(a.y, b.y);
    return w > 0.5f && h > 0.5f;
}

class LayoutTest : public ::testing::TestWithParam<Shape> {
protected:
    LayoutTest() : level(GetParam().width, GetParam().height) { bz::Screen::SetSafeInsets(GetParam().insets); }

    bz::Rect SafeRect() const {
        const Shape& s = GetParam();
        return {static_cast<float>(s.insets.left), static_cast<float>(s.insets.bottom),
                static_cast<float>(s.width - s.insets.left - s.insets.right),
                static_cast<float>(s.height - s.insets.top - s.insets.bottom)};
    }

    // Every drawn rectangle under `root` lies inside the safe part of the screen, except
    // backdrops that cover the whole screen.
    void ExpectClearOfTheInsets(const char* root) {
        const bz::Rect safe = SafeRect();
        const Shape& s = GetParam();
        std::vector<bz::GameObject*> stack = {level.world.Find(root)};
        ASSERT_TRUE(stack.back()) << root;
        while (!stack.empty()) {
            bz::GameObject* go = stack.back();
            stack.pop_back();
            if (!go->activeInHierarchy()) continue;
            for (bz::Transform* c : go->transform()->rawChildren()) stack.push_back(c->gameObject());
            const bz::UiRect* r = go->GetComponent<bz::UiRect>();
            if (!r || !r->laidOut() || !Drawn(go)) continue;
            const bz::Rect& e = r->screenRect();
            const bool backdrop =
                e.x <= 0.5f && e.y <= 0.5f && e.xMax() >= s.width - 0.5f && e.yMax() >= s.height - 0.5f;
            if (backdrop) continue;
            EXPECT_TRUE(e.x >= safe.x - 0.5f && e.y >= safe.y - 0.5f && e.xMax() <= safe.xMax() + 0.5f &&
                        e.yMax() <= safe.yMax() + 0.5f)
                << root << ": " << go->name() << " at (" << e.x << ", " << e.y << ") size " << e.width << " x "
                << e.height << " is not inside the safe part of the screen";
        }
    }

    // The named controls (paths under root) do not overlap one another.
    void ExpectApart(const std::string& root, const std::vector<std::string>& names) {
        std::vector<bz::Rect> boxes;
        for (const std::string& n : names) {
            bz::GameObject* go = level.world.Find(root + "/" + n);
            ASSERT_TRUE(go) << root << "/" << n;
            bz::Rect box;
            bool any = false;
            ASSERT_TRUE(DrawnBounds(go, box, any)) << n << " draws nothing";
            boxes.push_back(box);
        }
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(Overlap(boxes[i], boxes[j])) << names[i] << " overlaps " << names[j];
    }

    Level level;
};

TEST_P(LayoutTest, MenuSettingsRunPauseAndEndPanelsKeepClearOfInsetsAndOfEachOther) {
    ASSERT_EQ(level.Load(), "");
    level.Step(2);
    ExpectClearOfTheInsets("Canvas/MenuPanel");
    ExpectApart("Canvas/MenuPanel",
                {"Title", "Tagline", "LevelBadge", "CoinPill", "PlayButton", "PlayHint", "ShopButton", "SettingsButton"});

    // The shop, on each of its tabs.
    ASSERT_TRUE(level.Press("MenuPanel/ShopButton"));
    ASSERT_TRUE(level.Active("Canvas/ShopPanel"));
    for (const char* tab : {"SawTab", "RunnerTab", "FxTab"}) {
        SCOPED_TRACE(tab);
        ASSERT_TRUE(level.Press(tab));
        ExpectClearOfTheInsets("Canvas/ShopPanel");
        ExpectApart("Canvas/ShopPanel/Card", {"Title", "Coins", "SawTab", "RunnerTab", "FxTab", "Items", "DoneButton"});
        ExpectApart("Canvas/ShopPanel/Card/Items", {"Item0", "Item1", "Item2", "Item3", "Item4", "Item5"});
        for (int i = 0; i < 6; ++i)
            ExpectApart("Canvas/ShopPanel/Card/Items/Item" + std::to_string(i), {"Swatch", "Name", "Price"});
    }
    ASSERT_TRUE(level.Press("ShopPanel/Card/DoneButton"));
    EXPECT_FALSE(level.Active("Canvas/ShopPanel"));

    ASSERT_TRUE(level.Press("MenuPanel/SettingsButton"));
    ASSERT_TRUE(level.Active("Canvas/SettingsPanel"));
    ExpectClearOfTheInsets("Canvas/SettingsPanel");
    ExpectApart("Canvas/SettingsPanel/Card",
                {"Title", "SoundRow", "VibrationRow", "BatterySaverRow", "LowEndRow", "DoneButton"});
    ASSERT_TRUE(level.Press("DoneButton"));
    EXPECT_FALSE(level.Active("Canvas/SettingsPanel"));

    ASSERT_TRUE(level.StartLevel());
    level.Step(2);
    ExpectClearOfTheInsets("Canvas/GamePlayPanel");
    ExpectApart("Canvas/GamePlayPanel", {"LevelProgress", "Coins", "PauseButton", "SlideTutorial"});
    // The steering hint stays clear of the runner.
    bz::Rect hint;
    bool any = false;
    ASSERT_TRUE(DrawnBounds(level.world.Find("Canvas/GamePlayPanel/SlideTutorial"), hint, any));
    const Shape& s = GetParam();
    const bz::Vec3 runner =
        bz::Camera::main()->WorldToScreenPoint(level.playerPosition() + bz::Vec3{0.0f, 1.0f, 0.0f}, s.width, s.height);
    EXPECT_FALSE(hint.Contains({runner.x, runner.y})) << "the hint covers the runner";

    ASSERT_TRUE(level.Press("PauseButton"));
    ASSERT_TRUE(level.Active("Canvas/PausePanel"));
    ExpectClearOfTheInsets("Canvas/PausePanel");
    ExpectApart("Canvas/PausePanel/Card", {"Title", "ResumeButton", "RestartButton", "MenuButton", "SettingsButton"});
    ASSERT_TRUE(level.Press("ResumeButton"));
    EXPECT_FALSE(level.Active("Canvas/PausePanel"));

    // The end panels, as the level's end shows them.
    level.menu()->TogglePanel(game::PanelType::GameOver, true);
    level.Step();
    ExpectClearOfTheInsets("Canvas/GameOverPanel");
    ExpectApart("Canvas/GameOverPanel/Card", {"Ribbon", "Message", "Sub", "ReplayButton"});
    level.menu()->TogglePanel(game::PanelType::GameFinished, true);
    level.Step();
    ExpectClearOfTheInsets("Canvas/GameFinishedPanel");
    ExpectApart("Canvas/GameFinishedPanel/Card",
                {"Ribbon", "Message", "Stars", "StarsDetail", "CoinsRow", "NextLevelButton"});
    ExpectApart("Canvas/GameFinishedPanel/Card/CoinsRow", {"Icon", "Earned", "Total"});
}

INSTANTIATE_TEST_SUITE_P(Shapes, LayoutTest, ::testing::ValuesIn(kShapes), [](const auto& info) {
    std::string n = info.param.name;
    std::replace_if(
        n.begin(), n.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return n;
});

}  // namespace
