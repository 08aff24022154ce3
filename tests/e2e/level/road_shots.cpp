// Writes pictures of the road for a designer's eye: a gate pair ahead, a passed gate
// sinking, a ground spinner, a cut crate in pieces, the trampoline jump and the finish arena
// ahead. Plays seeded roads with long saws (nothing cuts them down) and steers at the
// scenery. Run under Xvfb: road_shots <out-dir> [width height].
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "game/road/environment_rf_controller.h"
#include "game/road/obstacle_controller.h"
#include "game/road/portal_controller.h"
#include "game/road/runner_level_gen.h"
#include "level_harness.h"
#include "shots.h"

// Plays up to 40 seeded levels until each wanted picture has been tried, one screenshot per name
// over the whole run. Each frame reads the world, drags the held finger towards scenery, tests the
// pictures' moments against positions and remembered frame numbers, and only then steps, so a
// picture shows the same state that was tested. Too few arguments return 2, a failed load 3, a
// failed start 4 and a failed write 1; a moment that never came is only reported.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: road_shots <out-dir> [width height]\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    // The size counts only when both numbers are given: a width alone is ignored and 540 by 960
    // stays.
    const int w = argc > 3 ? std::stoi(argv[2]) : 540;
    const int h = argc > 3 ? std::stoi(argv[3]) : 960;
    std::map<std::string, bool> taken;
    int failures = 0;
    const char* wanted[] = {"gate_pair.png", "gate_sinking.png", "ground_spinner.png", "crate_cut.png",
                            "trampoline_jump.png", "finish_ahead.png"};
    for (uint32_t seed = 1; seed <= 40 && taken.size() < std::size(wanted); ++seed) {
        level::Level lv(w, h, seed);
        if (std::string e = lv.Load(); !e.empty()) {
            std::fprintf(stderr, "%s\n", e.c_str());
            return 3;
        }
        lv.Step();
        lv.playerManager()->scaleLevel = 8.0f;
        lv.playerManager()->ResizeChainsaws(0.0f, game::SignType::Add);
        if (!lv.StartLevel()) return 4;
        auto* road = lv.world.FindObjectOfType<game::RunnerLevelGen>();
        auto* runner = lv.world.FindObjectOfType<game::PlayerMovementController>();
        const float finishZ = road->SpawnDistance * static_cast<float>(road->MaximumGroundSpawns + 1);
        auto shot = [&](const char* name) {
            // The lookup adds the name, which is what taken.size() counts. It turns true even
            // after a failed write, so that failure is counted once and not tried again.
            if (taken[name]) return;
            if (!level::WriteShot(lv.world, out / name, w, h)) ++failures;
            taken[name] = true;
            std::printf("%s (seed %u, z %.1f)\n", name, seed, lv.playerPosition().z);
        };
        std::map<game::EnvironmentRFController*, bool> wasCut;
        int cutFrame = -1, sinkFrame = -1;
        lv.finger->down = true;
        lv.Step();
        for (int frame = 0; frame < 60 * 50 && lv.state() == game::GameState::Started; ++frame) {
            const bz::Vec3 p = lv.playerPosition();
            // Raised back to 8 before every step if the road has lowered it; growth beyond 8 is
            // kept.
            lv.playerManager()->scaleLevel = std::max(lv.playerManager()->scaleLevel, 8.0f);
            // Steer at the nearest sliceable ahead, else back to the middle.
            float aim = 0.0f;
            float nearest = 1e9f;
            for (auto* env : lv.world.FindObjectsOfType<game::EnvironmentRFController>()) {
                const bz::Vec3 q = env->transform()->position();
                if (!env->isCut && q.z > p.z && q.z - p.z < nearest) {
                    nearest = q.z - p.z;
                    aim = q.x;
                }
                // A later cut restarts the wait: cuts seen at frames 100 and 105 put the picture
                // at 115, not 110. sinkFrame instead keeps the seed's first sinking gate.
                if (env->isCut && !wasCut[env]) cutFrame = frame;
                wasCut[env] = env->isCut;
            }
            // The target is aim less 0.6, held within 2.3 of the middle: from x 1, aim 2 gives dx
            // 0.4, while aim -2.5 asks for -3.1, is held at -2.3 and gives dx -3.3.
            const float dx = std::clamp(aim - 0.6f - p.x, -2.3f - p.x, 2.3f - p.x);
            // Pixels scale with the window's width: at 540, a dx of 0.1 moves the finger about
            // 12.5 pixels, while 0.4 would need about 50 and is cut to 20.
            lv.finger->position.x += std::clamp(dx * 60.0f / 260.0f * static_cast<float>(w), -20.0f, 20.0f);
            int pairAhead = 0;
            for (auto* g : lv.world.FindObjectsOfType<game::PortalController>()) {
                const float dz = g->transform()->position().z - p.z;
                if (dz > 11.0f && dz < 14.0f) ++pairAhead;
                if (g->didFade && sinkFrame < 0 && g->gameObject()->activeInHierarchy()) sinkFrame = frame;
            }
            if (pairAhead == 2) shot("gate_pair.png");
            if (sinkFrame >= 0 && frame == sinkFrame + 8) shot("gate_sinking.png");
            for (auto* o : lv.world.FindObjectsOfType<game::ObstacleController>()) {
                const float dz = o->transform()->position().z - p.z;
                if (o->groundSpinner && dz > 6.0f && dz < 9.0f) shot("ground_spinner.png");
            }
            if (cutFrame >= 0 && frame == cutFrame + 10) shot("crate_cut.png");
            if (runner->isJumping() && p.y > 2.5f) shot("trampoline_jump.png");
            if (p.z > finishZ - 28.0f) shot("finish_ahead.png");
            lv.Step();
        }
    }
    for (const char* name : wanted)
        if (!taken[name]) std::fprintf(stderr, "no moment for %s\n", name);
    return failures ? 1 : 0;
}
