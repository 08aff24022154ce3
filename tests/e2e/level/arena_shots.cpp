// Pictures of a whole seeded level's end at phone size: the enemies revealed as the runner
// comes in, the fight, a cut enemy in pieces, the chest dropping and the win panel. Run
// under Xvfb: arena_shots <out-dir> [seed] [width height].
#include <cstdio>
#include <string>

#include "arena_pilot.h"
#include "engine/services/clock.h"
#include "game/enemies/finish_controller.h"
#include "shots.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: arena_shots <out-dir> [seed] [width height]\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    const int w = argc > 4 ? std::stoi(argv[3]) : 540, h = argc > 4 ? std::stoi(argv[4]) : 960;
    level::Level lv(w, h);
    bz::Clock::UseSequence(argc > 2 ? static_cast<uint32_t>(std::stoul(argv[2])) : 1u);
    if (std::string e = lv.Load(); !e.empty()) {
        std::fprintf(stderr, "%s\n", e.c_str());
        return 3;
    }
    int failures = 0;
    auto shot = [&](const char* name) {
        if (!level::WriteShot(lv.world, out / name, w, h)) ++failures;
        std::printf("%s at %.2f s, state %d, kills %d, fighting %d\n", name, bz::Time::time, static_cast<int>(lv.state()),
                    lv.world.FindObjectOfType<game::EnemyManager>()->enemiesKilledCount(),
                    lv.world.FindObjectOfType<game::PlayerMovementController>()->fighting ? 1 : 0);
        std::fflush(stdout);
    };
    lv.StartLevel();
    level::Pilot pilot(lv);
    auto* runner = lv.world.FindObjectOfType<game::PlayerMovementController>();
    auto* enemies = lv.world.FindObjectOfType<game::EnemyManager>();
    auto until = [&](auto done, double seconds) {
        for (int i = 0, n = static_cast<int>(seconds / level::kDt); i < n && !done(); ++i) pilot.Frame();
    };
    // The arena woken: half a second after the activation trigger.
    until([&] { return runner->transform()->position().z > (game::FinishController::laid()
                                                                   ? game::FinishController::laid()->transform()->position().z - 7.0f
                                                                   : 1e9f); },
          80.0);
    until([] { return false; }, 0.5);
    shot("arena_revealed.png");
    until([&] { return runner->fighting; }, 10.0);
    until([] { return false; }, 1.2);
    shot("arena_fight.png");
    // A cut: the frame after a kill, then a moment later as the pieces fly.
    const int kills = enemies->enemiesKilledCount();
    until([&] { return enemies->enemiesKilledCount() > kills; }, 10.0);
    pilot.Frame();
    shot("arena_cut.png");
    until([] { return false; }, 0.25);
    shot("arena_cut_pieces.png");
    until([&] { return !game::FinishController::laid() || game::FinishController::laid()->isDropping(); }, 40.0);
    if (!game::FinishController::laid()) return 4;
    const game::FinishController* finish = game::FinishController::laid();
    until([] { return false; }, 0.5 + 0.6 * 0.5);
    shot("chest_drop.png");
    // Landed: the smoke and the shake, before the pause that ends in the win.
    until([&] { return finish->chest->transform()->position() == finish->chestGoalPosition->position(); }, 5.0);
    until([] { return false; }, 0.1);
    shot("chest_landed.png");
    until([&] { return !finish->isDropping(); }, 5.0);
    until([] { return false; }, 0.4);
    shot("win_effects.png");
    until([] { return false; }, 1.5);
    shot("win_panel.png");
    return failures == 0 ? 0 : 1;
}
