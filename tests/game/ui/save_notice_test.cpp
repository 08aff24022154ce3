// A save that fails (a full disk) is shown to the player, and the notice goes once a later
// save point has written everything that was waiting.
#include "game/ui/save_notice.h"

#include "engine/services/log.h"
#include "tests/game/game_fixture.h"

namespace game::test {
namespace {

class SaveNoticeTest : public LevelTest {
protected:
    void SetUp() override {
        BuildLevel();
        bz::GameObject* holder = Obj("SaveNotice");
        banner = Obj("Banner", holder);
        banner->SetActive(false);
        notice = holder->AddComponent<SaveNotice>();
        notice->notice = banner;
        Step();
        gameManager->StartGame();
    }
    void TearDown() override { bz::Settings::FailSavesForTests(""); }

    bz::GameObject* banner = nullptr;
    SaveNotice* notice = nullptr;
};

TEST_F(SaveNoticeTest, AFailedSaveShowsTheNoticeUntilALaterSaveWritesIt) {
    bz::Log::Capture log;
    Step();
    EXPECT_FALSE(banner->activeSelf()) << "nothing has failed yet";

    // The win's save fails: the player hears of it, the level waits to be written.
    bz::Settings::FailSavesForTests("No space left on device");
    gameManager->GameFinished();
    Step();
    EXPECT_TRUE(banner->activeSelf());
    EXPECT_TRUE(bz::Settings::hasPendingChanges());
    EXPECT_EQ(bz::Settings::GetInt(GameManager::kLevelKey, 1), 2);

    // Coins earned while the disk is still full: a further failed save keeps it shown.
    rig->UpdateCoins(10);
    StepSeconds(1.5f);
    EXPECT_TRUE(banner->activeSelf());
    EXPECT_TRUE(bz::Settings::hasPendingChanges());

    // Room again: the next save point (the coins' flush) writes all that waited.
    bz::Settings::FailSavesForTests("");
    rig->UpdateCoins(5);
    StepSeconds(1.5f);
    EXPECT_FALSE(bz::Settings::hasPendingChanges());
    EXPECT_FALSE(bz::Settings::lastSaveFailed());
    EXPECT_FALSE(banner->activeSelf());
    EXPECT_TRUE(log.Contains(bz::LogLevel::Warning, "settings not saved: No space left on device"));
}

}  // namespace
}  // namespace game::test
