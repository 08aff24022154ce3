// Small scene builders shared by the physics tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/register.h"
#include "engine/physics/rigidbody.h"

namespace bz::test {

// Gives each test its own World and short builders, so scenes start empty. A derived fixture that
// overrides SetUp has to call this one first.
class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterPhysicsTypes();
        // Shared by the whole process, so a value left by another test would carry over; it has to
        // equal Run's frame length.
        Time::fixedDeltaTime = 0.02f;
    }

    GameObject* Object(const std::string& name, const Vec3& position, Transform* parent = nullptr) {
        GameObject* go = world.CreateObject(name, parent);
        // Set after parenting and in world space, so callers give absolute coordinates for
        // children too.
        go->transform()->SetPosition(position);
        return go;
    }
    BoxCollider* Box(GameObject* go, const Vec3& size, bool trigger = false) {
        auto* box = go->AddComponent<BoxCollider>();
        box->size = size;
        box->isTrigger = trigger;
        return box;
    }
    // A static box collider on a new object.
    GameObject* StaticBox(const std::string& name, const Vec3& position, const Vec3& size, bool trigger = false) {
        GameObject* go = Object(name, position);
        Box(go, size, trigger);
        return go;
    }
    Rigidbody* Body(GameObject* go, bool kinematic = false, float mass = 1.0f) {
        auto* rb = go->AddComponent<Rigidbody>();
        rb->isKinematic = kinematic;
        rb->mass = mass;
        return rb;
    }
    // Runs whole frames of 0.02 s (one physics step each).
    void Run(float seconds) {
        // Adding 0.5 rounds to the nearest frame: 0.1 s gives 5.5, cut to 5, and a quotient just
        // under 5 does not lose a frame.
        int frames = static_cast<int>(seconds / 0.02f + 0.5f);
        for (int i = 0; i < frames; ++i) world.Step(0.02f);
    }

    World world;
};

}  // namespace bz::test
