#include "game/presentation/game_audio.h"
#include "engine/core/reflect.h"
#include "game/road/obstacle_controller.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/fx/camera_shake.h"
#include "engine/math/mathf.h"
#include "engine/physics/collider.h"
#include "game/core/game_manager.h"
#include "game/core/layers.h"
#include "game/player/player_manager.h"
#include "game/player/player_movement_controller.h"
#include "game/presentation/camera_controller.h"
#include "game/road/obstacle_manager.h"
#include "game/road/portal_controller.h"
#include "game/ui/menu_manager.h"

namespace game {

void ObstacleController::Reflect(bz::TypeBuilder<ObstacleController>& t) {
    t.Base<bz::Component>()
        .Field("groundSpinner", &ObstacleController::groundSpinner)
        .Field("spikes", &ObstacleController::spikes)
        .Field("moveSpeed", &ObstacleController::moveSpeed, bz::Unit("sweeps/s"))
        .Field("rotateSpeed", &ObstacleController::rotateSpeed, bz::Unit("turns/s"))
        .Field("magn", &ObstacleController::magn, bz::Unit("×"))
        .Field("rough", &ObstacleController::rough, bz::Unit("shakes/s"))
        .Field("fadeIn", &ObstacleController::fadeIn, bz::Unit("s"))
        .Field("fadeOut", &ObstacleController::fadeOut, bz::Unit("s"))
        .Field("restDistance", &ObstacleController::restDistance, bz::Range(0, 1000, "units"))
        .Method("ShakeCamera", &ObstacleController::ShakeCamera);
}

void ObstacleController::ShakeCamera() {
    if (bz::CameraShake* shake = bz::CameraShake::main()) shake->ShakeOnce(magn, rough, fadeIn, fadeOut);
}

void ObstacleController::Start() {
    const Motion m = motion();
    if (m.turns) StartRoutine(Rotate());
    if (m.sweeps) StartRoutine(Move());
}

void ObstacleController::Update() {
    if (restDistance <= 0.0f) return;
    const float runnerZ = PlayerMovementController::instance()->transform()->position().z;
    if (transform()->position().z + restDistance < runnerZ) gameObject()->SetActive(false);
}

bz::Routine ObstacleController::Rotate() {
    co_await bz::NextFrame{};
    const bz::Vec3 e0 = transform()->eulerAngles();
    const float a0 = groundSpinner ? e0.z : e0.y;
    float t = 0.0f;
    while (t < 1.0f) {
        t += bz::Time::deltaTime * rotateSpeed;
        const float angle = std::fmod(a0 + 360.0f * bz::Clamp01(t), 360.0f);
        const bz::Vec3 e = transform()->eulerAngles();
        transform()->SetEulerAngles(groundSpinner ? bz::Vec3{e.x, e.y, angle} : bz::Vec3{e.x, angle, e.z});
        co_await bz::NextFrame{};
    }
    StartRoutine(Rotate());
}

bz::Routine ObstacleController::Move() {
    co_await bz::NextFrame{};
    const bz::Vec3 start = transform()->position();
    const bz::Vec3 target{-start.x, start.y, start.z};
    float t = 0.0f;
    while (t < 1.0f) {
        t += bz::Time::deltaTime * moveSpeed;
        transform()->SetPosition(bz::Slerp(start, target, t));
        co_await bz::NextFrame{};
    }
    transform()->SetPosition(target);
    StartRoutine(Move());
}

void ObstacleController::OnTriggerEnter(bz::Collider& other) {
    if (other.gameObject()->layer() != Layers::player) return;
    // After the level has ended a spinner may still sweep into the runner: nothing happens.
    if (GameManager::instance()->gameState() != GameState::Started) return;
    ++ObstacleManager::instance()->obstaclesHit;
    GameAudio::Play(SoundType::ObstacleHit, other.transform()->position());
    MenuManager::instance()->ShowPop(PortalController::ValueText(SignType::Divide, 2.0f) + " Size", false);
    PlayerManager::instance()->ResizeChainsaws(2.0f, SignType::Divide, LossCause::Obstacle);
    CameraController::instance()->FOVSpring(false);
    gameObject()->SetActive(false);
}

}  // namespace game
