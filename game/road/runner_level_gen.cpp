/*
 * Extends the road from its newest plane as Target moves along z, and destroys planes left far
 * behind. GroundPlanes ties this together: NextPlanePosition measures from its last entry, both
 * SpawnGround overloads append to it, and ReleasePlanesBehind works through it from the front. The
 * overload without a parameter lays the counted planes, the one with a flag lays the finish, after
 * which doneSpawning ends the laying. Start has to find a starting plane, since without one there
 * is nothing to measure from and no road is laid.
 */
#include "game/road/runner_level_gen.h"

#include <cmath>

#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/services/clock.h"
#include "engine/services/random.h"
#include "game/core/layers.h"
#include "game/enemies/enemy_manager.h"
#include "game/road/section_controller.h"

namespace game {

void RunnerLevelGen::Reflect(bz::TypeBuilder<RunnerLevelGen>& t) {
    t.Base<bz::Component>()
        .Field("GroundPrefabs", &RunnerLevelGen::GroundPrefabs)
        .Field("FinishLinePrefab", &RunnerLevelGen::FinishLinePrefab)
        .Field("GroundBasePrefab", &RunnerLevelGen::GroundBasePrefab)
        .Field("TrampolinePrefab", &RunnerLevelGen::TrampolinePrefab)
        .Field("finishCenterOffset", &RunnerLevelGen::finishCenterOffset, bz::Unit("units"))
        .Field("Target", &RunnerLevelGen::Target)
        .Field("DistanceCheck", &RunnerLevelGen::DistanceCheck, bz::Unit("units"))
        .Field("SpawnDistance", &RunnerLevelGen::SpawnDistance, bz::Range(0.1, 1000, "units"))
        .Field("MaximumGroundSpawns", &RunnerLevelGen::MaximumGroundSpawns, bz::Range(0, 10000, "planes"))
        .Field("overrideGroundIndex", &RunnerLevelGen::overrideGroundIndex, bz::Range(-1, 10000, "entry"))
        .Field("ProgressTarget", &RunnerLevelGen::ProgressTarget)
        .Field("ProgressBar", &RunnerLevelGen::ProgressBar)
        .Field("RoadEntitiesHolder", &RunnerLevelGen::RoadEntitiesHolder)
        .Field("enemyManager", &RunnerLevelGen::enemyManager)
        .Field("fadeScaleSpeed", &RunnerLevelGen::fadeScaleSpeed, bz::Unit("1/s"))
        .Field("releaseDistance", &RunnerLevelGen::releaseDistance, bz::Range(0, 100000, "units"));
}

void RunnerLevelGen::Init() {
    persistOnSceneLoad = false;
    MonoSingleton<RunnerLevelGen>::Init();
}

void RunnerLevelGen::Start() {
    bz::Random::InitState(bz::Clock::NowSeed());
    GroundPlanes.clear();
    planesReleased = 0;
    if (transform()->childCount() > 0) GroundPlanes.push_back(transform()->GetChild(0)->gameObject());
    SectionType = bz::Random::value() < 0.5f;
}

void RunnerLevelGen::Update() {
    bz::Transform* target = Target.get();
    if (!doneSpawning && target && !GroundPlanes.empty() && GroundPlanes.back()) {
        // DistanceCheck may be negative to build ahead: with the last plane at z = 200 and a check
        // of -150, the next one is laid once Target is past z = 50.
        if (target->position().z > GroundPlanes.back()->transform()->position().z + DistanceCheck) {
            // With a maximum of 3, planes 0, 1 and 2 are laid, and the fourth time round brings
            // the finish.
            if (planesSpawned >= MaximumGroundSpawns && MaximumGroundSpawns != 0) {
                doneSpawning = true;
                SpawnGround(true);
            } else {
                SpawnGround();
            }
        }
    }
    if (ProgressTarget.get())
        if (bz::Slider* bar = ProgressBar.get()) bar->SetValue(RawProgress());
    if (target && releaseDistance > 0.0f) ReleasePlanesBehind(target->position().z - releaseDistance);
}

// The newest plane is never released: the next one is laid from it.
void RunnerLevelGen::ReleasePlanesBehind(float z) {
    while (planesReleased + 1 < GroundPlanes.size()) {
        bz::GameObject* plane = GroundPlanes[planesReleased].get();
        // Planes are laid at rising z, so the first one still in range ends the search. A plane
        // that is already gone is just counted.
        if (plane && plane->transform()->position().z >= z) return;
        if (plane) world()->Destroy(plane);
        // Released entries stay in the vector and this index moves past them, so each plane is
        // handled once.
        ++planesReleased;
    }
}

float RunnerLevelGen::RawProgress() const {
    const bz::Transform* progress = ProgressTarget.get();
    if (!progress) return 0.0f;
    // The half plane puts the full bar between the last generated plane and the finish. With 20
    // planes 10 units apart and the starting plane at z = 0, these stand at 200 and 210, and the
    // bar is full at 205.
    return progress->position().z / (SpawnDistance * (static_cast<float>(MaximumGroundSpawns) + 0.5f));
}

float RunnerLevelGen::RoadProgress() const {
    const float p = RawProgress();
    // An endless road (no planes counted) has no end to measure against.
    if (MaximumGroundSpawns == 0 || !std::isfinite(p)) return 0.0f;
    return p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);
}

// Needs a live last plane, which Update tests before it spawns. The height is set to 0 and not
// taken over, so a raised or lowered plane does not shift those after it.
bz::Vec3 RunnerLevelGen::NextPlanePosition() const {
    const bz::Vec3 last = GroundPlanes.back()->transform()->position();
    return {last.x, 0.0f, last.z + SpawnDistance};
}

