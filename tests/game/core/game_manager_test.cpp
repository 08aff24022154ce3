/*
 * Drives a level's run by calling the game manager directly and checks what follows from its
 * state: the one visible panel, the reported level events, the hints, the saved level number and
 * the saws' teeth. An end call before StartGame is ignored, so tests of a loss or a win start the
 * run first. Settings and analytics are reached through static calls and outlive a cleared scene,
 * so a saved value has to be in place before the manager is created.
 */
#include "tests/game/game_fixture.h"


namespace game::test {
namespace {

using bz::LevelEventKind;

class GameStateTest : public LevelTest {
protected:
    // Kind and level must both match, so an event sent for the wrong level is not counted. A match
    // adds 1 through the bool's conversion to int.
    int Events(LevelEventKind kind, int level) const {
        int n = 0;
        for (const auto& e : bz::Analytics::events()) n += e.kind == kind && e.level == level;
        return n;
    }
    // Demands an exact picture: the given panel on and the other three off, so two panels shown
    // together fail just as none does. It reads a panel's own flag, not its parents'.
    bool OnlyVisible(bz::GameObject* panel) const {
        for (bz::GameObject* p : {menuPanel, gamePlayPanel, gameOverPanel, gameFinishedPanel})
            if (p->activeSelf() != (p == panel)) return false;
        return true;
    }
};

TEST_F(GameStateTest, FreshInstallShowsTheMenuAndStartsLevelOneOnce) {
    BuildLevel();
    Step();
    EXPECT_EQ(gameManager->gameState(), GameState::NotStarted);
    EXPECT_TRUE(OnlyVisible(menuPanel));
    EXPECT_EQ(bz::Vibration::initCount(), 1);

    gameManager->StartGame();
    gameManager->StartGame();  // the countdown ending after the play control
    EXPECT_EQ(gameManager->gameState(), GameState::Started);
    EXPECT_TRUE(OnlyVisible(gamePlayPanel));
    EXPECT_TRUE(slide->activeSelf());
    EXPECT_TRUE(animator->GetBool("running"));
    EXPECT_FALSE(body->isKinematic);
    // The total rules out an extra event of another kind or level, which the count on the next
    // line would miss.
    ASSERT_EQ(bz::Analytics::events().size(), 1u);
    EXPECT_EQ(Events(LevelEventKind::Start, 1), 1);
}

TEST_F(GameStateTest, LossShowsTheGameOverPanelAfterTheDelayAndReportsOnce) {
    BuildLevel();
    Step();
    gameManager->StartGame();
    gameManager->GameOver();
    gameManager->GameOver();
    gameManager->GameFinished();  // a win after the loss changes nothing
    EXPECT_EQ(gameManager->gameState(), GameState::GameOver);
    EXPECT_EQ(Events(LevelEventKind::Fail, 1), 1);
    EXPECT_EQ(Events(LevelEventKind::Complete, 1), 0);
    // The two waits bracket the delay: 1.4 s after the loss is still inside it, 1.4 + 0.2 = 1.6 s
    // is past it.
    StepSeconds(1.4f);
    EXPECT_TRUE(OnlyVisible(gamePlayPanel)) << "the game-over panel must wait gOUIDelay";
    StepSeconds(0.2f);
    EXPECT_TRUE(OnlyVisible(gameOverPanel));
    EXPECT_FALSE(bz::Settings::HasKey(GameManager::kLevelKey)) << "a loss saves no level number";
}

// The steering hint (or the fight hint) goes the moment the run ends, not when the
// end panel replaces the gameplay panel.
TEST_F(GameStateTest, TheRunsEndHidesEitherHintAtOnce) {
    struct Case {
        const char* name;
        TutorialType shown;
        bool won;
    };
    const Case cases[] = {
        {"slide hint, loss", TutorialType::Slide, false},
        {"fight hint, loss", TutorialType::Infinite, false},
        {"slide hint, win", TutorialType::Slide, true},
        {"fight hint, win", TutorialType::Infinite, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.ClearScene();
        BuildLevel();
        Step();
        gameManager->StartGame();
        menu->ToggleTutorial(c.shown, false);
        // Without this check a hint that was not shown at all would pass the hidden checks below.
        ASSERT_TRUE((c.shown == TutorialType::Slide ? slide : infinite)->activeSelf());
        if (c.won)
            gameManager->GameFinished();
        else
            gameManager->GameOver();
        // No frame has run since the end call, so the hint must go inside the call itself.
        EXPECT_FALSE(slide->activeSelf());
        EXPECT_FALSE(infinite->activeSelf());
        Step();
        EXPECT_FALSE(slide->activeInHierarchy() || infinite->activeInHierarchy());
    }
}

TEST_F(GameStateTest, WinningLevelThreeSavesFourAtOnce) {
    bz::Settings::SetInt(GameManager::kLevelKey, 3);
    BuildLevel();
    Step();
    EXPECT_EQ(gameManager->currentLevel, 3);
    gameManager->StartGame();
    gameManager->GameFinished();
    gameManager->GameOver();  // a death after the win reports nothing
    EXPECT_EQ(gameManager->gameState(), GameState::GameFinished);
    EXPECT_TRUE(OnlyVisible(gameFinishedPanel));
    // The event carries level 3, the one played, although currentLevel has moved on to 4 by the
    // time the call returns.
    EXPECT_EQ(Events(LevelEventKind::Complete, 3), 1);
    EXPECT_EQ(Events(LevelEventKind::Fail, 3), 0);
    EXPECT_EQ(bz::Settings::GetInt(GameManager::kLevelKey, 0), 4);
    EXPECT_EQ(gameManager->currentLevel, 4);
}

// A saved level of 0 or below (a hand-edited or damaged file) starts level 1; the file's
// other values stay as they are.
TEST_F(GameStateTest, SavedLevelBelowOneStartsLevelOneAndKeepsTheCoins) {
    for (int saved : {0, -7, INT32_MIN}) {
        SCOPED_TRACE(saved);
        // Starts the round from empty stores. The round before saved level 2 and logged a start
        // for level 1, so without the reset the start count below would be 2 in the second round.
        bz::Settings::OpenInMemory();
        bz::Analytics::Clear();
        bz::Settings::SetInt(GameManager::kLevelKey, saved);
        bz::Settings::SetInt(PlayerManager::kCoinsKey, 55);
        world.ClearScene();
        BuildLevel();
        Step();
        EXPECT_EQ(gameManager->currentLevel, 1);
        gameManager->StartGame();
        EXPECT_EQ(Events(LevelEventKind::Start, 1), 1);
        gameManager->GameFinished();
        EXPECT_EQ(bz::Settings::GetInt(GameManager::kLevelKey, 0), 2);
        EXPECT_EQ(bz::Settings::GetInt(PlayerManager::kCoinsKey, 0), 55);
    }
}

TEST_F(GameStateTest, EndingBeforeTheStartDoesNothing) {
    BuildLevel();
    Step();
    gameManager->GameOver();
    gameManager->GameFinished();
    EXPECT_EQ(gameManager->gameState(), GameState::NotStarted);
    EXPECT_TRUE(bz::Analytics::events().empty());
    // Two seconds is longer than the 1.6 s within which a real loss brings up its panel, so a
    // delayed panel set going by mistake would show by now.
    StepSeconds(2.0f);
    EXPECT_TRUE(OnlyVisible(menuPanel));
}

TEST_F(GameStateTest, DeleteDataErasesTheSavedSettingsAtCreation) {
    bz::Settings::SetInt(GameManager::kLevelKey, 5);
    bz::Settings::SetInt(PlayerManager::kCoinsKey, 70);
    // The batch holds back the manager's creation step until EndBatch, so that step finds
    // deleteData already set. Outside a batch it would run inside AddComponent, before the flag is
    // assigned.
    world.BeginBatch();
    auto* gm = Obj("Managers")->AddComponent<GameManager>();
    gm->deleteData = true;
    world.EndBatch();
    EXPECT_EQ(gm->currentLevel, 1);
    EXPECT_FALSE(bz::Settings::HasKey(PlayerManager::kCoinsKey));
}

TEST_F(GameStateTest, ReplayReloadsTheSceneAtTheSameLevel) {
    bz::Settings::SetInt(GameManager::kLevelKey, 2);
    world.SetScenes({{"Level", [this](bz::World&) {
                          BuildLevel();
                          return std::string();
                      }}});
    ASSERT_EQ(world.LoadSceneNow(0), "");
    Step();
    GameManager* first = GameManager::instance();
    first->StartGame();
    first->GameOver();
    StepSeconds(1.6f);
    menu->ReplayLevel();
    Step();
    GameManager* second = GameManager::instance();
    EXPECT_NE(first, second);
    EXPECT_EQ(second->gameState(), GameState::NotStarted);
    EXPECT_EQ(second->currentLevel, 2);
    Step();
    EXPECT_TRUE(OnlyVisible(menuPanel));
}

TEST_F(GameStateTest, TeethStopOnlyAtGameOver) {
    BuildLevel();
    // A tooth on a chain of its own: a loss throws the saws and takes their teeth with them.
    bz::GameObject* chain = world.CreateObject("LooseChain");
    chain->AddComponent<bz::Spline>()->SetNodes({{bz::Vec3{0.0f, 0.0f, 0.0f}, bz::Vec3{0.0f, -0.5f, 0.0f}},
                                                 {bz::Vec3{0.0f, -2.0f, 0.0f}, bz::Vec3{0.0f, -2.5f, 0.0f}}});
    // A Ref turns false once its component is destroyed, so the check after the loss can tell a
    // surviving tooth from a removed one.
    bz::Ref<SawSpikeController> spike =
        world.CreateObject("Tooth", chain->transform())->AddComponent<SawSpikeController>();
    Step();
    const float before = spike->rate();
    Step();
    EXPECT_GT(spike->rate(), before) << "teeth run before the level starts";
    gameManager->StartGame();
    gameManager->GameOver();
    const float stopped = spike->rate();
    Step(3);
    ASSERT_TRUE(spike) << "the loose tooth outlives the loss";
    EXPECT_EQ(spike->rate(), stopped);
}

}  // namespace
}  // namespace game::test
