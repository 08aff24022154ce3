// Fills a portal section with gates: a blue and red pair side by side (sides drawn at
// random), or one gate at the marker, blue on sections that allow only positive gates and
// otherwise either colour; then asks for a possible sliceable near them. Reseeds the
// random generator from the clock for every section it fills.
#pragma once

#include <memory>

#include "engine/core/reflect_fwd.h"
#include "engine/core/template.h"
#include "game/core/mono_singleton.h"

namespace game {

class PortalManager : public MonoSingleton<PortalManager> {
public:
    std::shared_ptr<bz::Template> bluePortal;
    std::shared_ptr<bz::Template> redPortal;
    bz::Ref<bz::GameObject> PortalEntitiesHolder;
    float leftOffset = -2.5f;   // x of the pair's left gate from the marker
    float rightOffset = 2.5f;   // x of the pair's right gate from the marker
    float firstOffset = 0.0f;   // x offset of the blue gate of the pair being placed
    float secondOffset = 0.0f;  // x offset of the red gate
    int gatesPassed = 0;        // runner entries into gates this level, for the run summary

    void SpawnPortal(const bz::Vec3& pos, bool duoPortals, bool onlyPositive);

    void Init() override;

    static void Reflect(bz::TypeBuilder<PortalManager>& t);

private:
    void ShuffleOffsets();
    void SpawnDuoPortals(const bz::Vec3& pos);
    void SpawnSinglePortal(const bz::Vec3& pos, bool onlyPositive);
    bz::GameObject* Place(const bz::Template& gate, const bz::Vec3& pos);
};

}  // namespace game
