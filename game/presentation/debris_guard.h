// Keeps breakable scenery from coming between the camera and the runner: every breakable
// object on the road, and every piece a cut or a bomb makes of it, is watched, and one that comes within clearRadius of the line from the
// camera to the runner, or within nearRadius of the camera, is taken out of the picture (it
// would fill the screen for a moment and hide the road). It sits on the main camera.
#pragma once

#include <vector>

#include "engine/core/reflect.h"
#include "engine/render/bounds.h"
#include "engine/render/camera.h"
#include "game/core/mono_singleton.h"

namespace game {

class DebrisGuard : public MonoSingleton<DebrisGuard> {
public:
    float clearRadius = 1.2f;  // units around the camera-to-runner line kept clear
    float nearRadius = 4.0f;   // units around the camera kept clear
    bz::Ref<bz::Transform> runner;

    // Watches a piece until it goes (the guard of the current world; none: nothing).
    static void Track(bz::GameObject* piece);
    std::vector<bz::GameObject*> Tracked() const;
    int trackedCount() const { return static_cast<int>(pieces_.size()); }
    int removedCount() const { return removed_; }
    // The largest share of the screen (0 to 1) that a watched piece's box has covered in any
    // frame so far: the run summary's "debrisWorstShare".
    float worstShare() const { return worstShare_; }
    // The share of a width x height screen that the box covers as the camera sees it (1 when
    // the camera is in it or it reaches behind the camera close by).
    static float ScreenShare(const bz::Camera& camera, const bz::Bounds& box, int width, int height);

    void Init() override;
    static void Reflect(bz::TypeBuilder<DebrisGuard>& t);

protected:
    void Awake() override;
    void OnDestroy() override;
    void LateUpdate() override;

private:
    // The box around every drawn part of the piece; false when nothing of it is drawn.
    static bool DrawnBounds(bz::GameObject* piece, bz::Bounds& out);

    std::vector<bz::Ref<bz::GameObject>> pieces_;
    int removed_ = 0;
    float worstShare_ = 0.0f;
};

}  // namespace game
