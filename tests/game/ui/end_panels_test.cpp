// The end panels' words: the loss cause and how far the run got, the win's stars. Then, in a
// small level, each way of losing records its cause and the loss panel says it.
#include "game/ui/end_panels.h"

#include "tests/game/game_fixture.h"

namespace game::test {
namespace {

// Checks the words on the end panels at two levels. Tables of inputs and expected texts first go
// straight through the functions that word a loss or a win. A parameterized fixture then starts a
// run in a small level and loses it in a given way; the cause must reach GameManager and, after
// the panel's delay, the label. The halves meet in LossHeadline: the table fixes its exact words,
// and the level test only compares the label with its result.
TEST(EndPanelsText, EachLossCauseHasItsOwnWords) {
    struct Case {
        LossCause cause;
        const char* headline;
    };
    // The last value, 42, matches no named cause and must fall back to the same words as Unknown.
    const Case cases[] = {
        {LossCause::Fell, "YOU FELL OFF"},
        {LossCause::RedGate, "CUT DOWN AT A RED GATE"},
        {LossCause::Obstacle, "CUT DOWN BY AN OBSTACLE"},
        {LossCause::LethalObstacle, "KNOCKED OUT BY AN OBSTACLE"},
        {LossCause::Health, "OUT OF HEALTH"},
        {LossCause::Unknown, "LEVEL FAILED"},
        {static_cast<LossCause>(42), "LEVEL FAILED"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LossHeadline(c.cause), c.headline) << "cause " << static_cast<int>(c.cause);
}

TEST(EndPanelsText, HowFarTheRunGotOnTheRoadOrInTheArena) {
    struct Case {
        RunReach reach;
        const char* detail;
    };
    // On the road the share is held between 0 and 1, so 1.7 reads 100% and -0.2 reads 0%. In the
    // arena the enemy counts replace it, and a total below the number cut down is raised to it: 3
    // of 0 reads "3 of 3".
    const Case cases[] = {
        {{0.0f, false, 0, 0}, "you made it 0% of the way"},
        {{0.643f, false, 0, 24}, "you made it 64% of the way"},
        // Rounded down: a run that did not finish never reads 100 %.
        {{0.999f, false, 0, 24}, "you made it 99% of the way"},
        {{1.7f, false, 0, 0}, "you made it 100% of the way"},
        {{-0.2f, false, 0, 0}, "you made it 0% of the way"},
        {{1.0f, true, 7, 24}, "7 of 24 enemies cut down"},
        {{1.0f, true, 0, 24}, "0 of 24 enemies cut down"},
        {{1.0f, true, 3, 0}, "3 of 3 enemies cut down"},
    };
    for (const Case& c : cases) EXPECT_EQ(LossDetail(c.reach), c.detail);
}

TEST(EndPanelsText, StarsStandForTheWinTheHealthKeptAndTheSawsGrown) {
    struct Case {
        float health, size;
        int stars;
        const char* detail;
    };
    // The win itself earns one star; health and saw size add one each, from exactly their
    // thresholds upward. Health of 0.49 just misses its star, while a size of kSizeForStar gets
    // one, making 2. Sizes are rounded down in the text, so 28.6 shows as 28.
    const Case cases[] = {
        {0.2f, 3.0f, 1, "\u2665 20% health \u00b7 saws size 3"},
        {kHealthForStar, 3.0f, 2, "\u2665 50% health \u00b7 saws size 3"},
        {0.49f, kSizeForStar, 2, "\u2665 49% health \u00b7 saws size 20"},
        {1.0f, 28.6f, 3, "\u2665 100% health \u00b7 saws size 28"},
        {0.0f, 0.0f, 1, "\u2665 0% health \u00b7 saws size 0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WinStars(c.health, c.size), c.stars) << c.health << " " << c.size;
        EXPECT_EQ(WinStarsDetail(c.health, c.size), c.detail);
    }
}

// Each way of losing, in a fresh small level: the cause that GameManager keeps and the
// words on the loss panel.
enum class Way { RedGateCut, RedGateDivide, ObstacleHit, Fell, HealthGone };

// The name becomes the suffix of the test's name, so it must be unique and made of letters, digits
// or underscores, as GoogleTest requires.
struct LossWay {
    const char* name;
    Way way;
    LossCause cause;
};

class LossCauseTest : public LevelTest, public ::testing::WithParamInterface<LossWay> {
protected:
    void SetUp() override {
        BuildLevel();
        headline = Obj("Headline", gameOverPanel)->AddComponent<bz::Text>();
        detail = Obj("Detail", gameOverPanel)->AddComponent<bz::Text>();
        menu->lossHeadlineText = headline;
        menu->lossDetailText = detail;
        Step();
        gameManager->StartGame();
        Step();
    }
    void Lose(Way way) {
        switch (way) {
            // The gate ways pass no cause and still expect RedGate, so a resize without one is put
            // down to a gate. The obstacle has to name its own.
            case Way::RedGateCut: rig->ResizeChainsaws(-40.0f, SignType::Substract); break;
            case Way::RedGateDivide: rig->ResizeChainsaws(3.0f, SignType::Divide); break;
            case Way::ObstacleHit: rig->ResizeChainsaws(2.0f, SignType::Divide, LossCause::Obstacle); break;
            case Way::Fell:
                // One unit below the die zone. The fall is noticed only when a frame runs, hence
                // the step; the other ways lose within the call itself.
                player->transform()->SetPosition({0.0f, runner->dieZone - 1.0f, 5.0f});
                Step();
                break;
            // Damage equal to the full health empties the bar in one go.
            case Way::HealthGone: runner->UpdateHealthBar(runner->maxHealth()); break;
        }
    }
    bz::Text* headline = nullptr;
    bz::Text* detail = nullptr;
};

TEST_P(LossCauseTest, IsKeptAndShownOnTheLossPanel) {
    const LossWay& way = GetParam();
    Lose(way.way);
    ASSERT_EQ(gameManager->gameState(), GameState::GameOver);
    EXPECT_EQ(gameManager->lossCause(), way.cause);
    // A second loss after the first changes nothing.
    gameManager->GameOver(LossCause::Fell);
    EXPECT_EQ(gameManager->lossCause(), way.cause);
    // The extra 0.1 s keeps frame rounding from ending the wait just before the panel is shown.
    StepSeconds(gameManager->gOUIDelay + 0.1f);
    ASSERT_TRUE(gameOverPanel->activeSelf());
    EXPECT_EQ(headline->text(), LossHeadline(way.cause));
    // The detail depends on how far each run got, so only its presence is checked here; the table
    // above covers its wording.
    EXPECT_FALSE(detail->text().empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, LossCauseTest,
                         ::testing::Values(LossWay{"RedGateCut", Way::RedGateCut, LossCause::RedGate},
                                           LossWay{"RedGateDivide", Way::RedGateDivide, LossCause::RedGate},
                                           LossWay{"ObstacleHit", Way::ObstacleHit, LossCause::Obstacle},
                                           LossWay{"Fell", Way::Fell, LossCause::Fell},
                                           LossWay{"HealthGone", Way::HealthGone, LossCause::Health}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace game::test
