/*
 * Places gate templates at a section's marker, under PortalEntitiesHolder when there is one.
 * SpawnPortal is the way in: it seeds the generator, places a pair or a single gate, and passes
 * the same marker on to ObstacleManager. For a pair, ShuffleOffsets has to run first, because
 * SpawnDuoPortals reads the offsets it leaves in the fields.
 */
#include "game/road/portal_manager.h"

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/services/clock.h"
#include "engine/services/random.h"
#include "game/road/obstacle_manager.h"

namespace game {

void PortalManager::Reflect(bz::TypeBuilder<PortalManager>& t) {
    t.Base<bz::Component>()
        .Field("bluePortal", &PortalManager::bluePortal)
        .Field("redPortal", &PortalManager::redPortal)
        .Field("PortalEntitiesHolder", &PortalManager::PortalEntitiesHolder)
        .Field("leftOffset", &PortalManager::leftOffset, bz::Unit("units"))
        .Field("rightOffset", &PortalManager::rightOffset, bz::Unit("units"));
}

void PortalManager::Init() {
    persistOnSceneLoad = false;
    MonoSingleton<PortalManager>::Init();
}

void PortalManager::SpawnPortal(const bz::Vec3& pos, bool duoPortals, bool onlyPositive) {
    // Comes before the draws for sides, colour and sliceable, so they all follow from this seed.
    bz::Random::InitState(bz::Clock::NowSeed());
    if (duoPortals) {
        ShuffleOffsets();
        SpawnDuoPortals(pos);
    } else {
        SpawnSinglePortal(pos, onlyPositive);
    }
    ObstacleManager::instance()->SpawnSlicable(pos);
}

void PortalManager::ShuffleOffsets() {
    // With the default offsets and a marker at x = 0, a draw of 1 puts blue at 2.5 and red at
    // -2.5; a draw of 0 swaps them.
    if (bz::Random::Range(0, 2) == 1) {
        firstOffset = rightOffset;
        secondOffset = leftOffset;
    } else {
        firstOffset = leftOffset;
        secondOffset = rightOffset;
    }
}

bz::GameObject* PortalManager::Place(const bz::Template& gate, const bz::Vec3& pos) {
    bz::GameObject* copy = world()->Instantiate(gate, pos, bz::Quat::Identity());
    if (bz::GameObject* holder = PortalEntitiesHolder.get()) copy->transform()->SetParent(holder->transform(), true);
    return copy;
}

// A missing template leaves its side empty and does not stop the other gate.
void PortalManager::SpawnDuoPortals(const bz::Vec3& pos) {
    if (bluePortal) Place(*bluePortal, {pos.x + firstOffset, pos.y, pos.z});
    if (redPortal) Place(*redPortal, {pos.x + secondOffset, pos.y, pos.z});
}

void PortalManager::SpawnSinglePortal(const bz::Vec3& pos, bool onlyPositive) {
    const bz::Template* gate = bluePortal.get();
    // A positive section skips the draw altogether; otherwise a draw of 0.5 or more takes the red
    // gate.
    if (!onlyPositive && !(bz::Random::value() < 0.5f)) gate = redPortal.get();
    if (!gate) return;
    bz::GameObject* holder = PortalEntitiesHolder.get();
    bz::GameObject* copy = world()->Instantiate(*gate, holder ? holder->transform() : nullptr);
    copy->transform()->SetPositionAndRotation(pos, bz::Quat::Identity());
}

}  // namespace game
