// Keeps sceneWidth world units visible across the screen whatever its shape, through the
// camera's orthographic size.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflect_fwd.h"
#include "engine/render/camera.h"

namespace game {

class AdaptiveCameraController : public bz::Component {
public:
    float sceneWidth = 10.0f;  // world units

    // Orthographic size = sceneWidth / width × 0.5 × height, from the current screen.
    void ScaleCamera();

    static void Reflect(bz::TypeBuilder<AdaptiveCameraController>& t);

protected:
    void Awake() override;

private:
    bz::Ref<bz::Camera> _camera;
};

}  // namespace game
