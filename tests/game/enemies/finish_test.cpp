/*
 * Lays a finish in the test arena and checks how it behaves from the crossing of the line to the
 * win. Most tests call LayFinish first, since it fills the pointers they share, then start the
 * game, call RemoveFinalCollider and step the world. Frames of 0.25 s divide the waits and the
 * drop evenly, so each stage falls on a frame that can be counted. Other tests set the waits to
 * zero, leave the markers out or end the game early, and the last one builds a smaller finish of
 * its own.
 */
#include "engine/fx/camera_shake.h"
#include "tests/game/enemies/arena_fixture.h"

namespace game::test {
namespace {

class FinishTest : public ArenaTest {
protected:
    // The finish as the road lays it: line, barrier, final collider, chest over its goal,
    // the effect point, and the scene's two markers (either may be left out).
    void LayFinish(bool goalMarker = true, bool effectMarker = true) {
        BuildArena(1);
        // The component is added before its references are assigned, so the whole hierarchy is
        // wired inside one batch.
        world.BeginBatch();
        if (goalMarker) goalP = Obj("ChestGoalPosition");
        if (effectMarker) effectP = Obj("ChestGoalEffectPosition");
        camera->AddComponent<bz::CameraShake>();
        // The camera and the runner share one marker; without it both get null explicitly.
        cameraController->secondTarget = effectP ? effectP->transform() : nullptr;
        runner->chestGoalEffectPosition = effectP ? effectP->transform() : nullptr;
        root = Obj("Finish");
        // With the root at z 100, the local offsets put the chest at (0, 8, 120) and its goal at
        // (0, 0, 120), a drop of 8 units.
        root->transform()->SetPosition({0.0f, 0.0f, 100.0f});
        line = Obj("FinishLine", root);
        back = Obj("BackCollider", root);
        back->SetActive(false);
        finalCollider = Obj("FinalCollider", root);
        chest = Obj("Chest", root);
        chest->transform()->SetLocalPosition({0.0f, 8.0f, 20.0f});
        chestAnimator = chest->AddComponent<bz::Animator>();
        auto controller = std::make_shared<bz::AnimatorController>();
        controller->AddParameter("open").AddState("Closed", nullptr);
        chestAnimator->controller = controller;
        goal = Obj("Goal", root);
        goal->transform()->SetLocalPosition({0.0f, 0.0f, 20.0f});
        effect = Obj("Effect", root);
        effect->transform()->SetLocalPosition({0.0f, 0.5f, 20.0f});
        finish = root->AddComponent<FinishController>();
        finish->finishLine = line;
        finish->backCollider = back;
        finish->finishCollider = finalCollider;
        finish->chest = chest;
        finish->chestGoalPosition = goal->transform();
        finish->chestEffectPosition = effect->transform();
        // At a rate of 1 the drop takes 1 s, which is four frames of 0.25 s; the suspense takes
        // two such frames and the pause after landing three.
        finish->chestDropSpeed = 1.0f;
        finish->dropTimeSuspense = 0.5f;
        finish->afterDropTime = 0.75f;
        world.EndBatch();
    }

