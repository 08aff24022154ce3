// The level as a player meets it: the real scene from assets/, headless, stepped at 1/60 s,
// with taps and drags on the real controls.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "level_harness.h"

namespace {

using bz::LevelEventKind;
using game::GameState;
using level::Level;

// The scene's runner limits (assets/scenes/main.json).
constexpr float kXMin = -2.3f;
constexpr float kXMax = 2.3f;

class LevelTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(level.Load(), ""); }

    // Runs the level from the play control until it is lost; the time of the loss.
    double PlayToLoss() {
        EXPECT_TRUE(level.StartLevel());
        EXPECT_TRUE(level.StepUntil([&] { return level.state() != GameState::Started; }, 30.0));
        return bz::Time::time;
    }

    Level level;
};

TEST_F(LevelTest, FreshStartShowsTheMenuAndNothingMoves) {
    level.Step();
    EXPECT_TRUE(level.Active("Canvas/MenuPanel"));
    EXPECT_TRUE(level.Active("Canvas/MenuPanel/PlayButton"));
    for (const char* panel : {"Canvas/GamePlayPanel", "Canvas/GameOverPanel", "Canvas/GameFinishedPanel",
                              "Canvas/CountDown", "Player/HpCanvas"})
        EXPECT_FALSE(level.Active(panel)) << panel;
    EXPECT_EQ(level.gameManager()->currentLevel, 1);
    EXPECT_EQ(level.playerManager()->currentCoins(), 0);

    level.StepSeconds(0.5);  // the runner settles on the start plane
    const bz::Vec3 start = level.playerPosition();
    bz::Transform* camera = level.world.Find("MainCamera")->transform();
    const bz::Vec3 cameraStart = camera->position();

    // A drag on the menu (away from the play control) changes nothing.
    level.finger->position = {100.0f, 200.0f};
    level.finger->down = true;
    level.Step();
    for (int i = 0; i < 30; ++i) {
        level.finger->position.x += 12.0f;
        level.Step();
    }
    level.finger->down = false;
    level.StepSeconds(2.0);

    const bz::Vec3 now = level.playerPosition();
    EXPECT_NEAR(now.x, start.x, 1e-4f);
    EXPECT_NEAR(now.z, start.z, 1e-4f);
    EXPECT_NEAR(now.y, start.y, 0.02f);
    EXPECT_NEAR(start.y, 0.0f, 0.1f) << "the runner stands on the start plane";
    EXPECT_NEAR((camera->position() - cameraStart).Length(), 0.0f, 1e-4f);
    EXPECT_EQ(level.state(), GameState::NotStarted);
    EXPECT_TRUE(level.Active("Canvas/MenuPanel"));
    EXPECT_FALSE(level.animator()->GetBool("running"));
    EXPECT_TRUE(bz::Analytics::events().empty());
}

TEST_F(LevelTest, PlayButtonCountsDownThenStartsLevelOne) {
    level.Step();
    ASSERT_TRUE(level.Press("PlayButton"));
    EXPECT_TRUE(level.Active("Canvas/GamePlayPanel"));
    EXPECT_FALSE(level.Active("Canvas/MenuPanel"));
    EXPECT_TRUE(level.Active("Canvas/GamePlayPanel/SlideTutorial"));
    EXPECT_FALSE(level.Active("Canvas/GamePlayPanel/Joystick"));
    EXPECT_FALSE(level.Active("Canvas/GamePlayPanel/EnemiesUI"));

    // The texts the countdown shows, each once in order, and the state they show in.
    std::vector<std::string> shown;
    double goAt = -1.0, startedAt = -1.0;
    const double pressedAt = bz::Time::time;
    const float zBefore = level.playerPosition().z;
    for (int i = 0; i < 5 * 60; ++i) {
        std::string s = level.CountDownText();
        if (!s.empty() && (shown.empty() || shown.back() != s)) {
            shown.push_back(s);
            if (s == "GO!") goAt = bz::Time::time;
        }
        if (startedAt < 0.0 && level.state() == GameState::Started) startedAt = bz::Time::time;
        if (startedAt < 0.0) {
            EXPECT_NEAR(level.playerPosition().z, zBefore, 1e-4f) << "moved during the countdown";
        }
        level.Step();
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"3", "2", "1", "GO!"}));
    EXPECT_NEAR(goAt - pressedAt, 3.0, 0.1);
    EXPECT_NEAR(startedAt, goAt, 1.5 * level::kDt) << "the level starts with GO!";
    EXPECT_FALSE(level.Active("Canvas/CountDown")) << "GO! is hidden half a second later";

    EXPECT_EQ(level.state(), GameState::Started);
    std::vector<bz::AnalyticsEvent> starts = Level::Events(LevelEventKind::Start);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].level, 1);
    EXPECT_TRUE(level.animator()->GetBool("running"));
    EXPECT_GT(level.playerPosition().z, zBefore + 5.0f) << "the runner runs forward";

    // The play control is gone with the menu: the countdown cannot be started twice.
    EXPECT_FALSE(level.Press("PlayButton"));
    EXPECT_EQ(Level::Events(LevelEventKind::Start).size(), 1u);
}

