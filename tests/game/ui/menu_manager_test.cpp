/*
 * Calls the menu object's methods in a built level and compares the panels, hints, counter and
 * coin text they leave. SetUp builds the level and runs one step, so each test body starts after
 * the first frame. The table tests run all rows in one level, so each row overwrites what the last
 * one left.
 */
#include "tests/game/game_fixture.h"

namespace game::test {
namespace {

class MenuTest : public LevelTest {
protected:
    void SetUp() override {
        BuildLevel();
        Step();
    }
    // One digit per panel, in the order menu, gameplay, game over, finished: "0100" means only the
    // gameplay panel is on.
    std::string Visible() const {
        std::string s;
        for (bz::GameObject* p : {menuPanel, gamePlayPanel, gameOverPanel, gameFinishedPanel})
            s += p->activeSelf() ? '1' : '0';
        return s;
    }
};

TEST_F(MenuTest, ShowingAPanelHidesTheOthersAndHidingTouchesOnlyItsOwn) {
    struct Case {
        PanelType panel;
        bool show;
        const char* before;
        const char* after;
    };
    // The show rows start from the exact inverse of the result, so a call that does nothing fails.
    // The hide rows start with everything on and let one digit drop; the value 7 must change
    // nothing.
    const Case cases[] = {
        {PanelType::Menu, true, "0111", "1000"},           {PanelType::GamePlay, true, "1011", "0100"},
        {PanelType::GameOver, true, "1101", "0010"},       {PanelType::GameFinished, true, "1110", "0001"},
        {PanelType::GameOver, false, "1111", "1101"},      {PanelType::Menu, false, "1111", "0111"},
        {static_cast<PanelType>(7), true, "1010", "1010"},
    };
    for (const Case& c : cases) {
        bz::GameObject* panels[] = {menuPanel, gamePlayPanel, gameOverPanel, gameFinishedPanel};
        for (int i = 0; i < 4; ++i) panels[i]->SetActive(c.before[i] == '1');
        menu->TogglePanel(c.panel, c.show);
        EXPECT_EQ(Visible(), c.after) << "panel " << static_cast<int>(c.panel) << " show " << c.show;
    }
}

TEST_F(MenuTest, GameplayPanelTwiceLeavesTheSamePictureAndRunsTheRunner) {
    menu->TogglePanel(PanelType::GamePlay, true);
    menu->TogglePanel(PanelType::GamePlay, true);
    EXPECT_EQ(Visible(), "0100");
    EXPECT_TRUE(slide->activeSelf());
    EXPECT_TRUE(animator->GetBool("running"));
    EXPECT_FALSE(runner->fighting);
    EXPECT_FALSE(body->isKinematic);
    menu->TogglePanel(PanelType::GamePlay, false);
    EXPECT_TRUE(body->isKinematic) << "hiding the gameplay panel puts the runner back to standing";
    EXPECT_TRUE(runner->fighting);
}

TEST_F(MenuTest, TutorialAlwaysShowsTheHintOfItsType) {
    // The flag is false here, yet the hint must come on: the type alone picks it.
    menu->ToggleTutorial(TutorialType::Infinite, false);
    EXPECT_FALSE(slide->activeSelf());
    EXPECT_TRUE(infinite->activeSelf());
    menu->ToggleTutorial(TutorialType::Slide, false);
    EXPECT_TRUE(slide->activeSelf());
    EXPECT_FALSE(infinite->activeSelf());
    menu->ToggleTutorial(static_cast<TutorialType>(5), true);
    EXPECT_TRUE(slide->activeSelf());
    EXPECT_FALSE(infinite->activeSelf());
}

TEST_F(MenuTest, EnemiesLeftShowsTheCountAndASliderNeverBelowATenth) {
    struct Case {
        int value, target;
        const char* text;
        float slider;
    };
    // The slider is value / target with a floor of 0.1: 3/6 gives 0.5, 0/6 is raised to 0.1, and a
    // zero target must also give 0.1. 7/6 reads 1.0 while the text keeps the real count.
    const Case cases[] = {
        {0, 6, "0/6", 0.1f}, {3, 6, "3/6", 0.5f}, {6, 6, "6/6", 1.0f}, {0, 0, "0/0", 0.1f}, {7, 6, "7/6", 1.0f}};
    for (const Case& c : cases) {
        menu->UpdateEnemiesLeft(c.value, c.target);
        EXPECT_EQ(enemiesText->text(), c.text);
        EXPECT_FLOAT_EQ(slider->value, c.slider) << c.text;
    }
}

TEST_F(MenuTest, CoinsShowTheFormattedTotalFromTheFirstFrame) {
    EXPECT_EQ(coins->text(), "$0");
    EXPECT_EQ(menu->VisiblePanelName(), "Menu");
}

}  // namespace
}  // namespace game::test
