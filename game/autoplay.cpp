#include "game/autoplay.h"

#include <cmath>
#include <optional>
#include <string_view>

#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/math/mathf.h"
#include "engine/ui/button.h"
#include "game/core/game_manager.h"

namespace game {

namespace {

constexpr float kPressDelay = 1.0f;   // seconds a control is shown before it is pressed
constexpr float kWeavePeriod = 4.0f;  // seconds of one left-right-left sweep
constexpr float kWeaveWidth = 0.3f;   // of the screen width, either side of the centre

// The active, interactable button of this name, or null.
bz::Button* FindButton(bz::World& world, std::string_view name) {
    for (bz::Button* b : world.FindObjectsOfType<bz::Button>())
        if (b->interactable && b->gameObject()->name() == name) return b;
    return nullptr;
}

class AutoplayInput final : public bz::InputSource {
public:
    explicit AutoplayInput(bz::World& world) : world_(world) {}

    void Apply(double time) override {
        // A tap lifts the finger the frame after it went down, where it went down.
        if (tapping_) {
            tapping_ = false;
            const bz::Vec3 at = bz::Input::mousePosition();
            bz::Input::SetPointer({at.x, at.y}, false);
            return;
        }
        const GameManager* gm = world_.FindObjectOfType<GameManager>();
        if (!gm) return;
        if (gm->id() != scene_) {
            scene_ = gm->id();
            shownSince_ = -1.0;
            pressedName_ = {};
        }
        const float width = static_cast<float>(bz::Screen::width);
        const float height = static_cast<float>(bz::Screen::height);
        switch (gm->gameState()) {
            case GameState::NotStarted:
                PressWhenShown(time, "PlayButton");
                break;
            case GameState::Started: {
                const float phase = static_cast<float>(time) * 2.0f * bz::kPi / kWeavePeriod;
                const float x = width * (0.5f + kWeaveWidth * std::sin(phase));
                bz::Input::SetPointer({x, height * 0.35f}, true);
                return;
            }
            case GameState::GameOver:
                PressWhenShown(time, "ReplayButton");
                break;
            case GameState::GameFinished:
                PressWhenShown(time, "NextLevelButton");
                break;
        }
        if (!tapping_ && bz::Input::GetMouseButton(0))
            bz::Input::SetPointer(bz::Vec2{bz::Input::mousePosition().x, height * 0.35f}, false);
    }

private:
    void PressWhenShown(double time, std::string_view name) {
        bz::Button* button = FindButton(world_, name);
        if (!button) {
            shownSince_ = -1.0;
            return;
        }
        if (pressedName_ == name) return;
        if (shownSince_ < 0.0) shownSince_ = time;
        if (time - shownSince_ < kPressDelay) return;
        // A finger's tap on the control's centre, so that the press goes through the input
        // like any other (and a recording of the run holds it).
        std::optional<bz::Vec2> centre = bz::Input::LocateControl(name);
        if (!centre) return;
        pressedName_ = name;
        shownSince_ = -1.0;
        bz::Input::SetPointer(*centre, true);
        tapping_ = true;
    }

    bz::World& world_;
    bz::ObjectId scene_;
    double shownSince_ = -1.0;
    std::string_view pressedName_;
    bool tapping_ = false;
};

}  // namespace

void EnableAutoplay(bz::World& world) {
    bz::InputSystem::Of(world).AddSource<AutoplayInput>(world);
}

}  // namespace game
