/*
 * Prepares a breakable piece of scenery and answers the first touch of a saw. Start hooks static
 * callbacks into the Breakable's onBroken list, and these pass the pieces on when it breaks. The
 * trigger handler works apart from them: it plays effect and sound and requests the bomb, with
 * isCut as the latch against repeats.
 */
#include "game/presentation/game_audio.h"
#include "engine/core/reflect.h"
#include "game/road/environment_rf_controller.h"

#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/slicing/breakable.h"
#include "game/core/layers.h"
#include "game/enemies/enemy_manager.h"
#include "game/presentation/debris_guard.h"
#include "game/presentation/effects_manager.h"
#include "game/presentation/ray_fire_bomb_manager.h"
#include "game/road/runner_level_gen.h"

namespace game {

void EnvironmentRFController::Reflect(bz::TypeBuilder<EnvironmentRFController>& t) {
    t.Base<bz::Component>().Field("fadePieces", &EnvironmentRFController::fadePieces);
}

void EnvironmentRFController::Start() {
    SetRandomInnerColor();
    DebrisGuard::Track(gameObject());
    // Added before the fadePieces test, so the pieces are tracked even when they are not to fade.
    if (bz::Breakable* breakable = GetComponent<bz::Breakable>()) breakable->onBroken.push_back(&GuardPieces);
    if (!fadePieces) return;
    if (bz::Breakable* breakable = GetComponent<bz::Breakable>()) breakable->onBroken.push_back(&FadePieces);
}

void EnvironmentRFController::SetRandomInnerColor() {
    if (bz::Breakable* breakable = GetComponent<bz::Breakable>())
        breakable->SetInnerMaterial(EnemyManager::instance()->GetRandomInnerMat());
}

void EnvironmentRFController::FadePieces(const bz::BreakEvent& e) {
    RunnerLevelGen* road = RunnerLevelGen::instance();
    // Null entries are skipped here because the piece's transform is needed.
    for (bz::GameObject* piece : e.pieces)
        if (piece) road->RemoveEnvironmentRF(piece->transform());
}

void EnvironmentRFController::GuardPieces(const bz::BreakEvent& e) {
    for (bz::GameObject* piece : e.pieces) DebrisGuard::Track(piece);
}

void EnvironmentRFController::OnTriggerEnter(bz::Collider& other) {
    if (isCut) return;
    // Other layers leave isCut alone, so a later saw contact still counts.
    if (other.gameObject()->layer() != Layers::chainsaw) return;
    const bz::Vec3 pos = transform()->position();
    // The effect is optional and appears 2 units above the object's position; without an
    // EffectsManager the cut goes on.
    if (EffectsManager* effects = EffectsManager::Instance())
        effects->RequestEffect(EffectType::ObjectSlice, pos + bz::Vec3{0.0f, 2.0f, 0.0f}, transform()->eulerAngles());
    isCut = true;
    GameAudio::PlayCut(SoundType::SceneryBreak, pos);
    RayFireBombManager::instance()->RequestBomb(pos);
}

}  // namespace game
