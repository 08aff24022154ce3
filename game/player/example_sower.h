// Lays the teeth of a saw chain: whenever the spline changes it removes every tooth and
// places fresh copies of its tooth template along the whole spline at a fixed spacing,
// telling each tooth the distance at which it was placed.
#pragma once

#include <memory>

#include "engine/core/reflect.h"
#include "engine/core/template.h"
#include "engine/spline/spline.h"

namespace game {

class ExampleSower : public bz::Component {
public:
    std::shared_ptr<bz::Template> prefab;  // one tooth
    float scale = 1.0f;         // base uniform scale of a tooth
    float scaleRange = 0.0f;    // a random [0, scaleRange] is added to each tooth's scale
    float spacing = 1.0f;       // distance along the spline between teeth
    float spacingRange = 0.0f;  // a random [0, spacingRange] is added to each step
    float offset = 0.0f;        // sideways distance from the spline
    float offsetRange = 0.0f;   // a random amount up to this, away from zero, added to offset
    bool isRandomYaw = false;
    int randomSeed = 0;         // the shared generator is reseeded with it at every placement

    // Lays the teeth afresh.
    void Sow();
    // Removes every tooth; a later change of the spline lays them again.
    void DestroySpikes();

    bz::GameObject* generated() const { return generated_.get(); }
    bool toUpdate() const { return toUpdate_; }

    static void Reflect(bz::TypeBuilder<ExampleSower>& t);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    bz::Ref<bz::GameObject> generated_;
    bz::Ref<bz::Spline> spline;
    bool toUpdate_ = true;
    bz::Subscription curveSub_;
    bz::Subscription nodeListSub_;
};

}  // namespace game
