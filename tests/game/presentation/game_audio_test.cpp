// The game's sounds on a level built in code, heard by the audio system's bookkeeping
// (no output: the same states as with a device).
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/register.h"
#include "engine/ui/button.h"
#include "game/presentation/game_audio.h"
#include "tests/game/game_fixture.h"

namespace game::test {
namespace {

// The clip holds seconds * 1000 samples, so 0.5 s is 500 of them; this length decides when a voice
// drops out of the checks.
std::shared_ptr<bz::AudioClip> Clip(const char* name, double seconds = 0.5) {
    auto c = std::make_shared<bz::AudioClip>();
    c->name = name;
    c->sampleRate = 1000;
    c->samples.assign(static_cast<size_t>(seconds * 1000), 1000);
    return c;
}

class GameAudioTest : public LevelTest {
protected:
    void SetUp() override {
        bz::RegisterAudioTypes();
        BuildLevel();
        // The checks ask this world's audio system what is sounding, rather than the component
        // that started it.
        audio = &bz::AudioSystem::Of(world);
        world.BeginBatch();
        bz::GameObject* holder = Obj("Audio");
        sounds = holder->AddComponent<GameAudio>();
        // The order matters: the pitch test changes sounds[1], which has to stay Coin. The two
        // numbers are the volume and the pitch variation.
        for (SoundType s : {SoundType::GateBlue, SoundType::Coin, SoundType::Win, SoundType::Lose, SoundType::UiClick,
                            SoundType::SceneryBreak})
            sounds->sounds.push_back({s, Clip(Name(s)), 0.5f, 0.0f});
        sounds->sounds.push_back({SoundType::GateRed, nullptr, 1.0f, 0.0f});  // no clip: silent
        music = Obj("Music", holder)->AddComponent<bz::AudioSource>();
        music->clip = Clip("music", 4.0);
        music->loop = true;
        music->spatial = false;
        music->playOnEnable = true;
        sounds->music = music;
        // A button on a panel that is hidden when the scene starts.
        replay = Obj("ReplayButton", gameOverPanel)->AddComponent<bz::Button>();
        gameOverPanel->SetActive(false);
        world.EndBatch();
        Step();
    }

    // A sound added to the table above needs a case here, or its clip is named "other" and the
    // checks cannot tell which one it was.
    static const char* Name(SoundType s) {
        switch (s) {
            case SoundType::GateBlue: return "gate_blue";
            case SoundType::Coin: return "coin";
            case SoundType::Win: return "win";
            case SoundType::Lose: return "lose";
            case SoundType::UiClick: return "ui_click";
            case SoundType::SceneryBreak: return "scenery_break";
            default: return "other";
        }
    }
    // Names of the clips sounding now, oldest first.
    std::vector<std::string> Playing() const {
        std::vector<std::string> out;
        for (const auto& v : audio->oneShots()) out.push_back(v.clip->name);
        return out;
    }