TEST_F(LevelTest, DragSteersWithinTheRoadAndReleaseStops) {
    ASSERT_TRUE(level.StartLevel());
    const float x0 = level.playerPosition().x;

    // Hold still: no sideways motion.
    level.finger->position = {270.0f, 300.0f};
    level.finger->down = true;
    level.Step();
    level.Step(10);
    EXPECT_NEAR(level.playerPosition().x, x0, 1e-4f);

    // Drag left a little: the runner follows left.
    for (int i = 0; i < 5; ++i) {
        level.finger->position.x -= 6.0f;
        level.Step();
    }
    const float xLeft = level.playerPosition().x;
    EXPECT_LT(xLeft, x0 - 0.05f);
    EXPECT_GT(xLeft, kXMin);

    // Release: the runner keeps its x while it runs on.
    level.finger->down = false;
    level.Step();
    const bz::Vec3 released = level.playerPosition();
    level.Step(20);
    EXPECT_NEAR(level.playerPosition().x, released.x, 1e-4f);
    EXPECT_GT(level.playerPosition().z, released.z + 2.0f);

    // A long drag to either side stops exactly at the road's limit.
    for (auto [dx, limit] : {std::pair{-40.0f, kXMin}, std::pair{40.0f, kXMax}}) {
        level.finger->position = {270.0f, 300.0f};
        level.finger->down = true;
        level.Step();
        for (int i = 0; i < 25; ++i) {
            level.finger->position.x += dx;
            level.Step();
            const float x = level.playerPosition().x;
            EXPECT_GE(x, kXMin - 1e-4f);
            EXPECT_LE(x, kXMax + 1e-4f);
        }
        EXPECT_NEAR(level.playerPosition().x, limit, 1e-4f);
        level.finger->down = false;
        level.Step();
    }
    EXPECT_EQ(level.state(), GameState::Started);
}

TEST_F(LevelTest, RunningIntoAnObstacleAtLevelOneLosesAndShowsGameOverLater) {
    const double lostAt = PlayToLoss();
    EXPECT_EQ(level.state(), GameState::GameOver);
    // Size level 1 halved is below 1: the first obstacle, on the first generated plane, ends the run.
    const bz::Vec3 p = level.playerPosition();
    EXPECT_GT(p.z, 10.0f);
    EXPECT_LT(p.z, 30.0f);
    EXPECT_NEAR(level.playerManager()->scaleLevel, 1.0f, 1e-6f);
    std::vector<bz::AnalyticsEvent> fails = Level::Events(LevelEventKind::Fail);
    ASSERT_EQ(fails.size(), 1u);
    EXPECT_EQ(fails[0].level, 1);
    EXPECT_EQ(Level::Events(LevelEventKind::Start).size(), 1u);
    EXPECT_TRUE(level.animator()->GetBool("dead"));
    EXPECT_FALSE(level.animator()->GetBool("running"));

    // The game-over panel waits 1.5 s; until then the gameplay panel stays.
    double shownAt = -1.0;
    for (int i = 0; i < 3 * 60 && shownAt < 0.0; ++i) {
        level.Step();
        if (level.Active("Canvas/GameOverPanel")) {
            shownAt = bz::Time::time;
        } else {
            EXPECT_TRUE(level.Active("Canvas/GamePlayPanel"));
        }
    }
    ASSERT_GT(shownAt, 0.0) << "no game-over panel";
    EXPECT_NEAR(shownAt - lostAt, 1.5, 2.5 * level::kDt);
    EXPECT_GE(shownAt - lostAt, 1.5 - 1e-6);
    EXPECT_FALSE(level.Active("Canvas/GamePlayPanel"));
    EXPECT_TRUE(level.Active("Canvas/GameOverPanel/Card/ReplayButton"));

    // Nothing more is reported, and the level number was not saved on the loss.
    level.StepSeconds(2.0);
    EXPECT_EQ(Level::Events(LevelEventKind::Fail).size(), 1u);
    EXPECT_FALSE(bz::Settings::HasKey("key_lvl"));
}

