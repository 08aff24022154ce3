// The arena in code: the level's managers and runner with two saws (cutting colliders on
// the chainsaw layer, the blade's own trigger on the base), the pools, an enemy kind made
// of one box that the saws' blades can cut into remains, and the finish's chest.
#pragma once

#include "engine/render/mesh.h"
#include "engine/render/world_text.h"
#include "engine/slicing/bomb.h"
#include "engine/slicing/breakable.h"
#include "game/core/layers.h"
#include "game/enemies/enemy_controller.h"
#include "game/enemies/enemy_sliced_controller.h"
#include "game/enemies/finish_controller.h"
#include "game/presentation/ray_fire_bomb_manager.h"
#include "tests/game/game_fixture.h"

namespace game::test {

class ArenaTest : public LevelTest {
protected:
    void BuildArena(int enemiesCount = 3) {
        // One batch round the level, so the managers' creation steps see the tables below.
        world.BeginBatch();
        BuildLevel();
        holder = Obj("Enemies");
        enemyManager->EnemiesHolder = holder;
        enemyManager->enemiesCount = enemiesCount;
        enemyManager->enemyColors = {bz::ColorRGBA(1.0f, 0.0f, 0.0f), bz::ColorRGBA(0.0f, 1.0f, 0.0f)};
        innerA = std::make_shared<bz::Material>(bz::ColorRGBA(0.9f, 0.1f, 0.3f));
        innerB = std::make_shared<bz::Material>(bz::ColorRGBA(0.2f, 0.9f, 0.3f));
        enemyManager->innerSlicedMats = {innerA, innerB};
        remains = std::make_shared<bz::Template>();
        remains->root()->SetActive(false);
        remains->root()->AddComponent<EnemySlicedController>();
        eyeKind = EnemyKind("Eye", 15);
        otherKind = EnemyKind("Brute", 10);
        enemyManager->enemies = {eyeKind, otherKind};
        rewardText = std::make_shared<bz::Template>();
        rewardText->root()->AddComponent<bz::WorldText>();
        effects->effectModels = {{EffectType::RewardEffect, rewardText},
                                 {EffectType::Blood, std::make_shared<bz::Template>()},
                                 {EffectType::SmokeHit, std::make_shared<bz::Template>()}};
        auto bomb = std::make_shared<bz::Template>();
        bomb->root()->AddComponent<bz::Bomb>()->layerMask = ~(1 << Layers::player);
        bombs = Obj("Bombs")->AddComponent<RayFireBombManager>();
        bombs->bombPrefab = bomb;
        for (SawParts& s : saws) {
            s.cutter->gameObject()->SetLayer(Layers::chainsaw);
            s.base->gameObject()->SetLayer(Layers::chainsaw);
            auto* bladeTrigger = s.base->gameObject()->AddComponent<bz::BoxCollider>();
            bladeTrigger->isTrigger = true;
        }
        world.EndBatch();
        // The managers' first frames (the rig finds its cutting colliders).
        Step();
    }

    // An enemy kind: a root on the enemy layer with the controller, a trigger capsule, a
    // breakable body of one box (its renderable object) and remains.
    std::shared_ptr<bz::Template> EnemyKind(const std::string& name, int value) {
        auto t = std::make_shared<bz::Template>();
        bz::GameObject* root = t->root();
        root->SetName(name);
        root->SetLayer(Layers::enemy);
        auto* trigger = root->AddComponent<bz::CapsuleCollider>();
        trigger->isTrigger = true;
        trigger->radius = 0.3f;
        trigger->height = 2.0f;
        trigger->center = {0.0f, 1.0f, 0.0f};
        auto* breakable = root->AddComponent<bz::Breakable>();
        breakable->cutOnContact = false;
        breakable->explosionBreaks = false;
        breakable->fragments = 2;
        bz::GameObject* mesh = t->CreateObject("Mesh", root->transform());
        mesh->SetLayer(Layers::enemy);
        mesh->transform()->SetLocalPosition({0.0f, 1.0f, 0.0f});
        mesh->transform()->SetLocalScale({0.5f, 1.6f, 0.5f});
        auto* r = mesh->AddComponent<bz::MeshRenderer>();
        r->mesh = bz::Mesh::Box();
        r->sharedMaterials = {std::make_shared<bz::Material>(bz::ColorRGBA(1.0f, 1.0f, 1.0f))};
        auto* c = root->AddComponent<EnemyController>();
        c->enemyValue = value;
        c->renderableObjects = {mesh};
        c->remains = remains;
        return t;
    }

    // One enemy made directly from a kind at p, with its first frame run.
    EnemyController* PlaceEnemy(const bz::Vec3& p, const std::shared_ptr<bz::Template>& kind = nullptr) {
        bz::GameObject* e = world.Instantiate(kind ? *kind : *otherKind, p, bz::Quat::Identity());
        Step();
        return e->GetComponent<EnemyController>();
    }

    bz::Vec3 CutterPosition(int i = 1) const { return saws[i].cutter->transform()->position(); }

    bz::GameObject* holder = nullptr;
    std::shared_ptr<bz::Template> eyeKind, otherKind, remains, rewardText;
    std::shared_ptr<bz::Material> innerA, innerB;
    RayFireBombManager* bombs = nullptr;
};

}  // namespace game::test
