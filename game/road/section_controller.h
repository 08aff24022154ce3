// One ground plane's content. When the road generator says whether it is a portal section,
// it asks for a gate or a pair at its marker, or for an obstacle, and leaves exactly one of
// its alternative lethal obstacles active. A section with an upper road shifts that road
// to the left or right at creation.
#pragma once

#include <vector>

#include "engine/core/reflect_fwd.h"
#include "engine/core/ref.h"

namespace game {

class PortalManager;
class ObstacleManager;

class SectionController : public bz::Component {
public:
    bz::Ref<bz::GameObject> InteractableEntity;  // where gates or the obstacle stand
    bz::Ref<bz::Transform> extraRoadTr;          // the upper road, on UpperSlicableRoad sections
    bool DuoPortals = false;                     // a blue and red pair instead of one gate
    bool WideArea = false;                       // the wide-only obstacle may be drawn
    bool UpperSlicableRoad = false;              // has the upper road; gets the last obstacle
    bool onlyPositive = false;                   // always gates; a single gate is blue
    std::vector<bz::Ref<bz::GameObject>> lethalObstacles;  // exactly one is left active
    bz::Ref<PortalManager> portalManager;
    bz::Ref<ObstacleManager> obstacleManager;
    bool isPortalSection = false;

    // Called once by the generator right after the plane is created; fills the section.
    void SetIsPortalSection(bool newState);

    static void Reflect(bz::TypeBuilder<SectionController>& t);

protected:
    void Awake() override;

private:
    void SetUpperRoad();
    void SetLethalObstacles();
};

}  // namespace game
