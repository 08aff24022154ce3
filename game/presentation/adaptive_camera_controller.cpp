/*
 * Sizes an orthographic camera so that a fixed world width fills the screen, on Awake and at each
 * later call of ScaleCamera.
 */
#include "game/presentation/adaptive_camera_controller.h"

#include "engine/core/reflect.h"
#include "engine/core/time.h"

namespace game {

void AdaptiveCameraController::Reflect(bz::TypeBuilder<AdaptiveCameraController>& t) {
    t.Base<bz::Component>()
        .Field("sceneWidth", &AdaptiveCameraController::sceneWidth, bz::Unit("units"))
        .Method("ScaleCamera", &AdaptiveCameraController::ScaleCamera);
}

void AdaptiveCameraController::Awake() {
    _camera = GetComponent<bz::Camera>();
    ScaleCamera();
}

void AdaptiveCameraController::ScaleCamera() {
    bz::Camera* cam = _camera.get();
    if (!cam || bz::Screen::width() <= 0) return;
    const float w = static_cast<float>(bz::Screen::width());
    const float h = static_cast<float>(bz::Screen::height());
    // The size is half the visible height: a sceneWidth of 10 on a 1080 × 1920 screen gives 8.89.
    cam->orthographicSize = sceneWidth / w * 0.5f * h;
}

}  // namespace game
