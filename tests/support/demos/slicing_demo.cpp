/*
 * Builds a lit floor with two breakable targets and slices both before the build call returns.
 * Target assembles an object and registers the callback that shapes the motion of its pieces, so
 * it has to run before a blade's Cut. Both targets share one inner material, which gives their cut
 * faces the colour published in the header.
 */
#include "tests/support/demos/slicing_demo.h"

#include <memory>

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_environment.h"
#include "engine/slicing/breakable.h"
#include "engine/slicing/slice_blade.h"

namespace bz {

namespace {

std::shared_ptr<Material> Mat(unsigned hex, float smooth = 0.3f) {
    auto m = std::make_shared<Material>(ColorRGBA::Hex(hex));
    m->smoothness = smooth;
    return m;
}

// The returned Breakable is what a blade cuts. The break callback is already attached by then, so
// even a cut made straight away gets the slow turning motion.
Breakable* Target(World& world, const char* name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> skin,
                  std::shared_ptr<Material> inner, const Vec3& pos, const Vec3& euler) {
    GameObject* go = world.CreateObject(name);
    go->transform()->SetPosition(pos);
    go->transform()->SetEulerAngles(euler);
    auto* r = go->AddComponent<MeshRenderer>();
    r->mesh = std::move(mesh);
    r->SetSharedMaterial(std::move(skin));
    auto* b = go->AddComponent<Breakable>();
    b->SetInnerMaterial(std::move(inner));
    b->separationSpeed = 0.8f;
    // The halves float and turn a little so that both cut faces face the camera.
    b->onBroken.push_back([](const BreakEvent& e) {
        // The sign flips after each piece: the first turns at 0.4 about the vertical axis, the
        // second at -0.4, so the halves swing opposite ways.
        float spin = 0.4f;
        for (GameObject* piece : e.pieces) {
            // Each piece must already have its Rigidbody when the event fires, since it is used at
            // once. Without gravity the pieces stay in view instead of dropping to the floor.
            auto* body = piece->GetComponent<Rigidbody>();
            body->useGravity = false;
            body->SetAngularVelocity({0.0f, spin, 0.0f});
            spin = -spin;
        }
    });
    return b;
}

}  // namespace

void BuildSlicingDemo(World& world) {
    world.CreateObject("Environment")->AddComponent<RenderEnvironment>();
    GameObject* sun = world.CreateObject("Sun");
    sun->transform()->SetEulerAngles({50.0f, -30.0f, 0.0f});
    sun->AddComponent<DirectionalLight>()->intensity = 0.9f;

    GameObject* camObj = world.CreateObject("Main Camera");
    camObj->SetTag(Camera::kMainTag);
    camObj->transform()->SetPosition({0.0f, 3.2f, -5.2f});
    // The aim depends on where the camera stands, so the position has to be set first.
    camObj->transform()->LookAt({0.0f, 0.9f, 0.0f});
    camObj->AddComponent<Camera>()->fieldOfView = 55.0f;

    GameObject* floor = world.CreateObject("Floor");
    auto* fr = floor->AddComponent<MeshRenderer>();
    fr->mesh = Mesh::Plane(20.0f, 20.0f);
    fr->SetSharedMaterial(Mat(0x9bd97a, 0.05f));
    floor->AddComponent<BoxCollider>()->size = {20.0f, 0.01f, 20.0f};

    auto inner = Mat(kSlicingDemoInnerHex, 0.1f);
    // At 1.2 high and centred on y = 1.0 the crate spans 0.4 to 1.6, so it hangs clear of the
    // floor.
    Breakable* crate = Target(world, "Crate", Mesh::Box({1.2f, 1.2f, 1.2f}), Mat(0x3f8cff), inner,
                              {-1.3f, 1.0f, 0.0f}, {0.0f, 25.0f, 0.0f});
    Breakable* capsule = Target(world, "Capsule", Mesh::Capsule(0.45f, 1.8f, 32, 10), Mat(0xffc93c), inner,
                                {1.3f, 1.1f, 0.3f}, {0.0f, 0.0f, 15.0f});

    // Each blade cuts through the middle of its target along its own right axis.
    GameObject* bladeA = world.CreateObject("Blade A");
    bladeA->transform()->SetEulerAngles({0.0f, 45.0f, 10.0f});
    // The cut happens during the build, so the target must be complete by this point. The blade
    // gets a rotation but no position.
    bladeA->AddComponent<SliceBlade>()->Cut(*crate);
    GameObject* bladeB = world.CreateObject("Blade B");
    bladeB->transform()->SetEulerAngles({0.0f, 20.0f, 75.0f});
    bladeB->AddComponent<SliceBlade>()->Cut(*capsule);
}

}  // namespace bz
