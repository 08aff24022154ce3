// No piece of breakable scenery, whole or cut, ever comes between the camera and the runner:
// a seeded level (69, whose pillar used to fill the screen at about 12.5 s) played by the
// built-in player, every frame, every part of every watched piece measured on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "game/core/game_manager.h"
#include "game/presentation/debris_guard.h"
#include "tests/support/bot_level.h"

namespace {

TEST(DebrisTest, NoPieceOfCutSceneryEverCoversATenthOfTheScreen) {
    bz::testing::BotLevel level(69);
    ASSERT_EQ(level.loadError, "");
    float worst = 0.0f;
    double worstAt = 0.0;
    int piecesSeen = 0;
    const double start = bz::Time::time;
    while (bz::Time::time - start < 24.0) {
        level.world.Step(bz::testing::BotLevel::kDt);
        const game::GameManager* gm = level.world.FindObjectOfType<game::GameManager>();
        if (gm && gm->gameState() != game::GameState::Started && gm->gameState() != game::GameState::NotStarted) break;
        const bz::Camera* cam = bz::Camera::main();
        ASSERT_TRUE(cam);
        const game::DebrisGuard* guard = game::DebrisGuard::instance();
        ASSERT_TRUE(guard);
        piecesSeen = std::max(piecesSeen, guard->trackedCount());
        for (bz::GameObject* piece : guard->Tracked()) {
            if (!piece->activeInHierarchy()) continue;
            std::vector<bz::MeshRenderer*> parts;
            piece->GetComponentsInChildren(parts);
            for (const bz::MeshRenderer* r : parts) {
                if (!r->gameObject()->activeInHierarchy()) continue;
                const float share = game::DebrisGuard::ScreenShare(*cam, r->worldBounds(), 540, 960);
                if (share > worst) worst = share, worstAt = bz::Time::time - start;
            }
        }
    }
    std::printf("worst share of the screen: %.3f at %.2f s; pieces: %d\n", worst, worstAt, piecesSeen);
    EXPECT_GT(piecesSeen, 0) << "the level has no breakable scenery: the test sees nothing";
    EXPECT_LE(worst, 0.10f) << "a piece covered " << worst * 100.0f << " % of the screen at " << worstAt << " s";
}

}  // namespace
