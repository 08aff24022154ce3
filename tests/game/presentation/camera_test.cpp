/*
 * Drives the level camera through its follow, target changes, countdown, offset switches and field
 * of view kicks, then checks the size an adaptive orthographic camera takes and how still a
 * running player stands on screen. SetUp builds the level and hands the controller its countdown
 * text and poses; each test then sets fields or calls a method, advances frames with Step or
 * StepSeconds, and reads back the transform, the camera or the game state. The follow depends on
 * the game state, so tests of it call StartGame first. Screen size and time scale are shared
 * settings, so a test sets the ones it relies on itself.
 */
#include "tests/game/game_fixture.h"

#include <algorithm>
#include <cmath>

#include "game/presentation/adaptive_camera_controller.h"

namespace game::test {
namespace {

class CameraTest : public LevelTest {
protected:
    void SetUp() override {
        BuildLevel();
        countdown = Obj("CountDown")->AddComponent<bz::Text>();
        // Hidden from the outset, so a test that finds the text active knows that the countdown
        // showed it.
        countdown->gameObject()->SetActive(false);
        cameraController->countDownText = countdown;
        // The countdown carries the camera from the init pose to the end pose, so the pitch goes
        // from 60 to 30 degrees and the countdown test can read 30 at the end.
        cameraController->startInitPos = {0.0f, 20.0f, -20.0f};
        cameraController->startEndPos = {0.0f, 8.0f, -10.0f};
        cameraController->startInitRot = {60.0f, 0.0f, 0.0f};
        cameraController->startEndRot = {30.0f, 0.0f, 0.0f};
        Step();
    }
    bz::Text* countdown = nullptr;
};

TEST_F(CameraTest, FollowsOnlyWhileStartedWithinItsBox) {
    camera->transform()->SetPosition({0.0f, 8.0f, -10.0f});
    player->transform()->SetPosition({0.0f, 0.0f, 5.0f});
    Step(10);
    EXPECT_EQ(camera->transform()->position(), (bz::Vec3{0.0f, 8.0f, -10.0f})) << "no follow before the start";
    gameManager->StartGame();
    // With no forward speed the player stays where the test puts it, so the camera has a fixed
    // point to settle on.
    runner->forwardMovementSpeed = 0.0f;
    player->transform()->SetPosition({10.0f, 0.0f, 5.0f});
    // Five seconds let the smoothing die out. The player's x of 10 lies outside the box and gives
    // 2, while z ends at 5 - 10 = -5, with a looser tolerance because it is approached gradually.
    StepSeconds(5.0f);
    const bz::Vec3 p = camera->transform()->position();
    EXPECT_NEAR(p.x, 2.0f, 1e-3f) << "x is clamped to the box";
    EXPECT_NEAR(p.z, -5.0f, 1e-2f);
    EXPECT_NEAR(p.y, 8.0f, 1e-3f);
    gameManager->GameOver();
    // A jump to z = 50 would pull a following camera far along within the second, so the exact
    // comparison shows that the follow has stopped altogether.
    player->transform()->SetPosition({0.0f, 0.0f, 50.0f});
    StepSeconds(1.0f);
    EXPECT_EQ(camera->transform()->position(), p) << "after a loss the camera stays";
}

TEST_F(CameraTest, ATargetThatGoesAwayStopsTheFollow) {
    gameManager->StartGame();
    bz::GameObject* other = Obj("Other");
    cameraController->SetTarget(other->transform());
    // The controller still has this transform as its target when the object goes, and the three
    // frames after it run the follow without one. Neither index asked for afterwards may bring a
    // target back.
    world.Destroy(other);
    Step(3);
    cameraController->SetCinematicTarget(2);
    EXPECT_FALSE(cameraController->target);
    cameraController->SetCinematicTarget(0);
    EXPECT_FALSE(cameraController->target) << "firstTarget is not set in this scene";
}

TEST_F(CameraTest, CountdownShowsThreeTwoOneGoAndStartsTheLevel) {
    cameraController->StartCountDown();
    EXPECT_TRUE(gamePlayPanel->activeSelf());
    EXPECT_TRUE(countdown->gameObject()->activeSelf());
    EXPECT_EQ(countdown->text(), "3");
    std::vector<std::string> shown{"3"};
    int startedFrame = -1;
    // The start is expected near frame 180, so 200 frames leave about twenty in which GO! can be
    // seen.
    for (int frame = 0; frame < 200; ++frame) {
        Step();
        // Only a change of text is recorded, so a digit that stands for many frames gives one
        // entry and the list shows the order of the texts.
        if (shown.back() != countdown->text()) shown.push_back(countdown->text());
        if (startedFrame < 0 && gameManager->gameState() == GameState::Started) startedFrame = frame;
        // Checked on each frame that shows GO!, so the text can never be up while the level has
        // yet to start.
        if (shown.back() == "GO!") {
            EXPECT_EQ(gameManager->gameState(), GameState::Started);
        }
    }
    // An assert, because the indexed checks below need these entries. More than four are allowed,
    // since only the first three and the last are compared.
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(shown[0], "3");
    EXPECT_EQ(shown[1], "2");
    EXPECT_EQ(shown[2], "1");
    EXPECT_EQ(shown.back(), "GO!");
    EXPECT_NEAR(startedFrame, 180, 2);
    EXPECT_NEAR(camera->transform()->eulerAngles().x, 30.0f, 1e-3f);
    cameraController->StartCountDown();  // only once per scene
    EXPECT_TRUE(countdown->gameObject()->activeSelf());
    // A second countdown would keep the text up for about three more seconds, so its being hidden
    // after 0.6 s shows that the repeated call started nothing.
    StepSeconds(0.6f);
    EXPECT_FALSE(countdown->gameObject()->activeSelf());
}

TEST_F(CameraTest, NoCountdownJumpsToThePlayPoseAndStartsAtOnce) {
    cameraController->hasCountdown = false;
    cameraController->StartCountDown();
    EXPECT_EQ(gameManager->gameState(), GameState::Started);
    EXPECT_EQ(camera->transform()->position(), cameraController->startEndPos);
    EXPECT_FALSE(countdown->gameObject()->activeSelf());
    // The text is shown by hand because this path never shows it. That it is hidden again within
    // 0.55 s proves that the delayed hiding runs without a countdown too.
    countdown->gameObject()->SetActive(true);
    StepSeconds(0.55f);
    EXPECT_FALSE(countdown->gameObject()->activeSelf());
}

TEST_F(CameraTest, OffsetSwitchFlipsTheFollowModeAndTurnsSmoothly) {
    camera->transform()->SetLocalEulerAngles({30.0f, 0.0f, 0.0f});
    cameraController->SetCurrentOffset({0.0f, 12.0f, -6.0f}, {50.0f, 0.0f, 0.0f}, false, true);
    EXPECT_TRUE(cameraController->onlyOnLate);
    EXPECT_EQ(cameraController->currentOffset(), (bz::Vec3{0.0f, 12.0f, -6.0f}));
    // The switch also replaces the limits on x: the follow test above is held at 2, whereas here
    // the camera may go 50 to either side.
    EXPECT_EQ(cameraController->moveBoundaries.xMin, -50.0f);
    EXPECT_EQ(cameraController->moveBoundaries.xMax, 50.0f);
    StepSeconds(0.5f);
    // Halfway through a turn from 30 to 50 degrees the pitch should be near 40. The band from 35
    // to 45 rules out both a jump and a turn that has barely begun, and 1.1 s in all is enough to
    // finish it.
    const float mid = camera->transform()->localEulerAngles().x;
    EXPECT_GT(mid, 35.0f);
    EXPECT_LT(mid, 45.0f);
    StepSeconds(0.6f);
    EXPECT_NEAR(camera->transform()->localEulerAngles().x, 50.0f, 1e-3f);
    cameraController->SetCurrentOffset({3.0f, 60.0f, 0.0f}, {50.0f, 0.0f, 0.0f}, true, false);
    // No frame is stepped after the call, so the position is set at once. The height of 60 is cut
    // to 50, while 3 and 0 lie within the limits and pass unchanged.
    EXPECT_EQ(camera->transform()->position(), (bz::Vec3{3.0f, 50.0f, 0.0f})) << "the offset as a clamped position";
}

// Turning to the second target (the chest) takes the cinematic pose when the camera has
// one, and changes only the target when it has none.
TEST_F(CameraTest, TheSecondTargetTakesTheCinematicPoseWhenItHasOne) {
    struct Case {
        bool hasPose;
        bz::Vec3 offset;
        float angle;
    };
    const Case cases[] = {
        {true, {0.0f, 7.5f, -4.5f}, 72.0f},
        {false, {0.0f, 12.0f, -6.0f}, 50.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hasPose ? "with a pose" : "without");
        bz::GameObject* chest = Obj(c.hasPose ? "ChestA" : "ChestB");
        cameraController->secondTarget = chest->transform();
        cameraController->hasCinematicPose = c.hasPose;
        // The pose is filled in for both cases, so hasCinematicPose alone decides whether it is
        // used.
        cameraController->cinematicOffset = {0.0f, 7.5f, -4.5f};
        cameraController->cinematicRotation = {72.0f, 0.0f, 0.0f};
        camera->transform()->SetLocalEulerAngles({30.0f, 0.0f, 0.0f});
        cameraController->SetCurrentOffset({0.0f, 12.0f, -6.0f}, {50.0f, 0.0f, 0.0f}, false, false);
        // The change of target has to deal with a turn that is still running: with a pose the turn
        // must end at 72 degrees, without one it must carry on to the arena's 50.
        StepSeconds(0.3f);  // the arena's turn under way
        cameraController->SetCinematicTarget(1);
        EXPECT_EQ(cameraController->target.get(), chest->transform());
        EXPECT_EQ(cameraController->currentOffset(), c.offset);
        StepSeconds(1.2f);
        EXPECT_NEAR(camera->transform()->localEulerAngles().x, c.angle, 1e-3f);
    }
}

TEST_F(CameraTest, FieldOfViewKicksSpringBackAtAnEighthOfADegreePerFrame) {
    cameraController->positiveFOVSpring = 1.1f;
    cam->fieldOfView = 60.0f;
    cameraController->FOVSpring(true);
    // The kick multiplies the current value, 60 * 1.1 = 66, and each frame then takes off 0.125.
    EXPECT_FLOAT_EQ(cam->fieldOfView, 66.0f);
    Step();
    EXPECT_FLOAT_EQ(cam->fieldOfView, 65.875f);
    Step(10);
    cameraController->negativeFOVSpring = 0.9f;
    // Eleven frames after the kick this is 66 - 11 * 0.125 = 64.625, still above the first rest of
    // 60. Ending at this value shows that the second kick replaced the old rest.
    const float now = cam->fieldOfView;
    cameraController->FOVSpring(false);  // takes the value of this moment as its rest
    Step(200);
    EXPECT_FLOAT_EQ(cam->fieldOfView, now);
}

TEST_F(CameraTest, AFieldOfViewKickHoldsWhileThePauseHoldsGameTime) {
    cameraController->positiveFOVSpring = 1.1f;
    cam->fieldOfView = 60.0f;
    cameraController->FOVSpring(true);
    Step();
    ASSERT_FLOAT_EQ(cam->fieldOfView, 65.875f);
    bz::Time::timeScale = 0.0f;
    Step(120);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 65.875f) << "paused: the kick does not spring back";
    bz::Time::timeScale = 1.0f;
    // One frame after the pause takes off one step only, 65.875 - 0.125 = 65.75, so the 120 paused
    // frames are not made up for.
    Step();
    EXPECT_FLOAT_EQ(cam->fieldOfView, 65.75f) << "resumed: it goes on from where it stood";
    // The remaining 5.75 degrees need 46 frames. Running 100 shows that the spring stops at 60 and
    // does not pass it.
    Step(100);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 60.0f);
}

