/*
 * Plays one level per way of ending and checks the result and time that LevelWatch reports,
 * directly and through the run summary. Each round builds a level, starts it, ends it after 60
 * frames and clears the scene, so the rounds share one world but no objects.
 */
#include "game/levelrun/level_watch.h"

#include "engine/services/run_summary.h"
#include "tests/game/game_fixture.h"

namespace game::test {
namespace {

class LevelWatchTest : public LevelTest {};

TEST_F(LevelWatchTest, TellsHowTheLevelEndedAndHowLongItTook) {
    enum class End { Win, Fall, FightLost, SawsCut };
    struct Case {
        End end;
        const char* result;
    };
    const Case cases[] = {
        {End::Win, "won"}, {End::Fall, "fell"}, {End::FightLost, "killed"}, {End::SawsCut, "cutDown"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        BuildLevel();
        LevelWatch& watch = LevelWatch::Of(world);
        // Frames before StartGame must not count towards the level time.
        Step(10);
        EXPECT_EQ(watch.levelTime(), 0.0);
        gameManager->StartGame();
        Step(60);
        EXPECT_FALSE(watch.ended());
        EXPECT_EQ(watch.result(), "unfinished");
        // Three of the endings make the same GameOver call; what differs is the runner's state at
        // that moment. Below dieZone it fell, while fighting it was killed, and otherwise it was
        // cut down, so that state must be set before the call.
        switch (c.end) {
            case End::Win:
                gameManager->GameFinished();
                break;
            case End::Fall:
                player->transform()->SetPosition({0.0f, runner->dieZone - 1.0f, 30.0f});
                gameManager->GameOver();
                break;
            case End::FightLost:
                runner->fighting = true;
                gameManager->GameOver();
                break;
            case End::SawsCut:
                gameManager->GameOver();
                break;
        }
        // If the clock ran on after the end, these frames would push the time well past the
        // tolerance below.
        Step(30);
        EXPECT_TRUE(watch.ended());
        EXPECT_EQ(watch.result(), c.result);
        // One second from the start to the end, within a frame each way.
        EXPECT_NEAR(watch.levelTime(), 1.0, 2.0 * kDt);
        nlohmann::json summary;
        bz::RunSummary::Collect(summary);
        EXPECT_EQ(summary["result"], c.result);
        // A new scene is a new level.
        watch.OnSceneUnloaded();
        EXPECT_EQ(watch.result(), "unfinished");
        world.ClearScene();
    }
}

}  // namespace
}  // namespace game::test
