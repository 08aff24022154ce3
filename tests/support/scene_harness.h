// A phone-sized world stepped by hand at 1/60 s, with a finger the test moves and puts down
// on UI controls. The base of the level and demo harnesses; each opens its own settings
// (and analytics) before Begin, adds its systems after it, and loads the scenes it needs.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "app/modules.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/services/random.h"

namespace bz::testing {

inline constexpr float kSceneDt = 1.0f / 60.0f;

// The primary pointer as the test sets it; applied in the world's input step.
class Finger : public InputSource {
public:
    explicit Finger(Vec2 at) : position(at) {}
    Vec2 position;  // pixels, origin bottom-left
    bool down = false;
    void Apply(double) override { Input::SetPointer(position, down); }
};

class SceneHarness {
public:
    SceneHarness() { app::RegisterModuleTypes(); }

    // Clears input, sizes the screen, seeds Random and its streams and makes this world current with the
    // finger resting at `fingerAt`.
    void Begin(int width, int height, uint32_t seed, Vec2 fingerAt) {
        Screen::SetSize(width, height);
        Random::InitState(seed);
        Random::SeedStreams(seed);
        world.MakeCurrent();
        finger = InputSystem::Of(world).AddSource<Finger>(fingerAt);
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Step(kSceneDt);
    }
    void StepSeconds(double seconds) { Step(static_cast<int>(seconds / kSceneDt + 0.5)); }

    // Taps a UI control at its centre: down for one frame, up the next. False when the
    // control is not on screen.
    bool Press(std::string_view control) {
        std::optional<Vec2> at = Input::LocateControl(control);
        if (!at) return false;
        finger->position = *at;
        finger->down = true;
        Step();
        finger->down = false;
        Step();
        return true;
    }

    bool Active(std::string_view path) const {
        GameObject* go = world.Find(path);
        return go && go->activeInHierarchy();
    }

    World world;
    Finger* finger = nullptr;
};

}  // namespace bz::testing
