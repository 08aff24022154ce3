/*
 * Fills one stretch of road. On waking it offsets the upper road, if the section has one. The
 * separate SetIsPortalSection call asks the portal or the obstacle manager for something at the
 * marker's position, then thins out the lethal obstacles, whichever manager was asked.
 */
#include "game/road/section_controller.h"

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/services/random.h"
#include "game/road/obstacle_manager.h"
#include "game/road/portal_manager.h"

namespace game {

void SectionController::Reflect(bz::TypeBuilder<SectionController>& t) {
    t.Base<bz::Component>()
        .Field("InteractableEntity", &SectionController::InteractableEntity)
        .Field("extraRoadTr", &SectionController::extraRoadTr)
        .Field("DuoPortals", &SectionController::DuoPortals)
        .Field("WideArea", &SectionController::WideArea)
        .Field("UpperSlicableRoad", &SectionController::UpperSlicableRoad)
        .Field("onlyPositive", &SectionController::onlyPositive)
        .Field("lethalObstacles", &SectionController::lethalObstacles);
}

void SectionController::Awake() {
    if (UpperSlicableRoad) SetUpperRoad();
}

void SectionController::SetUpperRoad() {
    const bool left = bz::Random::value() < 0.5f;
    // The shift is added to the road's current local x, so running this twice would move the road
    // twice.
    if (bz::Transform* road = extraRoadTr.get())
        road->SetLocalPosition(road->localPosition() + bz::Vec3{left ? -2.5f : 2.5f, 0.0f, 0.0f});
}

void SectionController::SetIsPortalSection(bool newState) {
    isPortalSection = newState;
    portalManager = PortalManager::instance();
    obstacleManager = ObstacleManager::instance();
    const bz::GameObject* marker = InteractableEntity.get();
    // Without a marker the section's own position is used.
    const bz::Vec3 pos = marker ? marker->transform()->position() : transform()->position();
    // onlyPositive brings gates even when newState is false; isPortalSection still stays false
    // then.
    if (isPortalSection || onlyPositive)
        portalManager->SpawnPortal(pos, DuoPortals, onlyPositive);
    else
        obstacleManager->SpawnObstacle(pos, WideArea, UpperSlicableRoad);
    SetLethalObstacles();
}

void SectionController::SetLethalObstacles() {
    if (lethalObstacles.empty()) return;
    // Drawn once before the loop, so every entry is compared with the same index.
    const int chosen = bz::Random::Range(0, static_cast<int>(lethalObstacles.size()));
    for (size_t i = 0; i < lethalObstacles.size(); ++i)
        if (bz::GameObject* o = lethalObstacles[i].get()) o->SetActive(static_cast<int>(i) == chosen);
}

}  // namespace game