    // All null until LayFinish runs; goalP and effectP stay null when their markers are left out.
    bz::GameObject *goalP = nullptr, *effectP = nullptr, *root = nullptr, *line = nullptr, *back = nullptr,
                   *finalCollider = nullptr, *chest = nullptr, *goal = nullptr, *effect = nullptr;
    bz::Animator* chestAnimator = nullptr;
    FinishController* finish = nullptr;
};

TEST_F(FinishTest, LayingHidesTheChestAndMovesTheGoalMarkerAndTheLineActsOnce) {
    LayFinish();
    EXPECT_FALSE(chest->activeSelf());
    EXPECT_EQ(goalP->transform()->position(), goal->transform()->position());
    EXPECT_EQ(FinishController::instance(), finish);
    finish->EnterFinish();
    EXPECT_FALSE(line->activeSelf());
    EXPECT_TRUE(back->activeSelf());
    EXPECT_TRUE(infinite->activeSelf());
    // Switched off by hand, so that a second crossing that switched it on again would show.
    back->SetActive(false);
    finish->EnterFinish();
    EXPECT_FALSE(back->activeSelf()) << "a second crossing changes nothing";
}

TEST_F(FinishTest, TheChestSequenceRunsHalfASecondSuspenseTheDropAndThePause) {
    LayFinish();
    gameManager->StartGame();
    const float dt = 0.25f;
    infinite->SetActive(true);  // the fight's hint
    finish->RemoveFinalCollider();
    // Shown at once, with the camera turned to the landing point before the suspense.
    EXPECT_TRUE(chest->activeSelf());
    EXPECT_FALSE(infinite->activeSelf()) << "the fight's hint goes with the fight";
    EXPECT_EQ(cameraController->target.get(), effectP->transform());
    EXPECT_EQ(effectP->transform()->position(), effect->transform()->position());
    // Read after the call, because this is where the drop starts from.
    const bz::Vec3 top = chest->transform()->position();
    Step(1, dt);  // inside the suspense of 0.5 s
    EXPECT_EQ(chest->transform()->position(), top);
    // Four drop frames: t = 0.25, 0.5, 0.75, 1, the first in the frame the suspense ends.
    const bz::Vec3 landing = goal->transform()->position();
    bz::CameraShake* shake = camera->GetComponent<bz::CameraShake>();
    // Each frame is compared with the curve between the two world positions, so the path is
    // checked and not only its ends. The last drop frame reaches t = 1 without a shake yet.
    for (float t : {0.25f, 0.5f, 0.75f, 1.0f}) {
        Step(1, dt);
        EXPECT_NEAR(bz::Distance(chest->transform()->position(), bz::Slerp(top, landing, t)), 0.0f, 1e-3f) << t;
        EXPECT_EQ(shake->shakeCount(), 0);
    }
    Step(1, dt);  // the landing steps on the fifth
    EXPECT_EQ(chest->transform()->position(), landing);
    EXPECT_EQ(shake->shakeCount(), 1);
    // Landing alone does not win: the state changes only when the pause has run out, on the ninth
    // frame after the call.
    EXPECT_EQ(gameManager->gameState(), GameState::Started);
    Step(2, dt);
    EXPECT_TRUE(finalCollider->activeSelf());
    Step(1, dt);  // 0.75 s after the landing
    EXPECT_FALSE(finalCollider->activeSelf());
    EXPECT_EQ(gameManager->gameState(), GameState::GameFinished);
    EXPECT_TRUE(chestAnimator->GetBool("open"));
    finish->FinalAnimation();
    root->SetActive(false);
    // Cleared first, because the win has already set it; only a new opening could make it true
    // again.
    chestAnimator->SetBool("open", false);
    finish->FinalAnimation();
    EXPECT_FALSE(chestAnimator->GetBool("open")) << "an inactive finish opens nothing";
}

// The landing is what the player hears and sees: the thud, and smoke where the chest lands,
// not before.
TEST_F(FinishTest, TheChestsLandingIsHeardAndRaisesSmokeWhereItLands) {
    LayFinish();
    ReplaceEffects({EffectType::SmokeHit});
    AddSounds({{SoundType::ChestLand, "chest_land"}});
    gameManager->StartGame();
    finish->RemoveFinalCollider();
    // One frame lies wholly in the suspense and four move the chest, the first of these being the
    // frame in which the suspense ends.
    Step(5, 0.25f);  // the suspense and the drop
    EXPECT_TRUE(Sounding().empty());
    EXPECT_TRUE(Shown(EffectType::SmokeHit).empty());
    Step(1, 0.25f);  // the landing
    EXPECT_EQ(Sounding(), std::vector<std::string>{"chest_land"});
    const std::vector<bz::GameObject*> smoke = Shown(EffectType::SmokeHit);
    ASSERT_EQ(smoke.size(), 1u);
    EXPECT_LT(bz::Distance(smoke[0]->transform()->position(), goal->transform()->position()), 1e-4f);
}

TEST_F(FinishTest, ADropAfterTheLossLandsButWinsNothingAndAZeroRateLandsAtOnce) {
    LayFinish();
    // A rate of zero gives no progress per frame, yet the chest must still arrive instead of
    // hanging in the air.
    finish->chestDropSpeed = 0.0f;
    finish->dropTimeSuspense = 0.0f;
    finish->afterDropTime = 0.0f;
    gameManager->StartGame();
    // The loss comes before the drop begins; the chest still lands and the collider still goes,
    // but the state stays GameOver.
    gameManager->GameOver();
    finish->RemoveFinalCollider();
    Step(3);
    EXPECT_EQ(chest->transform()->position(), goal->transform()->position());
    EXPECT_FALSE(finalCollider->activeSelf());
    EXPECT_EQ(gameManager->gameState(), GameState::GameOver);
    EXPECT_FALSE(chestAnimator->GetBool("open"));
    // Counts the level-complete events, each match adding 1, so zero means that no win was
    // reported.
    int confetti = 0;
    for (const auto& e : bz::Analytics::events()) confetti += e.kind == bz::LevelEventKind::Complete;
    EXPECT_EQ(confetti, 0);
}

TEST_F(FinishTest, MissingMarkersAreSkippedAndTheRestGoesOn) {
    LayFinish(false, false);
    gameManager->StartGame();
    finish->dropTimeSuspense = 0.0f;
    finish->afterDropTime = 0.0f;
    // At a rate of 4 the drop lasts 0.25 s, so with both waits at zero the one second stepped
    // below covers the whole sequence.
    finish->chestDropSpeed = 4.0f;
    finish->RemoveFinalCollider();
    StepSeconds(1.0f);
    EXPECT_EQ(chest->transform()->position(), goal->transform()->position());
    EXPECT_EQ(gameManager->gameState(), GameState::GameFinished);
}

TEST_F(FinishTest, AnEarlyAskForTheFinishDoesNotKeepTheFightOffTheLaidOne) {
    BuildArena(1);
    bz::Log::Capture capture;
    // Asking with no finish laid still gives a non-null controller, which must give way once a
    // real one exists.
    FinishController* early = FinishController::instance();  // before the finish exists
    ASSERT_NE(early, nullptr);
    world.BeginBatch();
    // This local hides the fixture's root, which stays null here because LayFinish is not called.
    bz::GameObject* root = Obj("Finish");
    bz::GameObject* chestObj = Obj("Chest", root);
    auto* laid = root->AddComponent<FinishController>();
    // Only the chest is wired; it is shown within the call itself, so no frame needs to be stepped
    // before the check.
    laid->chest = chestObj;
    world.EndBatch();
    EXPECT_NE(laid, early);
    EXPECT_EQ(FinishController::instance(), laid);
    early->RemoveFinalCollider();  // acts on the laid finish
    EXPECT_TRUE(chestObj->activeSelf());
}

}  // namespace
}  // namespace game::test
