// The player's comforts: the settings switches (kept across runs, put into effect at scene
// load, vibration silent when off) and pause (game time stops, the run resumes as it was).
#include "tests/game/game_fixture.h"

#include "engine/audio/audio_system.h"
#include "engine/core/time.h"
#include "engine/render/render_system.h"
#include "game/ui/pause_menu.h"
#include "game/ui/settings_menu.h"
#include "tests/support/temp_dir.h"

namespace game::test {
namespace {

// Checks the settings switches and the pause through the process-wide state they change: saved
// keys, vibration, muting, low-end rendering, the frame cap and the time scale. The fixture builds
// the level, hangs both menus on its canvas and steps one frame before a test body runs. The tests
// then call the toggles and pause methods directly, or feed in Escape and focus changes, and
// compare the state after some frames. The last test does without the fixture and opens the same
// settings file twice, so a second world must put into effect what the first one saved.
class ComfortsTest : public LevelTest {
protected:
    // The settings panel with its four switches (pill and knob) and the pause panel.
    void BuildComforts() {
        // The menus are added before their references are filled in, so the batch stays open until
        // the last panel and switch is assigned.
        world.BeginBatch();
        bz::GameObject* canvas = world.Find("Canvas");
        settingsPanel = Obj("SettingsPanel", canvas);
        settingsPanel->SetActive(false);
        pausePanel = Obj("PausePanel", canvas);
        pausePanel->SetActive(false);
        pauseButton = Obj("PauseButton", gamePlayPanel);
        settings = canvas->AddComponent<SettingsMenu>();
        pause = canvas->AddComponent<PauseMenu>();
        // Pointers to the menu's own references, so that one loop body can build a switch and
        // assign it in place.
        bz::Ref<bz::Image>* switches[] = {&settings->soundSwitch, &settings->hapticsSwitch,
                                          &settings->batterySaverSwitch, &settings->lowEndSwitch};
        for (bz::Ref<bz::Image>* s : switches) {
            bz::GameObject* pill = Obj("Switch", settingsPanel);
            // The knob has to stay the pill's first child, because the switch test finds it with
            // GetChild(0).
            Obj("Knob", pill)->AddComponent<bz::UiRect>();
            *s = pill->AddComponent<bz::Image>();
        }
        settings->settingsPanel = settingsPanel;
        pause->pausePanel = pausePanel;
        pause->pauseButton = pauseButton;
        world.EndBatch();
    }
    void SetUp() override {
        // The level comes first: BuildComforts looks up its canvas and puts the pause button under
        // gamePlayPanel.
        BuildLevel();
        BuildComforts();
        Step();
    }

