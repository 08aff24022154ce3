// The scene list played headless: every scene loads from its file and runs, and each kit's
// demo scene does what its caption promises.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "demo_harness.h"
#include "engine/fx/particle_burst.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_environment.h"
#include "engine/services/log.h"
#include "engine/ui/floating_joystick.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"

namespace demos {
namespace {

// Loads scenes of the list into a Session, steps them by hand and reads the outcome off objects
// found by path, so those paths tie the checks to the scene files: a renamed object fails here.
// The first two tests walk the list, and the others play one kit's scene apiece. Order matters:
// load, step until the scene is under way, then press or drag, then look. ErrorsOf joins the error
// entries of a capture, so an empty string means there were none.
std::string ErrorsOf(const bz::Log::Capture& log) {
    std::string out;
    for (const bz::LogEntry& e : log.entries())
        if (e.level == bz::LogLevel::Error) out += e.text + "\n";
    return out;
}

TEST(SceneList, EverySceneLoadsFromItsFileAndRunsTwoSeconds) {
    std::string error;
    std::vector<bz::SceneEntry> scenes = SceneList(error);
    ASSERT_EQ(error, "");
    ASSERT_GE(scenes.size(), 2u);
    EXPECT_EQ(scenes[0].name, "Main");
    for (size_t i = 0; i < scenes.size(); ++i) {
        SCOPED_TRACE(scenes[i].name);
        // Capturing starts before the session exists, so errors logged while loading count as well
        // as those of the two seconds.
        bz::Log::Capture log;
        Session s;
        ASSERT_EQ(s.Load(static_cast<int>(i)), "");
        EXPECT_FALSE(s.world.AllObjects().empty());
        s.StepSeconds(2.0);
        EXPECT_EQ(ErrorsOf(log), "");
    }
}

// Every demo is laid out the same way, so a newcomer finds their way in any of them.
TEST(SceneList, DemoScenesShareOneLayout) {
    std::string error;
    std::vector<bz::SceneEntry> scenes = SceneList(error);
    ASSERT_EQ(error, "");
    std::vector<int> demos = DemoIndices(scenes);
    // Keeps the loop below from passing because it had nothing to walk.
    ASSERT_GE(demos.size(), 3u);
    for (int i : demos) {
        SCOPED_TRACE(scenes[i].name);
        Session s;
        ASSERT_EQ(s.Load(i), "");
        s.Step();
        ASSERT_NE(s.world.Find("Environment"), nullptr);
        EXPECT_NE(s.world.Find("Environment")->GetComponent<bz::RenderEnvironment>(), nullptr);
        ASSERT_NE(s.world.Find("Sun"), nullptr);
        EXPECT_NE(s.world.Find("Sun")->GetComponent<bz::DirectionalLight>(), nullptr);
        bz::Camera* cam = bz::Camera::main();
        ASSERT_NE(cam, nullptr);
        EXPECT_EQ(cam->gameObject()->name(), "MainCamera");
        EXPECT_NE(s.world.Find("Stage"), nullptr);
        EXPECT_NE(s.world.Find("Showcase"), nullptr);
        bz::GameObject* title = s.world.Find("DemoCanvas/Banner/Title");
        ASSERT_NE(title, nullptr);
        std::string text = title->GetComponent<bz::Text>()->text();
        EXPECT_NE(text, "Demo") << "the caption's title is the template's placeholder";
        EXPECT_FALSE(text.empty());
        EXPECT_TRUE(title->GetComponent<bz::UiRect>()->laidOut());
    }
}

TEST(RenderDemo, ButtonPlaysTheConfettiAndTheSparksRepeat) {
    Session s;
    ASSERT_EQ(s.Load("Demo Render"), "");
    s.StepSeconds(1.0);
    auto* confetti = s.world.Find("Showcase/Confetti")->GetComponent<bz::ParticleBurst>();
    auto* sparks = s.world.Find("Showcase/Sparks")->GetComponent<bz::ParticleBurst>();
    // Idle at 1 s, so the playing seen right after the press comes from the button and not from
    // the scene's start.
    EXPECT_FALSE(confetti->isPlaying());
    ASSERT_TRUE(s.Press("BurstButton"));
    EXPECT_TRUE(confetti->isPlaying());
    // Long after the first burst's particles have died, a repeat is in the air.
    s.StepSeconds(3.0);
    EXPECT_TRUE(sparks->isPlaying());
}

TEST(RenderDemo, SliderFillAndJoystickFollowTheirSettingsAndTheFinger) {
    Session s;
    ASSERT_EQ(s.Load("Demo Render"), "");
    s.Step(2);
    auto* fill = s.world.Find("DemoCanvas/Controls/ProgressSlider/Fill")->GetComponent<bz::UiRect>();
    EXPECT_FLOAT_EQ(fill->anchorMax.x, 0.6f);
    auto* stick = s.world.Find("DemoCanvas/Steer")->GetComponent<bz::FloatingJoystick>();
    EXPECT_FALSE(stick->shown());
    s.finger->position = {270.0f, 520.0f};
    // The finger goes down and is stepped once before it moves, so the drag has a starting point.
    // Ten moves of 6 then take x from 270 to 330 while y stays at 520: a pull to the right with no
    // vertical part.
    s.finger->down = true;
    s.Step();
    for (int i = 0; i < 10; ++i) {
        s.finger->position.x += 6.0f;
        s.Step();
    }
    EXPECT_TRUE(stick->shown());
    EXPECT_GT(stick->Direction().x, 0.5f);
    EXPECT_NEAR(stick->Direction().y, 0.0f, 0.05f);
    s.finger->down = false;
    s.Step();
    EXPECT_FALSE(stick->shown());
}

TEST(SlicingDemo, FallingBladesCutTheCrateAndTheCapsuleShowingInnerFaces) {
    Session s;
    ASSERT_EQ(s.Load("Demo Slicing"), "");
    s.StepSeconds(2.0);
    EXPECT_FALSE(s.Active("Showcase/Crate"));
    EXPECT_FALSE(s.Active("Showcase/Capsule"));
    int pieces = 0;
    for (bz::GameObject* go : s.world.AllObjects()) {
        if (!go->name().ends_with(" piece")) continue;
        ++pieces;
        auto* r = go->GetComponent<bz::MeshRenderer>();
        ASSERT_NE(r, nullptr);
        bool inner = false;
        // Material slots can be empty, hence the null test; one slot with the inner material is
        // enough.
        for (const auto& m : r->sharedMaterials) inner = inner || (m && m->name == "DemoInner");
        EXPECT_TRUE(inner) << go->name();
        // Pieces land on the floor instead of falling through it.
        EXPECT_GT(go->transform()->position().y, 0.0f) << go->name();
    }
    // Two bodies cut in two leave 2 x 2 = 4, so a missed cut or a piece from anything else fails
    // the count.
    EXPECT_EQ(pieces, 4);
    EXPECT_TRUE(s.Active("Showcase/Tower/Low"));
}

TEST(SlicingDemo, BoomButtonSetsOffTheBombThatDemolishesTheTower) {
    Session s;
    ASSERT_EQ(s.Load("Demo Slicing"), "");
    // The same two seconds after which the test above finds the Low block still standing, so its
    // end follows from the press.
    s.StepSeconds(2.0);
    ASSERT_TRUE(s.Press("BoomButton"));
    EXPECT_FALSE(s.Active("Showcase/Bomb"));
    for (const char* block : {"Showcase/Tower/Low", "Showcase/Tower/Middle", "Showcase/Tower/High"})
        EXPECT_FALSE(s.Active(block)) << block;
    int fragments = 0;
    // The comparison adds 1 for a match. Only the Low block's pieces count, as the crate and the
    // capsule have left pieces of their own by now.
    for (bz::GameObject* go : s.world.AllObjects()) fragments += go->name() == "Low piece";
    EXPECT_EQ(fragments, 5);
}

TEST(PhysicsDemo, CratesSettleTheBallRollsAndThePendulumSwingsOnItsRod) {
    Session s;
    ASSERT_EQ(s.Load("Demo Physics"), "");
    bz::Transform* pivot = s.world.Find("Showcase/Pendulum/Pivot")->transform();
    bz::Transform* bob = s.world.Find("Showcase/Pendulum/Bob")->transform();
    bz::Transform* ball = s.world.Find("Showcase/Ball")->transform();
    const bz::Vec3 ballStart = ball->position();
    float lowestBob = bob->position().y;
    // 240 steps of 1/60 s make 4 s. The rod is measured after every step, so a length outside 1.2
    // to 1.4 fails even if it recovers by the end.
    for (int i = 0; i < 240; ++i) {
        s.Step();
        lowestBob = std::min(lowestBob, bob->position().y);
        EXPECT_NEAR(bz::Distance(bob->position(), pivot->position()), 1.3f, 0.1f) << "frame " << i;
    }
    // On a rod of 1.3, a drop of 1.1 puts the bob within about 32 degrees of straight down, so it
    // must really have swung low.
    EXPECT_LT(lowestBob, pivot->position().y - 1.1f);
    bz::Transform* crates = s.world.Find("Showcase/Crates")->transform();
    ASSERT_EQ(crates->childCount(), 5);
    for (int i = 0; i < crates->childCount(); ++i) {
        bz::Transform* crate = crates->GetChild(i);
        SCOPED_TRACE(crate->gameObject()->name());
        EXPECT_GT(crate->position().y, 0.3f);
        EXPECT_LT(crate->position().y, 3.0f);
        // Settled means slow as well as in place: after the four seconds a crate may creep, but
        // not at 0.5 or faster.
        EXPECT_LT(crate->GetComponent<bz::Rigidbody>()->velocity().Length(), 0.5f);
    }
    EXPECT_LT(ball->position().z, ballStart.z - 2.0f);
}

}  // namespace
}  // namespace demos
