// Gravity, the layer matrix and whether queries see triggers belong to each world: what a
// test or a level sets in one world never reaches another, and a new world starts fresh.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "physics_fixture.h"

namespace bz::test {
namespace {

// A ground box on layer 0, a box on layer 3 dropped from 3 units above it and a trigger off
// to the side, in the current world.
struct Drop {
    GameObject* box = nullptr;
};
Drop MakeDrop(World& w) {
    GameObject* ground = w.CreateObject("Ground");
    ground->transform()->SetPosition({0.0f, -0.5f, 0.0f});
    ground->AddComponent<BoxCollider>()->size = {10.0f, 1.0f, 10.0f};
    GameObject* zone = w.CreateObject("Zone");
    zone->transform()->SetPosition({20.0f, 0.0f, 0.0f});
    auto* trigger = zone->AddComponent<BoxCollider>();
    trigger->isTrigger = true;
    Drop d;
    d.box = w.CreateObject("Box");
    d.box->SetLayer(3);
    d.box->transform()->SetPosition({0.0f, 3.5f, 0.0f});
    d.box->AddComponent<BoxCollider>();
    d.box->AddComponent<Rigidbody>();
    return d;
}
int TriggersNearZone() {
    std::vector<Collider*> found;
    return Physics::OverlapSphere({20.0f, 0.0f, 0.0f}, 1.0f, Physics::kAllLayers, found);
}

TEST_F(PhysicsTest, EachWorldFallsCollidesAndQueriesByItsOwnSettings) {
    // World a: weak gravity, its box's layer passes through the ground, queries skip triggers.
    Drop a = MakeDrop(world);
    Physics::SetGravity({0.0f, -2.0f, 0.0f});
    Physics::IgnoreLayerCollision(3, 0);
    Physics::SetQueriesHitTriggers(false);

    World other;  // newest: current
    EXPECT_EQ(Physics::gravity(), Vec3(0.0f, -9.81f, 0.0f)) << "a new world takes another world's gravity";
    EXPECT_TRUE(Physics::GetLayerCollision(3, 0)) << "a new world takes another world's layer matrix";
    EXPECT_TRUE(Physics::queriesHitTriggers());
    Drop b = MakeDrop(other);
    for (int i = 0; i < 50; ++i) {  // a second of 0.02 s steps, each world current while it steps
        world.MakeCurrent();
        world.Step(0.02f);
        other.MakeCurrent();
        other.Step(0.02f);
    }
    EXPECT_NEAR(b.box->transform()->position().y, 0.5f, 0.05f) << "fell at 9.81 and landed on the ground";
    EXPECT_EQ(TriggersNearZone(), 1);
    world.MakeCurrent();
    EXPECT_NEAR(a.box->transform()->position().y, 3.5f - 1.02f, 0.05f) << "fell at 2, through the ground";
    EXPECT_EQ(TriggersNearZone(), 0);
}

TEST(PhysicsSettingsTest, WithNoWorldCurrentTheDefaultsReadAndSettingDoesNothing) {
    ASSERT_EQ(World::current(), nullptr);
    Physics::SetGravity({1.0f, 2.0f, 3.0f});
    Physics::SetQueriesHitTriggers(false);
    Physics::IgnoreLayerCollision(1, 2);
    EXPECT_EQ(Physics::gravity(), Vec3(0.0f, -9.81f, 0.0f));
    EXPECT_TRUE(Physics::queriesHitTriggers());
    EXPECT_TRUE(Physics::GetLayerCollision(1, 2));
    World w;
    EXPECT_TRUE(Physics::GetLayerCollision(1, 2)) << "the change made with no world reached a new world";
}

// The program reads assets/physics.json before it makes its world. The check runs in a
// child process (a death test forks), so that the matrix this process starts worlds with
// stays as it was.
TEST(PhysicsSettingsDeathTest, AMatrixReadWithNoWorldCurrentIsTheOneNewWorldsStartWith) {
    const std::filesystem::path dir = ::testing::TempDir();
    const std::string project = (dir / "physics_project.json").string(), own = (dir / "physics_own.json").string();
    std::ofstream(project) << R"({"ignore": [[6, 11]]})";
    std::ofstream(own) << R"({"ignore": [[1, 2]]})";
    EXPECT_EXIT(
        {
            std::string wrong;
            if (!Physics::LoadLayerMatrix(project).empty()) wrong += "the file did not read; ";
            {
                World first;
                if (Physics::GetLayerCollision(6, 11)) wrong += "a new world does not start with it; ";
                if (!Physics::LoadLayerMatrix(own).empty()) wrong += "the second file did not read; ";
                if (Physics::GetLayerCollision(1, 2)) wrong += "a file read with a world current skipped it; ";
            }
            World second;
            if (Physics::GetLayerCollision(6, 11) || !Physics::GetLayerCollision(1, 2))
                wrong += "a file read with a world current became every new world's; ";
            std::fputs(wrong.c_str(), stderr);
            std::_Exit(wrong.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
}  // namespace bz::test
