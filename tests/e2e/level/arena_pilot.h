// A test pilot for whole levels on the real scene: in the run it drags the finger so the
// runner takes blue gates and keeps clear of red gates, obstacles and lethal blocks (read
// from the positions of the active volumes ahead); in the arena it walks with the joystick
// at the nearest enemy with the finger down, so the saws cut. It reads only positions, as a
// player reads the screen, and feeds input through the harness's finger.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/physics/collider.h"
#include "game/core/layers.h"
#include "game/enemies/enemy_controller.h"
#include "game/enemies/enemy_manager.h"
#include "level_harness.h"

namespace level {

class Pilot {
public:
    explicit Pilot(Level& level) : level_(level) {}

    // One frame of input for the state the level is in, then one step of dt seconds.
    void Frame(float dt = kDt) {
        game::PlayerMovementController* runner = level_.world.FindObjectOfType<game::PlayerMovementController>();
        if (!runner) {
            level_.world.Step(dt);
            return;
        }
        if (runner->fighting)
            FightFrame(*runner);
        else
            RunFrame(*runner);
        level_.world.Step(dt);
    }

    // When false the pilot stands still in the arena with the finger up (to lose the fight).
    bool fight = true;

private:
    struct Box {
        float minX, maxX, minZ, maxZ;
    };

    static bool WorldBox(const bz::BoxCollider& c, Box& out) {
        const bz::Transform* t = c.transform();
        const bz::Vec3 s = t->lossyScale();
        const bz::Vec3 centre = t->TransformPoint(c.center);
        float hx = std::fabs(c.size.x * s.x) * 0.5f, hz = std::fabs(c.size.z * s.z) * 0.5f;
        // Turning pieces (spinners) sweep a disc: take the larger half-extent both ways.
        const float r = std::max(hx, hz);
        if (c.gameObject()->layer() == game::Layers::obstacle) hx = hz = r;
        out = {centre.x - hx, centre.x + hx, centre.z - hz, centre.z + hz};
        return true;
    }

    float BestX(const bz::Vec3& p) const {
        float best = p.x, bestScore = -std::numeric_limits<float>::infinity();
        for (float x = -2.2f; x <= 2.21f; x += 0.1f) {
            float score = -std::fabs(x - p.x) * 2.0f;
            for (bz::BoxCollider* c : level_.world.FindObjectsOfType<bz::BoxCollider>()) {
                if (!c->enabled() || !c->gameObject()->activeInHierarchy()) continue;
                const int layer = c->gameObject()->layer();
                Box b;
                WorldBox(*c, b);
                const float ahead = b.minZ - p.z;
                if (b.maxZ < p.z - 0.4f) continue;
                if (layer == game::Layers::lethalObstacles || layer == game::Layers::obstacle) {
                    if (ahead > 14.0f) continue;
                    const float margin = 0.55f;
                    if (x + margin > b.minX && x - margin < b.maxX)
                        score -= layer == game::Layers::lethalObstacles ? 10000.0f : 600.0f;
                } else if (layer == game::Layers::bluePortal || layer == game::Layers::redPortal) {
                    if (ahead > 22.0f) continue;
                    const bool inside = x > b.minX + 0.3f && x < b.maxX - 0.3f;
                    if (inside) score += (layer == game::Layers::bluePortal ? 300.0f : -250.0f) / (1.0f + std::max(0.0f, ahead) / 8.0f);
                }
            }
            if (score > bestScore) {
                bestScore = score;
                best = x;
            }
        }
        return best;
    }

    void RunFrame(game::PlayerMovementController& runner) {
        bz::testing::Finger& f = *level_.finger;
        const float width = static_cast<float>(bz::Screen::width());
        if (level_.state() != game::GameState::Started) {
            f.down = false;
            return;
        }
        if (!f.down || f.position.x < 60.0f || f.position.x > width - 60.0f) {
            // Put the finger down near the middle: that frame only remembers the point.
            if (f.down) {
                f.down = false;
            } else {
                f.position = {width * 0.5f, 300.0f};
                f.down = true;
            }
            return;
        }
        const bz::Vec3 p = runner.transform()->position();
        const float dx = std::clamp(BestX(p) - p.x, -0.12f, 0.12f);
        // x moves by dt x (pixels / width x gain) in a frame.
        f.position.x += dx / kDt / runner.sidewaysMovementSpeed * width;
    }

    void FightFrame(game::PlayerMovementController& runner) {
        bz::testing::Finger& f = *level_.finger;
        if (!fight || level_.state() != game::GameState::Started) {
            f.down = false;
            return;
        }
        const bz::Vec2 centre{static_cast<float>(bz::Screen::width()) * 0.5f, static_cast<float>(bz::Screen::height()) * 0.3f};
        if (!fightStarted_) {
            // The finger lifts once after the finish line, then goes down for the joystick.
            fightStarted_ = true;
            f.down = false;
            return;
        }
        if (!f.down) {
            f.position = centre;
            f.down = true;
            return;
        }
        // Circle the arena's centre: the enemies trail behind and the saws, standing out
        // at the sides, sweep the ones that come alongside.
        const bz::Vec3 p = runner.transform()->position();
        bz::Vec3 centreOfArena = p;
        if (auto* enemies = level_.world.FindObjectOfType<game::EnemyManager>()) centreOfArena = enemies->GetFinishCenter();
        bz::Vec3 r{p.x - centreOfArena.x, 0.0f, p.z - centreOfArena.z};
        const float dist = r.Length();
        r = dist > 1e-3f ? r / dist : bz::Vec3{0.0f, 0.0f, -1.0f};
        const bz::Vec3 tangent{-r.z, 0.0f, r.x};
        // The circle breathes and turns back now and then, so the saws sweep across the
        // enemies trailing behind instead of leading them round for ever.
        const float t = static_cast<float>(frames_++) * kDt;
        const float radius = circleRadius + 3.0f * std::sin(t * 0.7f);
        const float turn = std::fmod(t, 12.0f) < 6.0f ? 1.0f : -1.0f;
        bz::Vec3 d = tangent * turn + r * std::clamp((radius - dist) * 0.5f, -1.0f, 1.0f);
        d = d.Normalized();
        const float range = 70.0f;
        f.position = {centre.x + d.x * range, centre.y + d.z * range * yUp};
    }

    Level& level_;
    bool fightStarted_ = false;
    int frames_ = 0;

public:
    float yUp = 1.0f;  // +1 when screen y grows upwards
    float circleRadius = 6.5f;  // units about the arena's centre
};

}  // namespace level
