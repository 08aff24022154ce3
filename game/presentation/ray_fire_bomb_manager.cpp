/*
 * Keeps switched-off copies of a bomb template for reuse, where being inactive is the only mark of
 * a free copy. Awake and RequestBomb both add copies through Grow.
 */
#include "game/presentation/ray_fire_bomb_manager.h"

#include <algorithm>

#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace game {

void RayFireBombManager::Reflect(bz::TypeBuilder<RayFireBombManager>& t) {
    t.Base<bz::Component>()
        .Field("bombsCount", &RayFireBombManager::bombsCount, bz::Range(0, 1000, "copies"))
        .Field("bombPrefab", &RayFireBombManager::bombPrefab);
}

void RayFireBombManager::Init() {
    persistOnSceneLoad = false;
    MonoSingleton<RayFireBombManager>::Init();
}

void RayFireBombManager::Awake() {
    spawnedBombs.clear();
    // A negative count is raised to 0 first, because the cast to size_t would turn it into a huge
    // number.
    spawnedBombs.reserve(static_cast<size_t>(std::max(bombsCount, 0)));
    for (int i = 0; i < bombsCount; ++i)
        if (!Grow()) break;
}

// The pointer leads into spawnedBombs, so the next Grow may invalidate it.
BombModel* RayFireBombManager::Grow() {
    if (!bombPrefab) return nullptr;
    bz::GameObject* copy = world()->Instantiate(*bombPrefab, transform());
    if (!copy) return nullptr;
    copy->SetActive(false);
    spawnedBombs.push_back({copy, copy->GetComponent<bz::Bomb>()});
    return &spawnedBombs.back();
}

void RayFireBombManager::RequestBomb(const bz::Vec3& atPos) {
    BombModel* entry = nullptr;
    for (BombModel& b : spawnedBombs) {
        if (b.obj && !b.obj->activeInHierarchy()) {
            entry = &b;
            break;
        }
    }
    if (!entry) entry = Grow();
    if (!entry) return;
    // Placed before it is switched on, so the blast starts at atPos.
    entry->obj->transform()->SetPosition(atPos);
    entry->obj->SetActive(true);
    if (bz::Bomb* bomb = entry->rayfireBomb.get()) bomb->Explode(0.01f);
}

}  // namespace game
