/*
 * Plays animation clips on a small world and reads the resulting transforms back. The first tests
 * sample clips directly, with no world at all. The others build a controller from states,
 * parameters and transitions, hand it to the Animator on the root object, and advance time with
 * Run, which steps the world in equal frames. A clip's path is resolved from the animator's
 * object: "Arm" is its child and "" is the object itself. The last test covers how a scene file's
 * fields are read into an Animator.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/anim/animator.h"
#include "engine/anim/register.h"
#include "engine/core/world.h"

namespace bz {
namespace {

// Expected values below are frame counts times 0.1 s, so Run(15) is 1.5 s. 0.1 has no exact binary
// form, so summed times drift slightly and results are compared with a tolerance.
constexpr float kDt = 0.1f;

// A clip that holds or moves one path's local position between two keys.
std::shared_ptr<AnimationClip> MoveClip(std::string path, Vec3 from, Vec3 to, float seconds, bool loop) {
    auto clip = std::make_shared<AnimationClip>();
    clip->loop = loop;
    // With from equal to to, the clip is a constant pose. No length is set, so the last key's time
    // gives the duration.
    clip->Track(path).position = {{0.0f, from}, {seconds, to}};
    return clip;
}

void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = world.CreateObject("Model");
        // The arm must be a child of the root, named exactly as in the clips' paths, or the tracks
        // would find nothing to move.
        arm = world.CreateObject("Arm", root->transform())->transform();
        animator = root->AddComponent<Animator>();
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) world.Step(kDt);
    }

    World world;
    GameObject* root = nullptr;
    Transform* arm = nullptr;
    Animator* animator = nullptr;
};

TEST(AnimationClipTest, SamplesBetweenKeysAndHoldsTheEnds) {
    AnimationClip clip;
    clip.Track("").position = {{0.0f, {0, 0, 0}}, {1.0f, {0, 0, 2}}, {2.0f, {4, 0, 2}}};
    // The clip was empty, so the track just made is number 0. No track is added afterwards, which
    // keeps this reference valid.
    const auto& keys = clip.tracks[0].position;
    struct Case {
        float t;
        Vec3 expected;
    };
    // At 0.25 the first pair of keys gives z = 0.25 * 2 = 0.5. At 1.5 the second pair is half way,
    // so x = 2 while z stays 2. Times before the first key or after the last hold that key's
    // value.
    for (Case c : {Case{-1.0f, {0, 0, 0}}, Case{0.25f, {0, 0, 0.5f}}, Case{1.0f, {0, 0, 2}}, Case{1.5f, {2, 0, 2}},
                   Case{9.0f, {4, 0, 2}}}) {
        SCOPED_TRACE(c.t);
        ExpectNear(AnimationClip::Sample(keys, c.t, {}), c.expected);
    }
    EXPECT_FLOAT_EQ(clip.Duration(), 2.0f);
    // Until here the last key at 2 s sets the duration; an explicit length may reach past the
    // keys.
    clip.length = 3.0f;
    EXPECT_FLOAT_EQ(clip.Duration(), 3.0f);
}

TEST(AnimationClipTest, LocalTimeWrapsWhenLoopingAndClampsOtherwise) {
    AnimationClip clip;
    clip.length = 2.0f;
    struct Case {
        bool loop;
        float t, expected;
    };
    // A looping time that lands exactly on a multiple of the length, such as 4.0 with length 2,
    // becomes 0 and not 2. Without looping the time is clamped to 0 to 2.
    for (Case c : {Case{true, 0.5f, 0.5f}, Case{true, 2.5f, 0.5f}, Case{true, 4.0f, 0.0f}, Case{false, 2.5f, 2.0f},
                   Case{false, -1.0f, 0.0f}}) {
        clip.loop = c.loop;
        EXPECT_FLOAT_EQ(clip.LocalTime(c.t), c.expected) << c.loop << " " << c.t;
    }
}

TEST(AnimationClipTest, RotationKeysInterpolateByNlerp) {
    std::vector<QuatKey> keys = {{0.0f, Quat::Identity()}, {1.0f, Quat::Euler(0, 90, 0)}};
    // Half way is the point where nlerp and slerp agree, so 45 degrees is the right answer; at
    // other fractions nlerp would run slightly ahead or behind.
    Quat half = AnimationClip::Sample(keys, 0.5f, {});
    EXPECT_NEAR(Angle(half, Quat::Euler(0, 45, 0)), 0.0f, 0.05f);
}

TEST_F(AnimatorTest, LoopingClipWrapsAndOneShotHoldsItsLastPose) {
    struct Case {
        bool loop;
        float expectedZ;  // after 1.5 s of a 1 s clip from z 0 to 1
    };
    for (Case c : {Case{true, 0.5f}, Case{false, 1.0f}}) {
        SCOPED_TRACE(c.loop);
        auto ctrl = std::make_shared<AnimatorController>();
        ctrl->AddState("wave", MoveClip("Arm", {0, 0, 0}, {0, 0, 1}, 1.0f, c.loop));
        // Both cases share one animator, so assigning a new controller has to restart play.
        // Otherwise the second case would end at a normalized time of 3.0.
        animator->controller = ctrl;
        Run(15);
        EXPECT_NEAR(arm->localPosition().z, c.expectedZ, 1e-4f);
        // Normalized time is neither wrapped nor clamped: it reads 1.5 for the loop, whose pose is
        // at 0.5, and for the one-shot, whose pose is held at 1.
        EXPECT_NEAR(animator->normalizedTime(), 1.5f, 1e-4f);
    }
}

// Gives each state its own constant arm position (idle at the origin, run at x 1, death at y -1),
// so the arm's position shows directly which state plays and how far a blend has come. The first
// state added is the one that starts.
class TransitionTest : public AnimatorTest {
protected:
    void SetUp() override {
        AnimatorTest::SetUp();
        ctrl = std::make_shared<AnimatorController>();
        ctrl->AddParameter("running").AddParameter("dead");
        ctrl->AddState("idle", MoveClip("Arm", {0, 0, 0}, {0, 0, 0}, 1.0f, true));
        ctrl->AddState("run", MoveClip("Arm", {1, 0, 0}, {1, 0, 0}, 1.0f, true));
        ctrl->AddState("death", MoveClip("Arm", {0, -1, 0}, {0, -1, 0}, 1.0f, false));
        // The last argument is the blend time in seconds; 0 switches within one frame.
        ctrl->AddTransition("idle", "run", {{"running", true}}, 0.5f);
        ctrl->AddTransition("run", "idle", {{"running", false}}, 0.0f);
        ctrl->AddTransition(AnimatorController::kAnyState, "death", {{"dead", true}}, 0.0f);
        animator->controller = ctrl;
    }
    std::shared_ptr<AnimatorController> ctrl;
};

TEST_F(TransitionTest, BoolStartsABlendThatEndsInTheNewState) {
    Run(3);
    EXPECT_EQ(animator->currentState(), "idle");
    EXPECT_NEAR(arm->localPosition().x, 0.0f, 1e-5f);

    animator->SetBool("running", true);
    EXPECT_TRUE(animator->GetBool("running"));
    Run(1);
    // The target counts as the current state from the first blend frame, although the arm is still
    // mostly in the old pose. The frame that takes the transition also advances the blend.
    EXPECT_EQ(animator->currentState(), "run");
    EXPECT_TRUE(animator->IsInTransition());
    EXPECT_NEAR(arm->localPosition().x, 0.2f, 1e-4f);  // 0.1 of a 0.5 s blend
    Run(2);
    EXPECT_NEAR(arm->localPosition().x, 0.6f, 1e-4f);
    // Five frames of 0.1 s fill the 0.5 s blend, and the transition must be over on that same
    // frame.
    Run(2);
    EXPECT_NEAR(arm->localPosition().x, 1.0f, 1e-4f);
    EXPECT_FALSE(animator->IsInTransition());

    animator->SetBool("running", false);  // blend 0: switches at once
    Run(1);
    EXPECT_EQ(animator->currentState(), "idle");
    EXPECT_NEAR(arm->localPosition().x, 0.0f, 1e-5f);
}

TEST_F(TransitionTest, FalseConditionsKeepTheStateAndAnyStateLeavesEveryState) {
    Run(5);
    EXPECT_EQ(animator->currentState(), "idle");
    animator->SetBool("dead", true);
    Run(1);
    // Idle has no transition of its own to death, so this one can come only from the any-state
    // entry.
    EXPECT_EQ(animator->currentState(), "death");
    EXPECT_NEAR(arm->localPosition().y, -1.0f, 1e-5f);
    animator->SetBool("running", true);  // no way out of death
    // "dead" stays true during these frames, so the any-state condition keeps holding while death
    // is already playing.
    Run(5);
    EXPECT_EQ(animator->currentState(), "death");
}

TEST_F(TransitionTest, BoolSetBeforeTheFirstFrameIsSeenOnIt) {
    animator->SetBool("running", true);
    // The value must be kept until the first frame evaluates transitions; that frame then leaves
    // idle at once.
    Run(1);
    EXPECT_EQ(animator->currentState(), "run");
}

TEST_F(TransitionTest, UnknownParameterIsIgnoredAndValuesSurviveAControllerSwap) {
    // Setting a name that the controller lacks must not create it.
    animator->SetBool("flying", true);
    EXPECT_FALSE(animator->GetBool("flying"));
    EXPECT_FALSE(animator->HasParameter("flying"));
    animator->SetBool("running", true);
    // A copy is a different controller object with the same parameter names, so assigning it
    // counts as a swap. No frame runs in this test: the values must be right straight after the
    // assignment.
    auto other = std::make_shared<AnimatorController>(*ctrl);
    other->parameters[1].defaultValue = true;  // "dead"
    animator->controller = other;
    EXPECT_TRUE(animator->GetBool("running"));
    // "dead" was never set by hand; its false came from the first controller's default and still
    // counts as held.
    EXPECT_FALSE(animator->GetBool("dead")) << "a value already held keeps it over the new default";
}

TEST_F(AnimatorTest, AllConditionsMustHold) {
    auto ctrl = std::make_shared<AnimatorController>();
    ctrl->AddParameter("a").AddParameter("b");
    // States without a clip are allowed, which lets this test exercise the conditions alone.
    ctrl->AddState("one", nullptr).AddState("two", nullptr);
    ctrl->AddTransition("one", "two", {{"a", true}, {"b", false}}, 0.0f);
    animator->controller = ctrl;
    animator->SetBool("a", true);
    // "a" matches but "b" is required to be false, so one failing condition blocks the transition.
    animator->SetBool("b", true);
    Run(2);
    EXPECT_EQ(animator->currentState(), "one");
    animator->SetBool("b", false);
    Run(1);
    EXPECT_EQ(animator->currentState(), "two");
}

TEST_F(AnimatorTest, ExitTimeWaitsForTheEndOfAOneShot) {
    auto ctrl = std::make_shared<AnimatorController>();
    ctrl->AddState("attack", MoveClip("Arm", {0, 0, 0}, {0, 0, 1}, 1.0f, false));
    ctrl->AddState("idle", nullptr);
    // With no conditions, the exit time alone triggers this: 1.0 in normalized time, the end of
    // the clip.
    ctrl->AddTransition("attack", "idle", {}, 0.0f, 1.0f);
    animator->controller = ctrl;
    // Nine frames reach 0.9 and two more reach 1.1. Checking on either side of 1.0 avoids
    // depending on how ten additions of 0.1 round.
    Run(9);
    EXPECT_EQ(animator->currentState(), "attack");
    Run(2);
    EXPECT_EQ(animator->currentState(), "idle");
    // A value that the playing state does not key goes back to its value at binding.
    EXPECT_NEAR(arm->localPosition().z, 0.0f, 1e-5f);
}

TEST_F(AnimatorTest, BlendsRotationsHalfWay) {
    auto ctrl = std::make_shared<AnimatorController>();
    ctrl->AddParameter("turn");
    auto a = std::make_shared<AnimationClip>();
    a->Track("Arm").rotation = {{0.0f, Quat::Identity()}};
    auto b = std::make_shared<AnimationClip>();
    b->Track("Arm").rotation = {{0.0f, Quat::Euler(0, 90, 0)}};
    // One 0.1 s frame is half of the 0.2 s blend, hence 45 degrees between poses 0 and 90.
    ctrl->AddState("a", a).AddState("b", b).AddTransition("a", "b", {{"turn", true}}, 0.2f);
    animator->controller = ctrl;
    Run(1);
    animator->SetBool("turn", true);
    Run(1);
    EXPECT_NEAR(Angle(arm->localRotation(), Quat::Euler(0, 45, 0)), 0.0f, 0.05f);
}

TEST_F(AnimatorTest, LeavesValuesNoClipKeys) {
    auto ctrl = std::make_shared<AnimatorController>();
    ctrl->AddState("wave", MoveClip("Arm", {0, 0, 0}, {0, 0, 1}, 1.0f, true));
    animator->controller = ctrl;
    Transform* other = world.CreateObject("Other", root->transform())->transform();
    Run(2);
    other->SetLocalPosition({3, 0, 0});
    // The clip keys the arm's position but not its scale, so the animator must leave unkeyed
    // channels alone even on an object it moves.
    arm->SetLocalScale({2, 2, 2});
    Run(2);
    ExpectNear(other->localPosition(), {3, 0, 0});
    ExpectNear(arm->localScale(), {2, 2, 2});
}

class RootMotionTest : public AnimatorTest {
protected:
    // The clip walks the root 2 units forward per second.
    void Use(bool loop, bool rootMotion) {
        auto ctrl = std::make_shared<AnimatorController>();
        ctrl->AddState("walk", MoveClip("", {0, 0, 0}, {0, 0, 2}, 1.0f, loop));
        animator->controller = ctrl;
        animator->applyRootMotion = rootMotion;
        // Each case starts again from x 5, so the expected x is 5 plus the distance walked.
        root->transform()->SetPosition({5, 0, 0});
        root->transform()->SetRotation(Quat::Euler(0, 90, 0));  // facing +x
    }
};

TEST_F(RootMotionTest, OnMovesTheObjectAlongItsFacingAcrossLoops) {
    struct Case {
        bool loop;
        float expectedX;  // after 1.5 s
    };
    // Looping walks 1.5 s * 2 = 3 units, so the wrap from z 2 back to 0 must not pull the object
    // back. The one-shot stops after 2 units.
    for (Case c : {Case{true, 8.0f}, Case{false, 7.0f}}) {
        SCOPED_TRACE(c.loop);
        Use(c.loop, true);
        Run(15);
        ExpectNear(root->transform()->position(), {c.expectedX, 0, 0}, 1e-3f);
    }
}

TEST_F(RootMotionTest, OffLeavesTheRootWhereCodePutsIt) {
    Use(true, false);
    Run(3);
    ExpectNear(root->transform()->position(), {5, 0, 0});
    root->transform()->SetPosition({1, 2, 3});
    Run(3);
    ExpectNear(root->transform()->position(), {1, 2, 3});
    animator->applyRootMotion = true;  // switched on later: moves from where it is
    // The clip is at 0.6 s here. Five frames add 0.5 s * 2 = 1 unit to x, across the loop point,
    // because motion is applied as a change per frame and not as the clip's own position.
    Run(5);
    ExpectNear(root->transform()->position(), {2, 2, 3}, 1e-3f);
}

TEST_F(RootMotionTest, RootRotationTurnsTheObjectAndItsLaterMotion) {
    auto clip = std::make_shared<AnimationClip>();
    clip->Track("").rotation = {{0.0f, Quat::Identity()}, {1.0f, Quat::Euler(0, 90, 0)}};
    auto ctrl = std::make_shared<AnimatorController>();
    ctrl->AddState("turn", clip);
    animator->controller = ctrl;
    animator->applyRootMotion = true;
    // The turn is applied in ten small parts that add up to 90 degrees, hence the wider tolerance.
    Run(10);
    EXPECT_NEAR(Angle(root->transform()->rotation(), Quat::Euler(0, 90, 0)), 0.0f, 0.1f);
    Run(5);
    EXPECT_NEAR(Angle(root->transform()->rotation(), Quat::Euler(0, 90, 0)), 0.0f, 0.1f) << "a one-shot stops turning";
}

// Resolves asset names the way a scene file's loader does.
class AssetsByName : public LoadContext {
public:
    GameObject* FindObject(std::string_view) override { return nullptr; }
    // Leaves the error string untouched when nothing is found, so the message expected for
    // "nobody" has to come from the field's reader.
    std::shared_ptr<Asset> FindAsset(std::string_view kind, std::string_view name, std::string&) override {
        lastKind = std::string(kind);
        return name == "player" ? controller : nullptr;
    }
    std::shared_ptr<AnimatorController> controller = std::make_shared<AnimatorController>();
    std::string lastKind;
};

TEST(AnimRegisterTest, SceneFilesNameTheControllerAsAnAnimatorAsset) {
    RegisterAnimTypes();
    // Registering a second time must do no harm.
    RegisterAnimTypes();
    const TypeInfo* t = TypeRegistry::Get().Find("Animator");
    ASSERT_NE(t, nullptr);
    for (const char* f : {"controller", "applyRootMotion", "speed"}) EXPECT_NE(t->FindField(f), nullptr) << f;
    Animator a;
    AssetsByName ctx;
    // A reader returns its error text, and an empty string means success.
    EXPECT_EQ(t->FindField("controller")->read(a, nlohmann::json("player"), ctx), "");
    EXPECT_EQ(ctx.lastKind, "animator");
    EXPECT_EQ(a.controller, ctx.controller);
    EXPECT_NE(t->FindField("controller")->read(a, nlohmann::json("nobody"), ctx), "");
    EXPECT_NE(t->FindField("speed")->read(a, nlohmann::json(-1.0), ctx), "") << "speed has a designer range";
}

}  // namespace
}  // namespace bz
