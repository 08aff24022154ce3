/*
 * Steps particle bursts and camera shakes by hand and checks the particles and offsets they
 * produce. Each fixture registers the fx types, makes its own world current and then builds the
 * component under test. A burst starts when its object becomes active or on Play, and moves on
 * with world.Step or its own Step. A shake moves on with Advance or world.Step, and shows in the
 * camera's transform only between ApplyShake and RemoveShake.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/world.h"
#include "engine/fx/camera_shake.h"
#include "engine/fx/particle_burst.h"
#include "engine/fx/register.h"
#include "engine/math/mathf.h"

namespace bz {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// Hands each test a seeded burst on an inactive object, so the test can set fields first and start
// the burst by activating the object.
class ParticleBurstTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterFxTypes();
        world.MakeCurrent();
        go = world.CreateObject("Burst");
        // Deactivated before the component is added, otherwise the burst would play with its
        // default fields before the test has set them.
        go->SetActive(false);
        burst = go->AddComponent<ParticleBurst>();
        burst->seed = 42;
        burst->count = 50;
        burst->lifetime = 1.0f;
        // With no randomness all particles live the same 1 s and die together.
        burst->lifetimeRandomness = 0.0f;
    }
    World world;
    GameObject* go = nullptr;
    ParticleBurst* burst = nullptr;
};

TEST_F(ParticleBurstTest, PlaysWhenItsObjectBecomesActiveAndDiesAfterItsLifetime) {
    EXPECT_FALSE(burst->isPlaying());
    go->transform()->SetPosition({1, 2, 3});
    go->SetActive(true);
    ASSERT_EQ(burst->particles().size(), 50u);
    // No step has run yet, so the particles still stand where the object was when it became
    // active.
    for (const Particle& p : burst->particles()) EXPECT_EQ(p.position, (Vec3{1, 2, 3}));
    // 59 steps reach about 0.983 s, just short of the lifetime. The two steps below reach about
    // 1.017 s, so rounding in the summed steps cannot decide either check.
    for (int i = 0; i < 59; ++i) world.Step(kDt);
    EXPECT_TRUE(burst->isPlaying());
    world.Step(kDt);
    world.Step(kDt);
    EXPECT_FALSE(burst->isPlaying());
    // Deactivating and activating again plays a fresh burst.
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_EQ(burst->particles().size(), 50u);
}

TEST_F(ParticleBurstTest, SpreadStartSpeedAndGravity) {
    burst->spreadAngle = 30.0f;
    burst->startSpeed = 4.0f;
    // Without randomness each speed is the full 4, and with gravity off the velocities stay as
    // they were drawn.
    burst->speedRandomness = 0.0f;
    burst->gravityModifier = 0.0f;
    go->transform()->SetEulerAngles({0, 0, 90});  // the burst's up axis now points along -x
    go->SetActive(true);
    Vec3 axis = go->transform()->up();
    for (const Particle& p : burst->particles()) {
        EXPECT_NEAR(p.velocity.Length(), 4.0f, 1e-4f);
        // Rounding can push the dot product slightly past 1, where acos gives NaN and the
        // comparison below would fail; the clamp prevents that.
        float angle = std::acos(Clamp(Dot(p.velocity.Normalized(), axis), -1.0f, 1.0f)) * kRad2Deg;
        // The angle is measured from the axis, so spreadAngle is half the width of the cone.
        EXPECT_LE(angle, 30.0f + 1e-2f);
    }
    // Gravity: with no start speed the particles fall 0.5 g t².
    burst->startSpeed = 0.0f;
    burst->gravityModifier = 1.0f;
    // Plays again because the particles already in the list were drawn with speed 4.
    burst->Play();
    // One large step: the velocity becomes -4.905 first and then moves the particle by -2.4525,
    // twice the 1.226 that the exact formula gives.
    burst->Step(0.5f);
    // Semi-implicit Euler: one step of dt moves by g·dt².
    EXPECT_NEAR(burst->particles()[0].position.y, -9.81f * 0.5f * 0.5f, 0.01f);
}

TEST_F(ParticleBurstTest, SizeAndColourFollowTheLife) {
    burst->startSize = 1.0f;
    burst->endSize = 0.0f;
    burst->startColor = {1, 1, 1, 1};
    burst->endColor = {1, 0, 0, 0};
    go->SetActive(true);
    // Half of the 1 s lifetime, so each value lies midway: size from 1 to 0 gives 0.5, and so do
    // green and alpha.
    burst->Step(0.5f);
    const Particle& p = burst->particles()[0];
    // The size over life is multiplied by the particle's own sizeScale, so the expected value
    // needs that factor too.
    EXPECT_NEAR(burst->SizeAt(p), 0.5f * p.sizeScale, 1e-5f);
    ColorRGBA c = burst->ColorAt(p);
    EXPECT_NEAR(c.g, 0.5f, 1e-5f);
    EXPECT_NEAR(c.a, 0.5f, 1e-5f);
}

TEST_F(ParticleBurstTest, LocalSpaceParticlesMoveWithTheObject) {
    burst->worldSpace = false;
    burst->startSpeed = 0.0f;
    burst->gravityModifier = 0.0f;
    go->SetActive(true);
    go->transform()->SetPosition({5, 0, 0});
    // The object moved after the burst began, yet the particle is found at the new place: its
    // stored position is relative to the object.
    EXPECT_EQ(burst->WorldPosition(burst->particles()[0]), (Vec3{5, 0, 0}));
    burst->worldSpace = true;
    // Play lays down new particles at (5, 0, 0), now in world space, so the move to 7 below leaves
    // them behind.
    burst->Play();
    go->transform()->SetPosition({7, 0, 0});
    EXPECT_EQ(burst->WorldPosition(burst->particles()[0]), (Vec3{5, 0, 0}));
}

TEST_F(ParticleBurstTest, SameSeedSameBurst) {
    go->SetActive(true);
    // Must be a copy: Play refills the burst's own list, and a reference would compare that list
    // with itself.
    std::vector<Particle> first = burst->particles();
    burst->Play();
    ASSERT_EQ(first.size(), burst->particles().size());
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].velocity, burst->particles()[i].velocity);
}

// Unseeded bursts count their plays per world: a world replays the same bursts whatever
// other worlds (other levels, other threads) played before.
TEST(ParticleBurstWorldTest, UnseededBurstsDrawFromTheirWorldsOwnCount) {
    RegisterFxTypes();
    auto firstBursts = [](World& world, int plays) {
        world.MakeCurrent();
        GameObject* go = world.CreateObject("Burst");
        go->SetActive(false);
        ParticleBurst* burst = go->AddComponent<ParticleBurst>();
        burst->count = 4;
        std::vector<Vec3> velocities;
        go->SetActive(true);
        for (int i = 0; i < plays; ++i) {
            // Activating the object has already played the first burst, so Play is called only for
            // the later ones. Three plays of 4 particles give 12 velocities.
            if (i > 0) burst->Play();
            for (const Particle& p : burst->particles()) velocities.push_back(p.velocity);
        }
        return velocities;
    };
    // Both worlds live at once and the first finishes its three plays before the second begins, so
    // a count shared between them would show as different velocities.
    World first, second;
    const std::vector<Vec3> a = firstBursts(first, 3);
    const std::vector<Vec3> b = firstBursts(second, 3);
    ASSERT_EQ(a.size(), 12u);
    EXPECT_EQ(a, b) << "the second world's bursts followed the first world's count";
    // Within one world, each unseeded play draws anew.
    EXPECT_NE(std::vector<Vec3>(a.begin(), a.begin() + 4), std::vector<Vec3>(a.begin() + 4, a.begin() + 8));
}

class CameraShakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterFxTypes();
        world.MakeCurrent();
        cam = world.CreateObject("Camera");
        // Away from the origin, so that an offset added to the pose can be told from one that
        // replaces it.
        cam->transform()->SetLocalPosition({0, 5, -10});
        shake = cam->AddComponent<CameraShake>();
    }
    // Largest offset length seen over the next `seconds`.
    float Peak(float seconds) {
        float peak = 0.0f;
        // Each call moves the shake on, so successive calls look at successive stretches of time:
        // Peak(0.3f) and then Peak(0.6f) end near 0.9 s.
        for (float t = 0; t < seconds; t += kDt) {
            shake->Advance(kDt);
            peak = std::max(peak, shake->positionOffset().Length());
        }
        return peak;
    }
    World world;
    GameObject* cam = nullptr;
    CameraShake* shake = nullptr;
};

TEST_F(CameraShakeTest, BuildsUpThenFadesToNothing) {
    shake->ShakeOnce(8.0f, 2.0f, 0.1f, 1.0f);
    shake->Advance(0.0f);
    EXPECT_EQ(shake->positionOffset(), Vec3{});  // fade-in starts at zero
    float early = Peak(0.3f);
    EXPECT_GT(early, 0.05f);
    float late = Peak(0.6f);  // 0.9 s to 1.0 s... is near the end of the fade-out
    EXPECT_GT(late, 0.0f);
    Peak(0.3f);
    // The three Peak calls cover about 1.2 s, more than the 0.1 s and 1 s given to ShakeOnce
    // together. A finished shake leaves the count, and the offsets are exactly zero.
    EXPECT_EQ(shake->shakeCount(), 0);
    EXPECT_EQ(shake->positionOffset(), Vec3{});
    EXPECT_EQ(shake->rotationOffset(), Vec3{});
}

TEST_F(CameraShakeTest, OffsetsStayWithinMagnitudeTimesInfluence) {
    shake->ShakeOnce(5.0f, 1.0f, 0.0f, 2.0f);
    for (int i = 0; i < 100; ++i) {
        shake->Advance(kDt);
        for (int k = 0; k < 3; ++k) {
            // The bound holds for each axis, not for the length: 5 times 0.15 is 0.75 for position
            // and 5 times 1 is 5 for rotation, with 1% to spare.
            EXPECT_LE(std::fabs(shake->positionOffset()[k]), 5.0f * 0.15f * 1.01f);
            EXPECT_LE(std::fabs(shake->rotationOffset()[k]), 5.0f * 1.0f * 1.01f);
        }
    }
}

TEST_F(CameraShakeTest, SeveralShakesAddUp) {
    // Two shakes started together add their offsets (here: identical noise would double; the
    // second is offset in noise, so compare with the two computed one at a time).
    CameraShake* solo = world.CreateObject("Other")->AddComponent<CameraShake>();
    solo->ShakeOnce(3.0f, 1.0f, 0.0f, 1.0f);
    shake->ShakeOnce(3.0f, 1.0f, 0.0f, 1.0f);
    shake->ShakeOnce(2.0f, 3.0f, 0.0f, 1.0f);
    CameraShake* second = world.CreateObject("Second")->AddComponent<CameraShake>();
    second->ShakeOnce(0.0f, 0.0f, 0.0f, 0.0f);  // burn the first noise slot
    // Takes the second noise slot, as the same shake does on the first component. The burnt shake
    // has no magnitude and adds nothing to the sum.
    second->ShakeOnce(2.0f, 3.0f, 0.0f, 1.0f);
    EXPECT_EQ(shake->shakeCount(), 2);
    for (int i = 0; i < 20; ++i) {
        shake->Advance(kDt);
        solo->Advance(kDt);
        second->Advance(kDt);
        Vec3 sum = solo->positionOffset() + second->positionOffset();
        EXPECT_NEAR(shake->positionOffset().x, sum.x, 1e-5f);
        EXPECT_NEAR(shake->rotationOffset().y, solo->rotationOffset().y + second->rotationOffset().y, 1e-5f);
    }
}

TEST_F(CameraShakeTest, AppliedOnlyWhileDrawnSoFollowCodeSeesTheCalmPose) {
    shake->ShakeOnce(8.0f, 2.0f, 0.0f, 1.0f);
    world.Step(kDt);  // LateUpdate advances the shake
    ASSERT_NE(shake->positionOffset(), Vec3{});
    EXPECT_EQ(cam->transform()->localPosition(), (Vec3{0, 5, -10}));
    shake->ApplyShake();
    EXPECT_EQ(cam->transform()->localPosition(), (Vec3{0, 5, -10}) + shake->positionOffset());
    shake->RemoveShake();
    EXPECT_EQ(cam->transform()->localPosition(), (Vec3{0, 5, -10}));
    EXPECT_EQ(cam->transform()->localRotation(), Quat::Identity());
    // A pose written while shaken (a teleport) is kept.
    shake->ApplyShake();
    cam->transform()->SetLocalPosition({1, 1, 1});
    shake->RemoveShake();
    EXPECT_EQ(cam->transform()->localPosition(), (Vec3{1, 1, 1}));
}

TEST_F(CameraShakeTest, ADrawnFrameLeavesTheCalmRotationBitForBit) {
    // A calm rotation that normalising again would change in its last bits, as a camera's
    // rotation often is after the follow code has turned it.
    Quat calm;
    for (float deg = 1.0f; deg < 90.0f; deg += 0.37f) {
        cam->transform()->SetLocalRotation(Quat::Euler({deg, deg * 0.5f, 0.0f}));
        calm = cam->transform()->localRotation();
        if (!(calm.Normalized() == calm)) break;
    }
    // If the search ran out without finding such a rotation, the frames below would prove nothing.
    ASSERT_FALSE(calm.Normalized() == calm) << "no such rotation found";
    shake->ShakeOnce(8.0f, 2.0f, 0.0f, 1.0f);
    // 30 frames are half a second, within the 1 s fade-out, so each frame is still shaken. Any
    // error in putting the rotation back would build up from frame to frame.
    for (int frame = 0; frame < 30; ++frame) {
        world.Step(kDt);
        shake->ApplyShake();
        EXPECT_FALSE(cam->transform()->localRotation() == calm) << "frame " << frame << ": drawn shaken";
        shake->RemoveShake();
        ASSERT_EQ(cam->transform()->localRotation(), calm) << "frame " << frame;
    }
}


class ShakeOnEnableTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterFxTypes();
        world.MakeCurrent();
        // No test hands this shake to the effect; ShakeOnEnable has to find it through the world.
        shake = world.CreateObject("Camera")->AddComponent<CameraShake>();
    }
    World world;
    CameraShake* shake = nullptr;
};

TEST_F(ShakeOnEnableTest, EachEnableShakesTheMainCameraOnce) {
    GameObject* effect = world.CreateObject("Effect");
    effect->SetActive(false);
    effect->AddComponent<ShakeOnEnable>();
    EXPECT_EQ(shake->shakeCount(), 0) << "an inactive effect shakes nothing";
    effect->SetActive(true);
    EXPECT_EQ(shake->shakeCount(), 1);
    effect->SetActive(false);
    effect->SetActive(true);
    // No time passes between the two activations, so the first shake is still running and the
    // second joins it.
    EXPECT_EQ(shake->shakeCount(), 2);
}

}  // namespace
}  // namespace bz
