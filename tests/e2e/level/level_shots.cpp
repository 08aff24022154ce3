// Writes pictures of the level at phone size: the menu, the shop, the countdown, the run with both
// saws, a drag to the side, the loss. Run under Xvfb: level_shots <out-dir> [width height].
#include <cstdio>
#include <string>

#include "level_harness.h"
#include "shots.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: level_shots <out-dir> [width height]\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    const int w = argc > 3 ? std::stoi(argv[2]) : 540;
    const int h = argc > 3 ? std::stoi(argv[3]) : 960;
    level::Level lv(w, h);
    if (std::string e = lv.Load(); !e.empty()) {
        std::fprintf(stderr, "%s\n", e.c_str());
        return 3;
    }
    int failures = 0;
    auto shot = [&](const char* name) {
        if (!level::WriteShot(lv.world, out / name, w, h)) ++failures;
    };
    lv.StepSeconds(1.0);
    shot("menu.png");
    // The shop, with coins for a few items, on two of its tabs.
    bz::Settings::SetInt("key_coins", 640);
    lv.playerManager()->ReloadCoins();
    lv.Press("ShopButton");
    lv.Press("Item1");
    lv.Step(2);
    shot("shop.png");
    lv.Press("RunnerTab");
    lv.Press("Item4");
    lv.Step(2);
    shot("shop_outfits.png");
    lv.Press("DoneButton");
    lv.Step(2);
    shot("menu_skinned.png");
    lv.Press("PlayButton");
    lv.StepSeconds(0.7);
    shot("countdown_3.png");
    lv.StepSeconds(0.7);
    shot("countdown_2.png");
    lv.StepSeconds(0.7);
    shot("countdown_1.png");
    lv.StepUntil([&] { return lv.state() == game::GameState::Started; }, 3.0);
    lv.Step(3);
    shot("go.png");
    lv.StepSeconds(2.0);
    shot("run.png");
    // A size gate's change: the saws grow in green with the growth burst, then a cut shrinks
    // them in red with sparks.
    lv.playerManager()->ResizeChainsaws(20.0f, game::SignType::Add);
    lv.StepSeconds(0.25);
    shot("grow.png");
    lv.StepSeconds(0.9);
    shot("grown.png");
    lv.playerManager()->ResizeChainsaws(-15.0f, game::SignType::Substract);
    lv.Step(4);
    shot("shrink.png");
    lv.StepSeconds(1.0);
    lv.finger->position = {270.0f, 300.0f};
    lv.finger->down = true;
    lv.Step();
    for (int i = 0; i < 12; ++i) {
        lv.finger->position.x -= 8.0f;
        lv.Step();
    }
    shot("drag.png");
    lv.finger->down = false;
    lv.StepUntil([&] { return lv.state() != game::GameState::Started; }, 30.0);
    lv.StepSeconds(0.4);
    shot("fall.png");
    lv.StepSeconds(1.5);
    shot("game_over.png");

    // A second level, switched by hand to the arena's set-up and then won, for the panels
    // that a straight road cannot reach yet.
    lv.Press("Canvas/GameOverPanel/Card/ReplayButton");
    lv.Step(2);
    lv.StartLevel();
    lv.StepSeconds(1.0);
    if (bz::GameObject* stick = lv.world.Find("Canvas/GamePlayPanel")) {
        if (bz::Transform* j = stick->transform()->Find("Joystick")) j->gameObject()->SetActive(true);
    }
    lv.world.FindObjectOfType<game::PlayerMovementController>()->RunnerPhase(false);
    lv.menu()->ToggleTutorial(game::TutorialType::Infinite, false);
    lv.menu()->UpdateEnemiesLeft(2, 6);
    lv.Step(2);
    shot("fight_hud.png");
    lv.gameManager()->GameFinished();
    lv.Step(2);
    shot("finished.png");
    return failures ? 1 : 0;
}