    bz::AudioSystem* audio = nullptr;
    GameAudio* sounds = nullptr;
    bz::AudioSource* music = nullptr;
    bz::Button* replay = nullptr;
};

TEST_F(GameAudioTest, NamedSoundsPlayTheirClipAtTheirVolumeWherever) {
    GameAudio::Play(SoundType::GateBlue, {1.0f, 0.0f, 20.0f});
    GameAudio::Play(SoundType::Win);
    GameAudio::Play(SoundType::GateRed, {});   // an entry without a clip
    GameAudio::Play(SoundType::ChestLand, {});  // no entry at all
    // Neither of the last two calls takes up a voice. The list must hold two entries before it is
    // indexed below.
    ASSERT_EQ(Playing(), (std::vector<std::string>{"gate_blue", "win"}));
    const auto voices = audio->oneShots();
    EXPECT_TRUE(voices[0].spatial);
    EXPECT_EQ(voices[0].position, (bz::Vec3{1.0f, 0.0f, 20.0f}));
    EXPECT_FALSE(voices[1].spatial);
    EXPECT_EQ(voices[0].volume, 0.5f);
    // Just past the 0.5 s of the clips.
    StepSeconds(0.6f);
    EXPECT_TRUE(Playing().empty()) << "each plays once";
}

TEST_F(GameAudioTest, PitchVariationStepsThroughLowMiddleHigh) {
    sounds->sounds[1].pitchVariation = 0.1f;  // Coin
    // All four start in one frame, so none has ended when the pitches are read. The steps follow a
    // fixed cycle, 1 - 0.1, 1, 1 + 0.1, and the fourth play starts it over.
    for (int i = 0; i < 4; ++i) GameAudio::Play(SoundType::Coin);
    std::vector<float> pitches;
    for (const auto& v : audio->oneShots()) pitches.push_back(v.pitch);
    ASSERT_EQ(pitches.size(), 4u);
    EXPECT_FLOAT_EQ(pitches[0], 0.9f);
    EXPECT_FLOAT_EQ(pitches[1], 1.0f);
    EXPECT_FLOAT_EQ(pitches[2], 1.1f);
    EXPECT_FLOAT_EQ(pitches[3], 0.9f);
}

TEST_F(GameAudioTest, WithoutAGameAudioNothingPlaysAndNothingIsLogged) {
    // The capture starts before the object is destroyed, so the removal itself has to be silent in
    // the log too.
    bz::Log::Capture log;
    bz::Destroy(sounds->gameObject());
    // This frame lets the destruction take effect before Instance is read.
    Step();
    EXPECT_EQ(GameAudio::Instance(), nullptr);
    GameAudio::Play(SoundType::Coin);
    GameAudio::PlayCut(SoundType::SceneryBreak, {});
    rig->UpdateCoins(5);
    EXPECT_EQ(audio->activeOneShots(), 0);
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(GameAudioTest, TheLevelsEventsPlayTheirSounds) {
    rig->UpdateCoins(10);
    rig->UpdateCoins(0);  // nothing paid, no ring
    EXPECT_EQ(Playing(), (std::vector<std::string>{"coin"}));
    gameManager->StartGame();
    gameManager->GameOver();
    // No frame has passed, so the coin is still in the list; the newest sound is at the back.
    EXPECT_EQ(Playing().back(), "lose");
}

TEST_F(GameAudioTest, WinningPlaysTheFanfare) {
    gameManager->StartGame();
    gameManager->GameFinished();
    EXPECT_EQ(Playing(), (std::vector<std::string>{"win"}));
}

TEST_F(GameAudioTest, EveryButtonClicksEvenOnAPanelHiddenAtTheStart) {
    // The panel is still hidden here, so the click sound has to be wired to buttons on inactive
    // objects as well.
    replay->Click();
    auto voices = audio->oneShots();
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(voices[0].clip->name, "ui_click");
    EXPECT_FALSE(voices[0].spatial);
}

TEST_F(GameAudioTest, MusicIsQuietOnTheMenuLouderInTheRunAndFadesWhenTheLevelEnds) {
    sounds->menuMusicVolume = 0.3f;
    sounds->runMusicVolume = 0.2f;
    sounds->musicFadeSeconds = 1.0f;
    // The volumes were changed after the scene began, and the music takes them up in the next
    // frame.
    Step();
    EXPECT_TRUE(music->isPlaying());
    EXPECT_FLOAT_EQ(music->volume, 0.3f);
    gameManager->StartGame();
    Step();
    EXPECT_FLOAT_EQ(music->volume, 0.2f);
    gameManager->GameOver();
    // Half of the one-second fade from 0.2 leaves 0.1. The clip is a 4 s loop, so the stop checked
    // last comes from the fade and not from the clip's end.
    StepSeconds(0.5f);
    EXPECT_NEAR(music->volume, 0.1f, 0.01f);
    EXPECT_TRUE(music->isPlaying());
    StepSeconds(0.6f);
    EXPECT_FALSE(music->isPlaying());
}

}  // namespace
}  // namespace game::test