static bool IsLowered(const bz::Template* t) {
    return t && t->root() && t->root()->layer() == Layers::groundLower;
}

const bz::Template* RunnerLevelGen::PickSection(int c) const {
    const int n = static_cast<int>(GroundPrefabs.size());
    auto at = [&](int i) -> const bz::Template* { return i >= 0 && i < n ? GroundPrefabs[i].get() : nullptr; };
    // The override counts only if it points at a filled entry; otherwise the drawn index is used.
    const bz::Template* pick = overrideGroundIndex >= 0 && at(overrideGroundIndex) ? at(overrideGroundIndex) : at(c);
    // A lowered plane needs the trampoline in front of it, which only the first lowered
    // plane that is not the last generated one gets: elsewhere the runner could only fall.
    const bool trampolineFollows = canTrampoline && planesSpawned != MaximumGroundSpawns - 1;
    // A lowered override gives way to the drawn section, and if that is lowered too, to the base
    // plane.
    if (IsLowered(pick) && !trampolineFollows) pick = IsLowered(at(c)) ? nullptr : at(c);
    return pick ? pick : GroundBasePrefab.get();
}

void RunnerLevelGen::SpawnGround() {
    const int k = planesSpawned;
    const bz::Vec3 pos = NextPlanePosition();
    const int count = static_cast<int>(GroundPrefabs.size());
    // Even planes make this draw as well, though they ignore the result; leaving it out would
    // change the draws that follow from the same seed.
    int c = bz::Random::Range(0, count);
    const bz::Template* prefab = GroundBasePrefab.get();
    bool portal = SectionType;
    if (k % 2 == 1) {
        // Once the trampoline is placed, entry 0 is left out of the draw. PickSection still checks
        // the index, so a list that is too short leads to the base plane.
        if (!canTrampoline) c = bz::Random::Range(1, count);
        prefab = PickSection(c);
        portal = !SectionType;
    }
    // Nothing is counted or appended here, so Update tries again on the next frame.
    if (!prefab) return;
    bz::GameObject* plane = world()->Instantiate(*prefab, pos, bz::Quat::Identity());
    if (SectionController* section = plane->GetComponent<SectionController>()) section->SetIsPortalSection(portal);
    // Must run before planesSpawned goes up, so that it judges the same plane number as
    // PickSection did. With 9 planes, a lowered plane 7 would otherwise be taken for the last one
    // and get no trampoline.
    CheckGroundBehaviour(plane, pos);
    GroundPlanes.push_back(plane);
    ++planesSpawned;
    if (bz::GameObject* holder = RoadEntitiesHolder.get()) plane->transform()->SetParent(holder->transform(), true);
}

void RunnerLevelGen::CheckGroundBehaviour(bz::GameObject* newPlane, const bz::Vec3& newPos) {
    if (planesSpawned == 0 || planesSpawned == MaximumGroundSpawns - 1) return;
    if (newPlane->layer() != Layers::groundLower || !canTrampoline || !TrampolinePrefab) return;
    // Stands 10 units before the lowered plane's centre: at z = 50 for a plane at z = 60. It is
    // not added to GroundPlanes, so ReleasePlanesBehind does not handle it.
    world()->Instantiate(*TrampolinePrefab, newPos + bz::Vec3{0.0f, 0.0f, -10.0f}, bz::Quat::Identity());
    canTrampoline = false;
}

void RunnerLevelGen::SpawnGround(bool final) {
    if (levelFinished) return;
    levelFinished = final;
    // Without a finish template the arena's enemies are not spawned either, as their place is
    // measured from the finish plane.
    if (!FinishLinePrefab) return;
    const bz::Vec3 pos = NextPlanePosition();
    bz::GameObject* finish = world()->Instantiate(*FinishLinePrefab, pos, bz::Quat::Identity());
    // As the newest entry, the finish plane is kept by ReleasePlanesBehind.
    GroundPlanes.push_back(finish);
    if (bz::GameObject* holder = RoadEntitiesHolder.get()) finish->transform()->SetParent(holder->transform(), true);
    SpawnEnemies(pos);
}

void RunnerLevelGen::SpawnEnemies(const bz::Vec3& groundPos) {
    if (EnemyManager* enemies = enemyManager.get()) enemies->SpawnEnemiesInRadius(groundPos + finishCenterOffset);
}

void RunnerLevelGen::RemoveEnvironmentRF(bz::Transform* env) {
    if (env) StartRoutine(FadeAfterDeath(env));
}

// Takes a Ref and not a plain pointer because the scenery can be destroyed during the waits, for
// example along with its plane. It is therefore tested after each wait, before it is used.
bz::Routine RunnerLevelGen::FadeAfterDeath(bz::Ref<bz::Transform> env) {
    co_await bz::WaitForSeconds{6.0f};
    if (!env) co_return;
    const bz::Vec3 start = env->localScale();
    const bz::Vec3 target{0.01f, 0.01f, 0.01f};
    // A rate of 0 or less would never finish: it shrinks at once instead.
    float t = fadeScaleSpeed > 0.0f ? 0.0f : 1.0f;
    while (t < 1.0f) {
        t += bz::Time::deltaTime * fadeScaleSpeed;
        env->SetLocalScale(bz::Slerp(start, target, t));
        co_await bz::NextFrame{};
        if (!env) co_return;
    }
    // The last step may pass 1, so the exact end scale is set here. That is a hundredth and not
    // zero; switching the object off hides what is left.
    env->SetLocalScale(target);
    env->gameObject()->SetActive(false);
}

}  // namespace game
