// Lays the level's road ahead of Target, one ground plane per frame at most: the starting
// plane (the generator's first child), then MaximumGroundSpawns generated planes that
// alternate between the base plane (even k) and a drawn section (odd k), then the finish
// plane, which starts the arena's enemies. One lowered plane gets the level's trampoline.
// Also drives the level's progress bar, shrinks away cut scenery (RemoveEnvironmentRF) and
// releases planes far behind Target (releaseDistance).
#pragma once

#include <memory>
#include <vector>

#include "engine/core/reflect_fwd.h"
#include "engine/core/template.h"
#include "engine/ui/slider.h"
#include "game/core/mono_singleton.h"

namespace game {

class EnemyManager;

class RunnerLevelGen : public MonoSingleton<RunnerLevelGen> {
public:
    std::vector<std::shared_ptr<bz::Template>> GroundPrefabs;  // odd planes; entry 0 the lowered plane
    std::shared_ptr<bz::Template> FinishLinePrefab;
    std::shared_ptr<bz::Template> GroundBasePrefab;  // even planes
    std::shared_ptr<bz::Template> TrampolinePrefab;
    bz::Vec3 finishCenterOffset;  // from the finish plane to the arena's centre
    bz::Ref<bz::Transform> Target;
    float DistanceCheck = 10.0f;  // units Target must be past the last plane's centre
    float SpawnDistance = 10.0f;  // units between plane centres
    std::vector<bz::Ref<bz::GameObject>> GroundPlanes;  // every plane laid, starting plane first
    int MaximumGroundSpawns = 0;                         // 0: an endless road
    int overrideGroundIndex = -1;                        // >= 0: every odd plane uses this entry
    int planesSpawned = 0;                               // generated planes (the finish not counted)
    bz::Ref<bz::Transform> ProgressTarget;               // may be absent
    bz::Ref<bz::Slider> ProgressBar;
    bz::Ref<bz::GameObject> RoadEntitiesHolder;
    bz::Ref<EnemyManager> enemyManager;
    float fadeScaleSpeed = 1.0f;  // 1/seconds; 0 or less shrinks at once
    // Planes whose centre falls this far behind Target are destroyed with what is on them,
    // so the world (and its frame) stays the size of the road in view; 0: never.
    float releaseDistance = 0.0f;  // units
    bool levelFinished = false;
    bool canTrampoline = true;
    bool SectionType = false;  // true: base planes carry gates, drawn sections obstacles
    bool doneSpawning = false;
    size_t planesReleased = 0;  // GroundPlanes before this one are released

    int GetMaxPlanes() const { return MaximumGroundSpawns; }
    // How far ProgressTarget has come along the road to the finish, 0 to 1 (0 without one).
    float RoadProgress() const;
    void SpawnEnemies(const bz::Vec3& groundPos);
    // Shrinks env to nothing after 6 seconds and hides it.
    void RemoveEnvironmentRF(bz::Transform* env);

    void Init() override;

    static void Reflect(bz::TypeBuilder<RunnerLevelGen>& t);

protected:
    void Start() override;
    void Update() override;

private:
    float RawProgress() const;  // the progress bar's value, unclamped
    void ReleasePlanesBehind(float z);
    bz::Vec3 NextPlanePosition() const;
    void SpawnGround();
    void SpawnGround(bool final);
    void CheckGroundBehaviour(bz::GameObject* newPlane, const bz::Vec3& newPos);
    // The drawn section for odd plane k, or the base plane where the draw cannot be laid.
    const bz::Template* PickSection(int c) const;
    bz::Routine FadeAfterDeath(bz::Ref<bz::Transform> env);
};

}  // namespace game
