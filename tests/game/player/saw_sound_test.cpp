// The saws' motor: its pitch follows the speed level, revs on a cut, and dies with the run.
#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/audio/register.h"
#include "game/player/saw_sound_controller.h"
#include "game/presentation/game_audio.h"
#include "tests/game/game_fixture.h"

namespace game::test {
namespace {

class SawSoundTest : public LevelTest {
protected:
    void SetUp() override {
        bz::RegisterAudioTypes();
        BuildLevel();
        // One second of sound at 1000 samples a second, looped, so a motor that falls silent later
        // was stopped and did not just run out.
        auto idle = std::make_shared<bz::AudioClip>();
        idle->sampleRate = 1000;
        idle->samples.assign(1000, 500);
        world.BeginBatch();
        for (int i = 0; i < 2; ++i) {
            bz::GameObject* motor = Obj("Motor", saws[i].saw);
            source[i] = motor->AddComponent<bz::AudioSource>();
            source[i]->clip = idle;
            source[i]->loop = true;
            source[i]->playOnEnable = true;
            source[i]->volume = 0.4f;
            motor_[i] = motor->AddComponent<SawSoundController>();
        }
        // A detune other than 1 sets the two motors apart: 1.0 and 1.05 at level 1.
        motor_[1]->detune = 1.05f;
        world.EndBatch();
        Step();
        gameManager->StartGame();
    }
    // Level 1 gives log(1) = 0 and so the plain detune; level 6 adds log(6) = 1.79 times
    // speedPitch before the detune. The cap at maxPitch is not included, so this holds only below
    // it.
    float Expected(float level, float detune = 1.0f) const {
        return detune * (1.0f + motor_[0]->speedPitch * std::log(level));
    }

    bz::AudioSource* source[2] = {};
    SawSoundController* motor_[2] = {};
};

TEST_F(SawSoundTest, PitchClimbsWithTheSpeedLevelAndGlidesThere) {
    EXPECT_TRUE(source[0]->isPlaying());
    EXPECT_FLOAT_EQ(source[0]->pitch, 1.0f);
    EXPECT_FLOAT_EQ(source[1]->pitch, 1.05f);
    rig->SpeedChainsaws(25.0f, SignType::Add);  // level 1 -> 6
    Step();
    EXPECT_GT(source[0]->pitch, 1.0f);
    EXPECT_LT(source[0]->pitch, Expected(6.0f)) << "it glides, not jumps";
    StepSeconds(1.0f);
    EXPECT_NEAR(source[0]->pitch, Expected(6.0f), 1e-3f);
    EXPECT_NEAR(source[1]->pitch, Expected(6.0f, 1.05f), 1e-3f);
    rig->SpeedChainsaws(2.0f, SignType::Divide);  // 6 -> 4
    StepSeconds(1.0f);
    EXPECT_NEAR(source[0]->pitch, Expected(4.0f), 1e-3f);
    // Far up the level the pitch stops at maxPitch.
    rig->SpeedChainsaws(500.0f, SignType::Multiply);
    StepSeconds(1.0f);
    EXPECT_NEAR(source[0]->pitch, motor_[0]->maxPitch, 1e-3f);
}

TEST_F(SawSoundTest, ACutRevsEverySawForAMoment) {
    bz::GameObject* holder = Obj("Audio");
    holder->AddComponent<GameAudio>();
    // This GameAudio has been given no sounds, so the rev does not depend on a clip. PlayCut
    // reaches both motors without being handed either.
    GameAudio::PlayCut(SoundType::SceneryBreak, {});
    EXPECT_TRUE(motor_[0]->isCutting());
    EXPECT_TRUE(motor_[1]->isCutting());
    StepSeconds(0.2f);
    EXPECT_GT(source[0]->pitch, 1.1f);
    // TargetPitch is where the pitch is heading, the source's pitch is how far the glide has got,
    // so only the first is compared closely with cutPitch.
    EXPECT_NEAR(motor_[0]->TargetPitch(), motor_[0]->cutPitch, 1e-5f);
    StepSeconds(1.0f);
    EXPECT_FALSE(motor_[0]->isCutting());
    EXPECT_NEAR(source[0]->pitch, 1.0f, 1e-3f);
}

TEST_F(SawSoundTest, TheMotorDiesWhenTheRunIsLost) {
    rig->ResizeChainsaws(10.0f, SignType::Divide);  // below the minimum: lost
    // The fade below starts from the loss, so the test ends here if the run is still on.
    ASSERT_EQ(gameManager->gameState(), GameState::GameOver);
    StepSeconds(0.4f);
    EXPECT_TRUE(source[0]->isPlaying());
    EXPECT_LT(source[0]->volume, 0.25f);
    EXPECT_LT(source[0]->pitch, 0.95f);
    // This makes 0.9 s since the loss: the motor first sinks from its volume of 0.4, then stops.
    StepSeconds(0.5f);
    EXPECT_FALSE(source[0]->isPlaying());
    EXPECT_FALSE(source[1]->isPlaying());
}

}  // namespace
}  // namespace game::test
