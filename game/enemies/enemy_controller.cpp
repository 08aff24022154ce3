#include "game/enemies/enemy_controller.h"

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "engine/services/random.h"
#include "engine/services/vibration.h"
#include "engine/slicing/breakable.h"
#include "engine/slicing/slice_blade.h"
#include "game/core/game_manager.h"
#include "game/core/layers.h"
#include "game/enemies/enemy_manager.h"
#include "game/enemies/enemy_sliced_controller.h"
#include "game/player/dynamic_tiled_saw_controller.h"
#include "game/player/player_manager.h"
#include "game/player/player_movement_controller.h"
#include "game/presentation/effects_manager.h"
#include "game/presentation/game_audio.h"
#include "game/presentation/ray_fire_bomb_manager.h"

namespace game {

void EnemyController::Reflect(bz::TypeBuilder<EnemyController>& t) {
    t.Base<bz::Component>()
        .Field("alive", &EnemyController::alive)
        .Field("animator", &EnemyController::animator)
        .Field("ragdollRbs", &EnemyController::ragdollRbs)
        .Field("enemyValue", &EnemyController::enemyValue, bz::Range(0, 1000000, "coins"))
        .Field("renderableObjects", &EnemyController::renderableObjects)
        .Field("remains", &EnemyController::remains);
}

void EnemyController::Awake() {
    isRagdoll_ = !ragdollRbs.empty();
    if (isRagdoll_) ToggleRagdoll(false);
    agent_ = GetComponentInParent<bz::NavMeshAgent>();
}

void EnemyController::Start() {
    playerDetected_ = false;
    if (bz::World* w = world()) player = w->Find("Player");
    enemyManager = EnemyManager::instance();
    playerController = PlayerMovementController::instance();
    parentTr = transform();
    SetRandomInnerColor();
    finishCenterPosition_ = enemyManager->GetFinishCenter();
    DrawPatrolTarget();
    if (bz::Animator* a = animator.get()) a->SetBool("walk", true);
}

void EnemyController::SetRandomInnerColor() {
    bz::Breakable* breakable = GetComponentInChildren<bz::Breakable>();
    if (!breakable) return;
    breakable->SetInnerMaterial(enemyManager->GetRandomInnerMat());
    bz::MeshRenderer* first = GetComponentInChildren<bz::MeshRenderer>();
    if (!first) return;
    const bz::ColorRGBA color = enemyManager->GetRandomEnemyColor();
    // The body is made of several meshes: every one drawn with the first one's material
    // (the skin) takes the colour, each on its own material instance.
    const bz::Material* skin = first->sharedMaterial();
    std::vector<bz::MeshRenderer*> renderers;
    gameObject()->GetComponentsInChildren<bz::MeshRenderer>(renderers);
    for (bz::MeshRenderer* r : renderers)
        if (r == first || (skin && r->sharedMaterial() == skin))
            if (bz::Material* m = r->material()) m->SetColor("_Color", color);
}

void EnemyController::DrawPatrolTarget() {
    const bz::Vec3 u = bz::Random::insideUnitSphere();
    targetPatrolPosition_ = {finishCenterPosition_.x + u.x * radiusPosition, 0.1f,
                             finishCenterPosition_.z + u.z * radiusPosition};
}

void EnemyController::Update() {
    if (!alive) return;
    bz::GameObject* runner = player.get();
    if (!runner) return;
    const bz::Vec3 p = transform()->position();
    const bz::Vec3 q = runner->transform()->position();
    if (playerDetected_ || bz::Distance(p, q) < kDetectionDistance) {
        playerDetected_ = true;
        // The look of the chase: a run, and a swing once in reach.
        if (bz::Animator* anim = animator.get()) {
            anim->SetBool("run", true);
            anim->SetBool("attack", bz::Distance(p, q) < kAttackLookDistance);
        }
        // A chaser held short of the runner (by it or by the others) has stopped with its path
        // done; it presses on again rather than stand beside a runner that stands still.
        if (bz::NavMeshAgent* a = agent_.get(); a && a->hasArrived()) a->ResetPath();
        Movement(q);
        return;
    }
    const bz::Vec3 flat{p.x - targetPatrolPosition_.x, 0.0f, p.z - targetPatrolPosition_.z};
    // Most targets drawn on the wide disc lie off the arena's mesh: the agent then stops at
    // the nearest point it can reach (or finds no path), which counts as arriving too.
    bz::NavMeshAgent* a = agent_.get();
    const bool arrived = flat.Length() < kArrivalDistance || (a && a->hasArrived());
    if (arrived) DrawPatrolTarget();
    Movement(targetPatrolPosition_);
}

void EnemyController::Movement(const bz::Vec3& targetPos) {
    if (bz::NavMeshAgent* a = agent_.get()) a->SetDestination(targetPos);
}

void EnemyController::ToggleObjectLayer(int newLayer) {
    for (const auto& obj : renderableObjects)
        if (bz::GameObject* go = obj.get()) go->SetLayer(newLayer);
}

void EnemyController::ToggleRagdoll(bool active) {
    for (const auto& rb : ragdollRbs) {
        bz::Rigidbody* b = rb.get();
        if (!b) continue;
        b->isKinematic = !active;
        // A ragdoll hanging still inside the living body has nothing to collide with; its
        // shapes would only be tested against the body's own trigger and its neighbours'
        // every step. They join the physics when the body falls.
        for (const auto& c : b->gameObject()->components())
            if (auto* collider = dynamic_cast<bz::Collider*>(c.get())) collider->SetEnabled(active);
    }
}

void EnemyController::OnTriggerEnter(bz::Collider& other) {
    if (!alive) return;
    if (GameManager::instance()->gameState() != GameState::Started) return;
    const int layer = other.gameObject()->layer();
    if (layer == Layers::player) {
        if (PlayerMovementController* pc = playerController ? playerController.get() : PlayerMovementController::instance())
            pc->UpdateHealthBar(kContactDamage);
        if (bz::Vibration::IsMobilePlatform()) bz::Vibration::Vibrate(100);
    } else if (layer == Layers::chainsaw) {
        // Only the cutting collider that the rig switches kills: the blade's own trigger on
        // the saw's base stays on while the finger is up.
        if (!PlayerManager::instance()->IsCuttingCollider(other)) return;
        Kill(other);
    }
}

void EnemyController::Kill(bz::Collider& saw) {
    const bz::Vec3 p = transform()->position();
    if (EffectsManager* effects = EffectsManager::Instance())
        effects->RequestEffect(EffectType::Blood, p + bz::Vec3{0.0f, 1.0f, 0.0f}, bz::Vec3::Zero());
    GameAudio::PlayCut(SoundType::EnemyCut, p);
    PlayerManager::instance()->UpdateCoins(enemyValue);
    EnemyManager* manager = enemyManager ? enemyManager.get() : EnemyManager::instance();
    manager->InstantiateRewardText(p, enemyValue);
    manager->RemoveEnemy(parentTr ? parentTr.get() : transform());
    alive = false;
    if (bz::Animator* anim = animator.get()) anim->SetBool("dead", true);
    // A dead enemy walks nowhere: its agent would keep going to its last destination.
    if (bz::NavMeshAgent* a = agent_.get()) {
        a->ResetPath();
        a->isStopped = true;
    }
    RayFireBombManager::instance()->RequestBomb(p);
    if (isRagdoll_) {
        // The bodies fall under physics alone: the animator lets go of them.
        if (bz::Animator* anim = animator.get()) anim->SetEnabled(false);
        ToggleRagdoll(true);
    }
    CutBody(saw);
}

void EnemyController::CutBody(bz::Collider& saw) {
    bz::Breakable* body = GetComponentInChildren<bz::Breakable>();
    DynamicTiledSawController* sawController = saw.GetComponentInParent<DynamicTiledSawController>();
    bz::SliceBlade* blade = sawController ? sawController->GetComponentInChildren<bz::SliceBlade>() : nullptr;
    if (!body || !blade) return;
    if (!blade->Cut(*body)) return;
    if (!remains) return;
    // The pieces go under one remains object, which throws them apart and shrinks them away.
    bz::World* w = world();
    bz::GameObject* holder = w->Instantiate(*remains, transform()->position(), transform()->rotation());
    if (!holder) return;
    // The template's root is inactive, so the remains take their pieces before their
    // creation step runs (it gives the cut faces their material).
    holder->SetActive(false);
    auto* sliced = holder->GetComponent<EnemySlicedController>();
    // The parts of an enemy's model overlap (a claw in its hand): its pieces pass through
    // one another rather than burst apart, and fly as the remains throw them.
    const uint32_t group = holder->id().index;
    for (const bz::Ref<bz::GameObject>& piece : body->pieces()) {
        bz::GameObject* go = piece.get();
        if (!go) continue;
        if (auto* rb = go->GetComponent<bz::Rigidbody>()) rb->collisionGroup = group;
        go->transform()->SetParent(holder->transform(), true);
        if (!sliced) continue;
        if (auto* r = go->GetComponent<bz::MeshRenderer>()) sliced->skinnedMeshRenderers.push_back(r);
        if (auto* rb = go->GetComponent<bz::Rigidbody>()) sliced->ragdollRbs.push_back(rb);
    }
    holder->SetActive(true);
    slicedRemains_ = holder;
}

}  // namespace game
