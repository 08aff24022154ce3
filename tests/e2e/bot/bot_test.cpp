// The built-in player on the real level: it starts the level with a tap, steers through the
// seeded road into the arena, and everything it does goes through the input.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/services/analytics.h"
#include "engine/services/settings.h"
#include "engine/ui/floating_joystick.h"
#include "game/core/game_manager.h"
#include "game/enemies/enemy_manager.h"
#include "game/enemies/finish_controller.h"
#include "game/player/player_manager.h"
#include "game/player/player_movement_controller.h"
#include "game/road/obstacle_manager.h"
#include "game/road/portal_manager.h"
#include "game/ui/settings_menu.h"
#include "tests/support/bot_level.h"

namespace {

using bz::testing::BotLevel;
using game::GameState;

// Steps seeded levels until a condition holds or a time limit runs out, then checks the game state
// and the counters left behind. Sight looks its manager and runner up again at each call, so it
// stays usable after the next level has replaced them, and state() reads NotStarted while there is
// no manager. Some conditions double as samplers: they note events between steps that could be
// over by the time the wait ends.
struct Sight {
    explicit Sight(bz::World& w) : world(w) {}
    bz::World& world;
    game::GameManager* gm() { return world.FindObjectOfType<game::GameManager>(); }
    game::PlayerMovementController* runner() { return world.FindObjectOfType<game::PlayerMovementController>(); }
    GameState state() { return gm() ? gm()->gameState() : GameState::NotStarted; }
};

TEST(BotTest, TapsPlayAfterAMomentThenSteersAcrossTheRoad) {
    BotLevel level(3);
    ASSERT_EQ(level.loadError, "");
    Sight see(level.world);
    // The tap comes a moment after the menu shows, as a finger: down, then up.
    bool sawDown = false;
    level.StepUntil([&] { return bz::Time::time > 0.9; }, 2.0);
    EXPECT_EQ(see.state(), GameState::NotStarted);
    ASSERT_TRUE(level.StepUntil(
        [&] {
            // Latched before the state is tested, because the press can come in an earlier step
            // than the start; a single look after the wait could miss it.
            sawDown = sawDown || bz::Input::GetMouseButtonDown(0);
            return see.state() == GameState::Started;
        },
        8.0));
    EXPECT_TRUE(sawDown);
    float minX = 0.0f, maxX = 0.0f;
    // The condition never holds, so this samples x for the full 15 s. Both extremes start at 0, so
    // the span takes in x = 0: positions from -0.6 to 1.0 give 1.6, which passes 1.5.
    level.StepUntil(
        [&] {
            const float x = see.runner()->transform()->position().x;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            return false;
        },
        15.0);
    EXPECT_GT(maxX - minX, 1.5f) << "the runner is steered from side to side";
}

TEST(BotTest, ClosesASettingsPanelAStrayTapOpenedAndStillStarts) {
    BotLevel level(3);
    ASSERT_EQ(level.loadError, "");
    Sight see(level.world);
    level.world.Step(BotLevel::kDt);
    // A tap on the gear before the bot's own tap: the panel covers PLAY.
    game::SettingsMenu::instance()->OpenSettings();
    // The limit is 10 s against 8 s for a plain start, since closing the panel comes first.
    ASSERT_TRUE(level.StepUntil([&] { return see.state() == GameState::Started; }, 10.0))
        << "the bot must close the panel and tap PLAY again";
}

TEST(BotTest, RunsTheRoadsOfFixedSeedsIntoTheArena) {
    for (uint32_t seed : {3u, 11u, 40u}) {
        BotLevel level(seed);
        ASSERT_EQ(level.loadError, "");
        Sight see(level.world);
        const bool arena = level.StepUntil(
            [&] {
                // A lost or finished run ends the wait too, so it fails on the state check below,
                // with its result printed, instead of stepping on to the 70 s limit.
                const bool ended = see.state() == GameState::GameOver || see.state() == GameState::GameFinished;
                return ended || (see.runner() && see.runner()->fighting);
            },
            70.0);
        ASSERT_TRUE(arena) << "seed " << seed << ": still on the road after 70 s";
        EXPECT_EQ(see.state(), GameState::Started) << "seed " << seed << ": " << level.watch().result();
        EXPECT_TRUE(see.runner()->fighting) << "seed " << seed;
        const game::PlayerManager* rig = level.world.FindObjectOfType<game::PlayerManager>();
        EXPECT_GT(rig->scaleLevel, 2.0f) << "seed " << seed << ": blue gates grow the saws";
        EXPECT_GT(level.world.FindObjectOfType<game::PortalManager>()->gatesPassed, 2) << "seed " << seed;
        EXPECT_EQ(level.world.FindObjectOfType<game::ObstacleManager>()->obstaclesHit, 0) << "seed " << seed;
    }
}

// Keeps the kind and level of the recorded events in their order, so that one comparison shows a
// missing, extra or doubled event.
std::vector<std::pair<bz::LevelEventKind, int>> LevelEvents() {
    std::vector<std::pair<bz::LevelEventKind, int>> out;
    for (const bz::AnalyticsEvent& e : bz::Analytics::events()) out.emplace_back(e.kind, e.level);
    return out;
}

TEST(BotTest, WinsAFixedSeededLevelEndToEnd) {
    BotLevel level(3);
    ASSERT_EQ(level.loadError, "");
    Sight see(level.world);
    // Start, the road's gates, the arena.
    ASSERT_TRUE(level.StepUntil([&] { return see.runner() && see.runner()->fighting; }, 70.0))
        << level.watch().result();
    EXPECT_GT(level.world.FindObjectOfType<game::PortalManager>()->gatesPassed, 2);
    // Held across steps, so it is good only while this level is loaded; its last use comes before
    // the wait for level 2.
    const game::EnemyManager* enemies = level.world.FindObjectOfType<game::EnemyManager>();
    ASSERT_NE(enemies, nullptr);
    EXPECT_GT(enemies->enemiesLeft(), 0);
    // Every enemy cut down, the chest, the win.
    bool chestShown = false;
    ASSERT_TRUE(level.StepUntil(
        [&] {
            const game::FinishController* finish = level.world.FindObjectOfType<game::FinishController>();
            // Sampled before the state is tested, so the step that ends the level still counts. A
            // loss ends this wait as well, and the next check tells it from a win.
            chestShown = chestShown || (finish && finish->chest.get() && finish->chest->activeInHierarchy());
            return see.state() != GameState::Started;
        },
        120.0));
    EXPECT_EQ(see.state(), GameState::GameFinished) << level.watch().result();
    EXPECT_EQ(level.watch().result(), "won");
    EXPECT_TRUE(chestShown);
    EXPECT_EQ(enemies->enemiesLeft(), 0);
    EXPECT_GT(level.world.FindObjectOfType<game::PlayerManager>()->currentCoins(), 0);
    using K = bz::LevelEventKind;
    EXPECT_EQ(LevelEvents(), (std::vector<std::pair<K, int>>{{K::Start, 1}, {K::Complete, 1}}));
    // The fallback of 1 makes a key that was never saved fail here.
    EXPECT_EQ(bz::Settings::GetInt("key_lvl", 1), 2);
    // The finished panel's control, tapped: level 2 loads and starts.
    const bz::ObjectId first = see.gm()->id();
    // Ids are compared because the manager is replaced along with its level; the null test covers
    // steps in which there is none.
    ASSERT_TRUE(level.StepUntil([&] { return see.gm() && see.gm()->id() != first; }, 10.0));
    EXPECT_EQ(see.gm()->currentLevel, 2);
    ASSERT_TRUE(level.StepUntil([&] { return see.state() == GameState::Started; }, 10.0));
    EXPECT_EQ(LevelEvents().back(), (std::pair<K, int>{K::Start, 2}));
}

// The stick stops following the bot's finger while it is down: it let go of the press (a
// second finger came and went) or it appeared where another finger went down. The bot lifts
// and presses again, as a person would, and still wins; before, it held the dead press to
// the end of time and the runner never moved again.
struct SpoiledStick {
    const char* name;
    void (*spoil)(bz::FloatingJoystick&);
};

void PlayWithTheStickSpoiled(const SpoiledStick& c) {
    SCOPED_TRACE(c.name);
    BotLevel level(3);
    ASSERT_EQ(level.loadError, "");
    Sight see(level.world);
    ASSERT_TRUE(level.StepUntil([&] { return see.runner() && see.runner()->fighting; }, 70.0));
    bz::FloatingJoystick* stick = level.world.FindObjectOfType<bz::FloatingJoystick>();
    ASSERT_NE(stick, nullptr);
    ASSERT_TRUE(level.StepUntil([&] { return stick->shown() && stick->Direction().Length() > 0.1f; }, 2.0))
        << "the bot walks with the stick";
    c.spoil(*stick);
    ASSERT_TRUE(bz::Input::GetMouseButton(0)) << "the bot's finger is still down";
    bool lifted = false;
    EXPECT_TRUE(level.StepUntil(
        [&] {
            lifted = lifted || !bz::Input::GetMouseButton(0);
            return lifted && stick->shown() && stick->Direction().Length() > 0.1f;
        },
        1.5))
        << (lifted ? "lifted, but the stick does not walk again" : "the bot never lifted its finger");
    EXPECT_TRUE(level.StepUntil([&] { return see.state() != GameState::Started; }, 120.0))
        << "the fight stalled with " << level.world.FindObjectOfType<game::EnemyManager>()->enemiesLeft() << " enemies left";
    EXPECT_EQ(level.watch().result(), "won");
}

TEST(BotTest, PressesAgainWhenTheStickDoesNotFollowItsFinger) {
    const SpoiledStick cases[] = {
        {"the stick let go of the press", [](bz::FloatingJoystick& s) { s.PointerUp(); }},
        {"the stick appeared under another finger", [](bz::FloatingJoystick& s) { s.PointerDown({500.0f, 900.0f}); }},
    };
    for (const SpoiledStick& c : cases) PlayWithTheStickSpoiled(c);
}

// The stall as found: the built-in player plays the road at 1/30 s frames, and just after
// the finish line the stick lets go of its press (the finger is still down). The bot held
// that dead press for ever, so the runner never walked; the patrollers left stood short of
// their points at the arena's far end, out of sight of it, and the level never ended (after
// 400 s: health 40 to 60, 6 to 10 enemies left; which of these seeds stall moves as the crowd
// and the road change). Now the bot presses again, and even a runner left standing is sought
// out by the patrollers in time.
void PlayReleasedAfterTheFinishLine(uint32_t seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    constexpr float kDt = 1.0f / 30.0f;
    BotLevel level(seed);
    ASSERT_EQ(level.loadError, "");
    Sight see(level.world);
    ASSERT_TRUE(level.StepUntil([&] { return see.runner() && see.runner()->fighting; }, 90.0, kDt))
        << level.watch().result();
    bz::FloatingJoystick* stick = level.world.FindObjectOfType<bz::FloatingJoystick>();
    ASSERT_NE(stick, nullptr);
    ASSERT_TRUE(level.StepUntil([&] { return stick->shown(); }, 2.0, kDt));
    stick->PointerUp();
    const bool ended = level.StepUntil([&] { return see.state() != GameState::Started; }, 120.0, kDt);
    const game::EnemyManager* enemies = level.world.FindObjectOfType<game::EnemyManager>();
    EXPECT_TRUE(ended) << "the fight stalled: " << enemies->enemiesKilledCount() << " kills, " << enemies->enemiesLeft()
                       << " enemies left, health " << see.runner()->currentHealth();
    EXPECT_EQ(level.watch().result(), "won");
}

TEST(BotTest, AFightWhoseStickLetGoJustAfterTheFinishLineEnds) {
    for (uint32_t seed : {4u, 5u, 22u, 47u}) PlayReleasedAfterTheFinishLine(seed);
}

}  // namespace