    bz::GameObject *settingsPanel = nullptr, *pausePanel = nullptr, *pauseButton = nullptr;
    SettingsMenu* settings = nullptr;
    PauseMenu* pause = nullptr;
};

TEST_F(ComfortsTest, SwitchesStartOnForSoundAndVibrationAndOffForTheRest) {
    EXPECT_TRUE(SettingsMenu::soundOn());
    EXPECT_TRUE(SettingsMenu::hapticsOn());
    EXPECT_FALSE(SettingsMenu::batterySaverOn());
    EXPECT_FALSE(SettingsMenu::lowEndOn());
    EXPECT_TRUE(bz::Vibration::enabled());
    EXPECT_EQ(bz::Application::targetFrameRate(), 0);
    EXPECT_EQ(settings->soundSwitch->color, settings->onColor);
    EXPECT_EQ(settings->lowEndSwitch->color, settings->offColor);
}

TEST_F(ComfortsTest, EachSwitchFlipsItsOwnSavedKeyAndShowsIt) {
    struct Case {
        void (*toggle)(SettingsMenu&);
        const char* key;
        // The value saved by the first press; the second press must save 1 - after. Sound starts
        // on, so its key goes to 0 and then back to 1.
        int after;
        bz::Image* (*pill)(SettingsMenu&);
    };
    const Case cases[] = {
        {[](SettingsMenu& m) { m.ToggleSound(); }, "key_sound", 0, [](SettingsMenu& m) { return m.soundSwitch.get(); }},
        {[](SettingsMenu& m) { m.ToggleHaptics(); }, "key_haptics", 0,
         [](SettingsMenu& m) { return m.hapticsSwitch.get(); }},
        {[](SettingsMenu& m) { m.ToggleBatterySaver(); }, "key_battery_saver", 1,
         [](SettingsMenu& m) { return m.batterySaverSwitch.get(); }},
        {[](SettingsMenu& m) { m.ToggleLowEnd(); }, "key_low_end", 1,
         [](SettingsMenu& m) { return m.lowEndSwitch.get(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        c.toggle(*settings);
        // The fallback of -1 is neither state, so a key that was never written fails here instead
        // of passing as off.
        EXPECT_EQ(bz::Settings::GetInt(c.key, -1), c.after);
        bz::Image* pill = c.pill(*settings);
        EXPECT_EQ(pill->color, c.after ? settings->onColor : settings->offColor);
        const bz::UiRect* knob = pill->transform()->GetChild(0)->gameObject()->GetComponent<bz::UiRect>();
        EXPECT_EQ(knob->anchorMin.x, c.after ? 1.0f : 0.0f) << "the knob sits on the side of the state";
        c.toggle(*settings);
        EXPECT_EQ(bz::Settings::GetInt(c.key, -1), 1 - c.after) << "a second press flips it back";
    }
}

TEST_F(ComfortsTest, VibrationIsSilentWhileSwitchedOff) {
    // Set before the first resize, so that the empty call list below is owed to the switch and not
    // to the platform.
    bz::Vibration::SetMobilePlatformForTests(true);
    settings->ToggleHaptics();
    rig->ResizeChainsaws(1.0f, SignType::Substract);  // saw damage vibrates on phones
    EXPECT_TRUE(bz::Vibration::calls().empty());
    settings->ToggleHaptics();
    rig->ResizeChainsaws(1.0f, SignType::Substract);
    // Exactly one entry: the resize made while switched off was dropped, not kept for later.
    EXPECT_EQ(bz::Vibration::calls(), std::vector<int>{100});
}

TEST_F(ComfortsTest, TheSoundSwitchMutesEverything) {
    EXPECT_FALSE(bz::Audio::muted());
    settings->ToggleSound();
    EXPECT_TRUE(bz::Audio::muted());
    settings->ToggleSound();
    EXPECT_FALSE(bz::Audio::muted());
}

TEST_F(ComfortsTest, SimpleGraphicsSwitchesTheRenderersLowEndMode) {
    EXPECT_FALSE(bz::LowEndRendering());
    settings->ToggleLowEnd();
    EXPECT_TRUE(bz::LowEndRendering());
    settings->ToggleLowEnd();
    EXPECT_FALSE(bz::LowEndRendering());
}

TEST_F(ComfortsTest, TheBatterySaverCapsTheFrameRateAt30) {
    settings->ToggleBatterySaver();
    EXPECT_EQ(bz::Application::targetFrameRate(), 30);
    settings->ToggleBatterySaver();
    EXPECT_EQ(bz::Application::targetFrameRate(), 0);
}

TEST_F(ComfortsTest, TheSettingsPanelOpensAndCloses) {
    settings->OpenSettings();
    EXPECT_TRUE(settings->isOpen());
    settings->CloseSettings();
    EXPECT_FALSE(settings->isOpen());
}

// Pause: nothing of the run moves while paused, and it goes on from where it stood.
TEST_F(ComfortsTest, PauseStopsGameTimeAndResumeContinuesTheSameRun) {
    gameManager->StartGame();
    Step(30);
    const bz::Vec3 before = player->transform()->position();
    const double timeBefore = bz::Time::time;
    pause->PauseGame();
    ASSERT_TRUE(pause->isPaused());
    EXPECT_TRUE(pausePanel->activeSelf());
    EXPECT_FALSE(pauseButton->activeSelf());
    gameManager->GameOver();  // a delayed call started now must wait for the resume too
    // At 60 frames a second this is as long as the two seconds after the resume, which are enough
    // to show the panel. Only the pause can be holding it back here.
    Step(120);
    EXPECT_EQ(player->transform()->position(), before);
    EXPECT_EQ(bz::Time::time, timeBefore);
    EXPECT_FALSE(gameOverPanel->activeSelf()) << "the game-over panel's delay waits while paused";
    pause->ResumeGame();
    EXPECT_FALSE(pausePanel->activeSelf());
    EXPECT_TRUE(pauseButton->activeSelf());
    StepSeconds(2.0f);
    EXPECT_TRUE(gameOverPanel->activeSelf());
    // Measured from before the pause: the 120 paused frames add nothing, so the difference is 2
    // seconds and not 4. The tolerance is for summing the frame steps.
    EXPECT_NEAR(bz::Time::time - timeBefore, 2.0, 1e-3);
}

TEST_F(ComfortsTest, EscapePausesBacksOutOfSettingsThenResumes) {
    gameManager->StartGame();
    Step();
    // One press takes two frames, key down and key up. Each has its own BeginFrame, so the release
    // is seen and the next call counts as a new press.
    auto PressEscape = [&] {
        bz::Input::BeginFrame();
        bz::Input::SetKey(bz::Key::Escape, true);
        world.Step(kDt);
        bz::Input::BeginFrame();
        bz::Input::SetKey(bz::Key::Escape, false);
        world.Step(kDt);
    };
    PressEscape();
    EXPECT_TRUE(pause->isPaused());
    settings->OpenSettings();
    PressEscape();
    EXPECT_FALSE(settings->isOpen());
    EXPECT_TRUE(pause->isPaused()) << "the first press only closes the settings";
    // The run is still paused here, so this opens the settings over the pause panel once more,
    // this time to leave both through ResumeGame.
    settings->OpenSettings();
    pause->ResumeGame();
    EXPECT_FALSE(settings->isOpen()) << "settings opened from the pause panel close with it";
    PressEscape();
    EXPECT_TRUE(pause->isPaused());
    PressEscape();
    EXPECT_FALSE(pause->isPaused());
}

TEST_F(ComfortsTest, ResumedRunEndsWhereAnUnpausedOneDoes) {
    gameManager->StartGame();
    Step(30);
    pause->PauseGame();
    Step(45);
    pause->ResumeGame();
    Step(30);
    const float pausedRunZ = player->transform()->position().z;
    // 30 frames before the pause and 30 after it, at 6 units a second, give z = 6. Had the 45
    // paused frames counted as well, z would be 10.5.
    EXPECT_NEAR(pausedRunZ, 6.0f * 60.0f / 60.0f, 1e-3f) << "60 frames of running, whatever the pause";
}

TEST_F(ComfortsTest, LosingTheFocusPausesARunningLevelButNotTheMenu) {
    bz::Application::SetFocused(false);
    Step();
    EXPECT_FALSE(pause->isPaused()) << "nothing runs on the menu";
    // Focus is given back before the run starts, so the loss further down is a fresh one that
    // happens during play.
    bz::Application::SetFocused(true);
    Step();
    gameManager->StartGame();
    Step();
    bz::Application::SetFocused(false);
    Step();
    EXPECT_TRUE(pause->isPaused());
    EXPECT_EQ(bz::Time::timeScale, 0.0f);
    bz::Application::SetFocused(true);
    Step(5);
    EXPECT_TRUE(pause->isPaused()) << "coming back leaves the resume to the player";
    pause->ResumeGame();
    EXPECT_EQ(bz::Time::timeScale, 1.0f);
}

TEST_F(ComfortsTest, ASceneThatGoesAwayWhilePausedLeavesTimeRunning) {
    gameManager->StartGame();
    Step();
    pause->PauseGame();
    // The time scale is static and outlives the scene's objects. Left at 0, it would freeze
    // whatever is loaded next.
    world.Destroy(pause->gameObject());  // the scene goes away while paused
    Step();
    EXPECT_EQ(bz::Time::timeScale, 1.0f);
}

TEST_F(ComfortsTest, AfterALossThereIsNothingToPause) {
    gameManager->StartGame();
    Step();
    gameManager->GameOver();
    // No frame is stepped after GameOver, so the loss must block the pause at once, before the
    // delayed panel appears.
    pause->PauseGame();
    EXPECT_FALSE(pause->isPaused());
}

TEST(SettingsAcrossRunsTest, SwitchesAreRememberedInTheSettingsFile) {
    // Declared outside the inner block, so the file is still there when the first world is gone.
    bz::testing::TempDir dir("buzzline-settings");
    {
        ASSERT_EQ(bz::Settings::Open(dir.path()), "");
        bz::Settings::SetInt(SettingsMenu::kHapticsKey, 1);
        bz::World world;
        RegisterAllTypes();
        // No panel or switch images are assigned, so the toggles must work with those references
        // empty.
        SettingsMenu* menu = world.CreateObject("Canvas")->AddComponent<SettingsMenu>();
        menu->ToggleHaptics();
        menu->ToggleSound();
        menu->ToggleBatterySaver();
        // Each switch now holds the opposite of its default, so a second run that read nothing
        // back would fail the checks below.
        menu->ToggleLowEnd();
    }
    // Clears what the first run left behind, so that vibration being off further down comes from
    // the new menu.
    bz::Vibration::Reset();
    ASSERT_EQ(bz::Settings::Open(dir.path()), "") << "a new run reads the file again";
    EXPECT_FALSE(SettingsMenu::hapticsOn());
    EXPECT_FALSE(SettingsMenu::soundOn());
    EXPECT_TRUE(SettingsMenu::batterySaverOn());
    bz::World world;
    world.CreateObject("Canvas")->AddComponent<SettingsMenu>();
    EXPECT_FALSE(bz::Vibration::enabled()) << "the saved switch is in effect from the scene's load";
    EXPECT_TRUE(bz::Audio::muted());
    EXPECT_TRUE(bz::LowEndRendering());
    EXPECT_EQ(bz::Application::targetFrameRate(), 30);
    // These services are shared by the whole test process. Going back to memory also lets go of
    // the settings file before the directory is removed.
    bz::Vibration::Reset();
    bz::Settings::OpenInMemory();
}

}  // namespace
}  // namespace game::test
