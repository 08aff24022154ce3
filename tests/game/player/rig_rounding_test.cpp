// Gates that add and then take away the same amount leave the saws where they were, even
// though the quotients by 5 round: the run must not be lost for it.
#include "tests/game/game_fixture.h"

namespace game::test {
namespace {

class RigRoundingTest : public LevelTest {
protected:
    void SetUp() override {
        BuildLevel();
        Step();
        gameManager->StartGame();
    }
};

TEST_F(RigRoundingTest, AddingThenTakingAwayTheSameAmountNeverLoses) {
    for (int v = 15; v <= 50; ++v) {
        rig->scaleLevel = 1.0f;
        rig->speedLevel = 1.0f;
        rig->ResizeChainsaws(static_cast<float>(v), SignType::Add);
        rig->ResizeChainsaws(-static_cast<float>(v), SignType::Substract);
        ASSERT_EQ(gameManager->gameState(), GameState::Started) << "+" << v << " then -" << v;
        EXPECT_NEAR(rig->scaleLevel, 1.0f, 1e-5f) << v;
        rig->SpeedChainsaws(static_cast<float>(v), SignType::Add);
        rig->SpeedChainsaws(-static_cast<float>(v), SignType::Substract);
        EXPECT_NEAR(rig->speedLevel, 1.0f, 1e-5f) << "speed +" << v << " then -" << v << " is not refused";
    }
}

TEST_F(RigRoundingTest, ARealShortfallStillLoses) {
    // The smallest step a gate makes is 2 (x2) or 3 (+15 / 5): anything short of 1 by more
    // than rounding loses as before.
    rig->scaleLevel = 1.0f;
    rig->ResizeChainsaws(15.0f, SignType::Add);        // 4
    rig->ResizeChainsaws(-16.0f, SignType::Substract);  // 0.8
    EXPECT_EQ(gameManager->gameState(), GameState::GameOver);
}

}  // namespace
}  // namespace game::test

namespace game::test {
namespace {

class CoinSaveTest : public LevelTest {
protected:
    void SetUp() override {
        BuildLevel();
        Step();
        gameManager->StartGame();
    }
};

TEST_F(CoinSaveTest, KillCoinsAreWrittenOnceTheFightIsCalmForASecond) {
    rig->UpdateCoins(10);
    EXPECT_TRUE(bz::Settings::hasPendingChanges()) << "not written on the kill's frame";
    StepSeconds(0.5f);
    rig->UpdateCoins(10);  // another kill: the calm second starts again
    StepSeconds(0.9f);
    EXPECT_TRUE(bz::Settings::hasPendingChanges());
    StepSeconds(0.2f);
    EXPECT_FALSE(bz::Settings::hasPendingChanges());
    EXPECT_EQ(bz::Settings::GetInt("key_coins"), 20);
}

}  // namespace
}  // namespace game::test