TEST(AdaptiveCameraTest, KeepsTheSceneWidthAcrossScreenShapes) {
    RegisterAllTypes();
    bz::World world;
    struct Case {
        int w, h;
        float size;
    };
    // Half the visible width is the size times w / h. Both rows give 5: 8.888889 * 1080 / 1920 and
    // 2.8125 * 1920 / 1080.
    for (const Case& c : {Case{1080, 1920, 8.888889f}, Case{1920, 1080, 2.8125f}}) {
        bz::Screen::SetSize(c.w, c.h);
        bz::GameObject* go = world.CreateObject("Cam");
        auto* cam = go->AddComponent<bz::Camera>();
        // Set before the controller is added. No frame is stepped before the check, so the
        // controller must work out the size as it is added, from the camera and screen it finds
        // then.
        cam->orthographic = true;
        go->AddComponent<AdaptiveCameraController>();
        EXPECT_NEAR(cam->orthographicSize, c.size, 1e-4f) << c.w << "x" << c.h;
    }
}

}  // namespace
}  // namespace game::test

namespace game::test {
namespace {

// How far the runner moves on screen from one drawn frame to the next while it runs
// straight behind a settled camera: the largest change in pixels over two seconds.
class CameraSmoothnessTest : public LevelTest, public ::testing::WithParamInterface<int> {};

TEST_P(CameraSmoothnessTest, TheRunnerStandsStillOnScreenWhileItRunsStraight) {
    const int fps = GetParam();
    const float dt = 1.0f / static_cast<float>(fps);
    BuildLevel();
    // The level's camera: behind and above, tilted down, smooth time 0.12 s; its runner at 9 units/s.
    cameraController->cameraOffset = {0.0f, 6.2f, -5.8f};
    cameraController->smoothFactor = 0.12f;
    cameraController->moveBoundaries = {-1.4f, 1.4f, 1.0f, 40.0f, -50.0f, 10000.0f};
    cam->fieldOfView = 62.0f;
    camera->transform()->SetPosition({0.0f, 6.2f, -5.8f});
    camera->transform()->SetEulerAngles({32.0f, 0.0f, 0.0f});
    runner->forwardMovementSpeed = 9.0f;
    Step();
    gameManager->StartGame();
    // One second is about eight times the smooth time of 0.12 s, so the lag behind the runner has
    // become constant before measuring starts.
    Step(fps, dt);  // the follow settles behind the running runner

    const int width = 1080, height = 1920;
    auto onScreen = [&] { return cam->WorldToScreenPoint(player->transform()->position(), width, height); };
    bz::Vec3 last = onScreen();
    float largest = 0.0f;
    // Twice the frame rate gives two seconds at each rate, so all three cases cover the same
    // stretch of road.
    for (int i = 0; i < 2 * fps; ++i) {
        Step(1, dt);
        const bz::Vec3 now = onScreen();
        // The largest step is kept and not the average, so a single jerk among smooth frames fails
        // the test.
        largest = std::max(largest, std::hypot(now.x - last.x, now.y - last.y));
        last = now;
    }
    EXPECT_LT(largest, 1.0f) << largest << " pixels from one frame to the next at " << fps << " frames a second";
    // After about three seconds at 9 units a second the runner should be near z = 27. Without this
    // check a runner that never moved would pass as perfectly steady.
    EXPECT_GT(player->transform()->position().z, 2.9f * 9.0f) << "the runner ran";
}

// The lambda names the cases 30fps, 60fps and 120fps. Test names in GoogleTest must be unique and
// may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(FrameRates, CameraSmoothnessTest, ::testing::Values(30, 60, 120),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "fps"; });

}  // namespace
}  // namespace game::test
