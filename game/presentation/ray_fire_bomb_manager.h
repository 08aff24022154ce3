// The pool of explosion bombs, filled when the scene starts; RequestBomb sets off the first
// free one (one not active in the hierarchy) at a position, making a new one when all are busy.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/reflect_fwd.h"
#include "engine/core/template.h"
#include "engine/slicing/bomb.h"
#include "game/core/mono_singleton.h"

namespace game {

struct BombModel {
    bz::Ref<bz::GameObject> obj;
    bz::Ref<bz::Bomb> rayfireBomb;
};

class RayFireBombManager : public MonoSingleton<RayFireBombManager> {
public:
    int bombsCount = 10;                       // copies made at creation
    std::shared_ptr<bz::Template> bombPrefab;  // carries the slicing kit's bomb

    void RequestBomb(const bz::Vec3& atPos);

    const std::vector<BombModel>& pool() const { return spawnedBombs; }

    void Init() override;

    static void Reflect(bz::TypeBuilder<RayFireBombManager>& t);

protected:
    // Own creation step: fills the pool (registration waits for instance()).
    void Awake() override;

private:
    BombModel* Grow();

    std::vector<BombModel> spawnedBombs;
};

}  // namespace game