TEST_F(LevelTest, ReplayReloadsTheSceneAtLevelOneWithTheSameCoins) {
    bz::Settings::SetInt("key_coins", 1250);
    ASSERT_EQ(level.Load(), "");  // again, so the rig reads the saved coins
    level.Step();
    EXPECT_EQ(level.playerManager()->currentCoins(), 1250);
    PlayToLoss();
    ASSERT_TRUE(level.StepUntil([&] { return level.Active("Canvas/GameOverPanel"); }, 3.0));
    // A handle, not an address: the new manager may reuse the old one's memory.
    bz::Ref<game::GameManager> before = level.gameManager();

    ASSERT_TRUE(level.Press("ReplayButton"));
    level.Step();
    game::GameManager* after = level.gameManager();
    ASSERT_NE(after, nullptr);
    EXPECT_FALSE(before) << "the old scene's manager is gone";
    EXPECT_NE(bz::Ref<game::GameManager>(after).id(), before.id()) << "a fresh scene";
    EXPECT_EQ(level.world.activeSceneIndex(), 0);
    EXPECT_EQ(after->currentLevel, 1);
    EXPECT_EQ(level.state(), GameState::NotStarted);
    EXPECT_TRUE(level.Active("Canvas/MenuPanel"));
    EXPECT_FALSE(level.Active("Canvas/GameOverPanel"));
    EXPECT_EQ(level.playerManager()->currentCoins(), 1250);
    EXPECT_NEAR(level.playerPosition().z, 0.0f, 0.01f) << "the runner is back at the start";

    // The replayed level starts as level 1 again.
    ASSERT_TRUE(level.StartLevel());
    std::vector<bz::AnalyticsEvent> starts = Level::Events(LevelEventKind::Start);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1].level, 1);
    EXPECT_EQ(bz::Settings::GetInt("key_coins", -1), 1250);
}

TEST_F(LevelTest, SavedLevelThreeStartsLevelThree) {
    bz::Settings::SetInt("key_lvl", 3);
    ASSERT_EQ(level.Load(), "");
    level.Step();
    EXPECT_EQ(level.gameManager()->currentLevel, 3);
    ASSERT_TRUE(level.StartLevel());
    std::vector<bz::AnalyticsEvent> starts = Level::Events(LevelEventKind::Start);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].level, 3);
}

TEST_F(LevelTest, BothSawsCarryARunningChain) {
    ASSERT_TRUE(level.StartLevel());
    level.StepSeconds(0.5);
    for (const char* saw : {"Player/SawLeft", "Player/SawRight"}) {
        bz::GameObject* holder = level.world.Find(std::string(saw) + "/Spline/generated by ExampleSower");
        ASSERT_NE(holder, nullptr) << saw;
        std::vector<bz::Transform*> teeth;
        for (bz::Transform* t : holder->transform()->rawChildren())
            if (t->gameObject()->activeInHierarchy()) teeth.push_back(t);
        EXPECT_GE(teeth.size(), 20u) << saw;
        ASSERT_FALSE(teeth.empty());
        const bz::Vec3 before = teeth[0]->localPosition();
        level.Step(6);
        EXPECT_GT((teeth[0]->localPosition() - before).Length(), 0.05f) << saw << ": the chain runs";
    }
}

}  // namespace
