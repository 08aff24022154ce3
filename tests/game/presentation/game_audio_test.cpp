// The game's sounds on a level built in code, heard by the audio system's bookkeeping
// (no output: the same states as with a device).
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/register.h"
#include <set>

#include "engine/services/random.h"
#include "engine/ui/button.h"
#include "game/presentation/game_audio.h"
#include "tests/game/game_fixture.h"

namespace game::test {
namespace {

// Makes a clip of constant samples whose length is what matters: at 1000 samples a second, the
// default 0.5 s gives 500 samples. Tests that wait 0.6 s rely on such a clip having ended by then.
std::shared_ptr<bz::AudioClip> Clip(const char* name, double seconds = 0.5) {
    auto c = std::make_shared<bz::AudioClip>();
    c->name = name;
    c->sampleRate = 1000;
    c->samples.assign(static_cast<size_t>(seconds * 1000), 1000);
    return c;
}

class GameAudioTest : public LevelTest {
protected:
    // Between BeginBatch and EndBatch the sound list, the music's clip and flags and the hidden
    // panel are all put in place, so the first frame finds the scene complete.
    void SetUp() override {
        bz::RegisterAudioTypes();
        BuildLevel();
        audio = &bz::AudioSystem::Of(world);
        world.BeginBatch();
        bz::GameObject* holder = Obj("Audio");
        sounds = holder->AddComponent<GameAudio>();
        // The order matters to the pitch test, which reaches Coin as the second entry. Each entry
        // has volume 0.5 and no pitch variation, so tests that need other values change them.
        for (SoundType s : {SoundType::GateBlue, SoundType::Coin, SoundType::Win, SoundType::Lose, SoundType::UiClick,
                            SoundType::SceneryBreak, SoundType::ObstacleHit, SoundType::SawDamage})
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

    // Gives each clip the name that Playing reports, so a test can compare plain strings. A type
    // added to the list in SetUp needs a case here, or its clip is called "other".
    static const char* Name(SoundType s) {
        switch (s) {
            case SoundType::GateBlue: return "gate_blue";
            case SoundType::Coin: return "coin";
            case SoundType::Win: return "win";
            case SoundType::Lose: return "lose";
            case SoundType::UiClick: return "ui_click";
            case SoundType::SceneryBreak: return "scenery_break";
            case SoundType::ObstacleHit: return "obstacle_hit";
            case SoundType::SawDamage: return "saw_damage";
            default: return "other";
        }
    }
    // Names of the clips sounding now, oldest first.
    std::vector<std::string> Playing() const {
        // The looping music is a source and not a one-shot, so it never appears here, and tests
        // can compare the whole list with the sounds they asked for.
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
    // An assert on the whole list: the two silent requests must have added nothing, and the checks
    // below index both voices.
    ASSERT_EQ(Playing(), (std::vector<std::string>{"gate_blue", "win"}));
    const auto voices = audio->oneShots();
    // Heard where it shows on screen, at its own volume however far away it is.
    EXPECT_FALSE(voices[0].spatial);
    EXPECT_EQ(voices[0].position, (bz::Vec3{1.0f, 0.0f, 20.0f}));
    EXPECT_FLOAT_EQ(voices[0].pan, sounds->PanOf({1.0f, 0.0f, 20.0f}));
    EXPECT_FALSE(voices[1].spatial);
    EXPECT_EQ(voices[1].pan, 0.0f) << "a sound without a place is in the middle";
    EXPECT_EQ(voices[0].volume, 0.5f);
    // Longer than the half-second clips, so a voice that is still listed would have to be
    // repeating.
    StepSeconds(0.6f);
    EXPECT_TRUE(Playing().empty()) << "each plays once";
}

// Panned by the side of the picture a sound is on, up to panWidth at the edges.
TEST_F(GameAudioTest, SoundsArePannedByWhereTheyShowOnScreen) {
    sounds->panWidth = 0.7f;
    const bz::Vec3 camera = cam->transform()->position();
    // A point along the camera's own forward direction shows in the middle of the picture
    // whichever way the camera is tilted, and the camera's own right then moves it purely
    // sideways.
    const bz::Vec3 ahead = camera + cam->transform()->forward() * 20.0f;
    const bz::Vec3 right = cam->transform()->TransformDirection({1.0f, 0.0f, 0.0f});
    struct Case {
        const char* where;
        bz::Vec3 position;
        float low, high;
    } cases[] = {
        {"in the middle", ahead, -0.05f, 0.05f},
        {"a little right", ahead + right * 3.0f, 0.1f, 0.6f},
        {"a little left", ahead - right * 3.0f, -0.6f, -0.1f},
        {"far off to the right", ahead + right * 500.0f, 0.7f, 0.7f},
        {"far off to the left", ahead - right * 500.0f, -0.7f, -0.7f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const float pan = sounds->PanOf(c.position);
        // The small slack allows for float rounding where low and high are the same number.
        EXPECT_GE(pan, c.low - 1e-5f);
        EXPECT_LE(pan, c.high + 1e-5f);
    }
}

TEST_F(GameAudioTest, PitchVariationIsDrawnFromTheSoundStream) {
    sounds->sounds[1].pitchVariation = 0.1f;  // Coin
    // Thirty coins are asked for at one moment, so the rule against repeats must be off. Their
    // volumes add up to 30 * 0.5 = 15, which the budget of 16 lets through in full.
    sounds->repeatSeconds = 0.0f;
    sounds->clusterVolume = 16.0f;
    auto draw = [&] {
        StepSeconds(0.2f);  // a moment of its own
        // A limit of zero clears the voices still sounding from an earlier draw, whose clips
        // outlast the 0.2 s wait. The limit of 64 then leaves room for all thirty, so the list
        // holds this draw alone.
        audio->SetMaxOneShotVoices(0);
        audio->SetMaxOneShotVoices(64);
        for (int i = 0; i < 30; ++i) GameAudio::Play(SoundType::Coin);
        std::vector<float> pitches;
        for (const auto& v : audio->oneShots()) pitches.push_back(v.pitch);
        return pitches;
    };
    // Seeded right before the draw, and again before the second one, so both start from the same
    // place in the stream.
    bz::Random::SeedStreams(7);
    const std::vector<float> pitches = draw();
    ASSERT_EQ(pitches.size(), 30u);
    std::set<float> distinct(pitches.begin(), pitches.end());
    EXPECT_GE(distinct.size(), 25u) << "not a short cycle";
    for (float p : pitches) {
        EXPECT_GE(p, 0.9f);
        EXPECT_LE(p, 1.1f);
    }
    bool cycle = true;
    // The flag survives only if each pitch equals the one three places earlier, so one difference
    // is enough to rule out a cycle of three.
    for (size_t i = 3; i < pitches.size(); ++i) cycle &= pitches[i] == pitches[i - 3];
    EXPECT_FALSE(cycle);
    bz::Random::SeedStreams(7);
    EXPECT_EQ(draw(), pitches) << "the same seed gives the same variations";
}

// A moment's sounds share a volume budget: the first ones at their own volume, the next at
// what is left, and none once too little is left.
TEST_F(GameAudioTest, SoundsOfOneMomentShareTheirVolume) {
    sounds->clusterVolume = 1.2f;
    sounds->clusterSeconds = 0.15f;
    for (auto& e : sounds->sounds) e.volume = 0.5f;
    // Four different types, so that the volume budget and not the rule against repeats is what
    // silences the last.
    for (SoundType s : {SoundType::GateBlue, SoundType::Coin, SoundType::Win, SoundType::Lose}) GameAudio::Play(s);
    std::vector<float> volumes;
    for (const auto& v : audio->oneShots()) volumes.push_back(v.volume);
    ASSERT_EQ(volumes.size(), 3u) << "0.5 + 0.5 + 0.2 leave nothing for the fourth";
    EXPECT_FLOAT_EQ(volumes[0], 0.5f);
    EXPECT_FLOAT_EQ(volumes[1], 0.5f);
    // Compared with a tolerance because 1.2 - 0.5 - 0.5 is not exactly 0.2 in floats.
    EXPECT_NEAR(volumes[2], 0.2f, 1e-5f);
    // Past the window of 0.15 s, so the next sound draws on a fresh budget and gets its full 0.5.
    StepSeconds(0.2f);
    GameAudio::Play(SoundType::UiClick);
    EXPECT_FLOAT_EQ(audio->oneShots().back().volume, 0.5f) << "a later moment has its own";
}

TEST_F(GameAudioTest, ASoundAskedForTwiceAtOnceStartsOnce) {
    sounds->repeatSeconds = 0.05f;
    GameAudio::Play(SoundType::Coin);
    GameAudio::Play(SoundType::Coin);
    GameAudio::Play(SoundType::Win);
    // The second coin falls within the repeat window and is dropped, while the win sound, of
    // another type, starts at the same moment.
    EXPECT_EQ(Playing(), (std::vector<std::string>{"coin", "win"}));
    StepSeconds(0.1f);
    GameAudio::Play(SoundType::Coin);
    // The first coin lasts 0.5 s and is still sounding after 0.1 s, so both coins are listed.
    EXPECT_EQ(Playing(), (std::vector<std::string>{"coin", "win", "coin"}));
}

// The sound of what ends the run is heard first: the saws' damage waits for the obstacle's
// (or the red gate's) sound, the lose sting for both.
TEST_F(GameAudioTest, TheLoseStingWaitsForTheSoundsThatCausedIt) {
    sounds->damageWaitSeconds = 0.3f;
    sounds->loseWaitSeconds = 0.5f;
    gameManager->StartGame();
    Step();
    GameAudio::Play(SoundType::ObstacleHit, {});
    GameAudio::Play(SoundType::SawDamage, {});
    // Ends the run at the moment of the hit. With waits of 0.3 and 0.5 s the damage is due at 0.3
    // s and the sting at 0.8 s, and the checks below fall at 0, 0.2, 0.35, 0.75 and 0.85 s.
    gameManager->GameOver();
    EXPECT_EQ(Playing(), (std::vector<std::string>{"obstacle_hit"}));
    StepSeconds(0.2f);
    EXPECT_EQ(Playing(), (std::vector<std::string>{"obstacle_hit"}));
    StepSeconds(0.15f);
    EXPECT_EQ(Playing(), (std::vector<std::string>{"obstacle_hit", "saw_damage"}));
    // The sting: 0.5 s after the damage it waits for, which itself came 0.3 s late.
    StepSeconds(0.4f);
    // At 0.75 s the obstacle's clip, which ended at 0.5 s, is gone and the damage, which runs
    // until 0.8 s, is the only sound left. A second entry would be a sting that came too early.
    EXPECT_EQ(Playing().size(), 1u) << ::testing::PrintToString(Playing());
    StepSeconds(0.1f);
    EXPECT_EQ(Playing().back(), "lose");
}

// Every cut to the saws, in length or in speed, is heard; a gain never sounds like one.
TEST_F(GameAudioTest, EveryCutToTheSawsSoundsTheDamageAndNoGainDoes) {
    struct Case {
        const char* what;
        bool speed;
        SignType sign;
        float value;
        bool damage;
    };
    // A subtraction carries its amount as a negative number, -15, while a division carries the
    // plain divisor. The expected sound follows from the effect of sign and value together.
    const Case cases[] = {
        {"length +20", false, SignType::Add, 20.0f, false},   {"length -15", false, SignType::Substract, -15.0f, true},
        {"length x2", false, SignType::Multiply, 2.0f, false}, {"length /2", false, SignType::Divide, 2.0f, true},
        {"speed +20", true, SignType::Add, 20.0f, false},     {"speed -15", true, SignType::Substract, -15.0f, true},
        {"speed x2", true, SignType::Multiply, 2.0f, false},   {"speed /2", true, SignType::Divide, 2.0f, true},
    };
    gameManager->StartGame();
    Step();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both levels go back to 50 for each case, so the cuts do not add up and end the run,
        // which the check of the game state confirms.
        rig->scaleLevel = 50.0f;
        rig->speedLevel = 50.0f;
        ASSERT_TRUE(Playing().empty());
        if (c.speed)
            rig->SpeedChainsaws(c.value, c.sign);
        else
            rig->ResizeChainsaws(c.value, c.sign);
        EXPECT_EQ(Playing(), c.damage ? std::vector<std::string>{"saw_damage"} : std::vector<std::string>{});
        EXPECT_EQ(gameManager->gameState(), GameState::Started);
        // Lets the damage clip end, so that the assert at the top of the next round finds silence.
        StepSeconds(0.6f);
    }
}

TEST_F(GameAudioTest, WithoutAGameAudioNothingPlaysAndNothingIsLogged) {
    bz::Log::Capture log;
    // The music object is a child of this one and goes with it, so neither the sounds nor the
    // music pointer may be used after this.
    bz::Destroy(sounds->gameObject());
    Step();
    EXPECT_EQ(GameAudio::Instance(), nullptr);
    GameAudio::Play(SoundType::Coin);
    GameAudio::PlayCut(SoundType::SceneryBreak, {});
    // Goes through the game's own code and not a direct call, so it also covers callers that play
    // a sound without checking for an instance.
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
    // No hit or damage sound came before the loss here, so the sting has nothing to wait for and
    // is heard in the same moment.
    EXPECT_EQ(Playing().back(), "lose");
}

// Only money paid rings: nothing paid, on its own moment, stays silent.
TEST_F(GameAudioTest, APaymentOfNothingDoesNotRing) {
    struct Case {
        int paid;
        bool rings;
    };
    for (const Case& c : {Case{0, false}, Case{-5, false}, Case{1, true}, Case{25, true}}) {
        SCOPED_TRACE(c.paid);
        rig->UpdateCoins(c.paid);
        EXPECT_EQ(Playing(), c.rings ? std::vector<std::string>{"coin"} : std::vector<std::string>{});
        // Silence before the next payment, so a ring cannot be hidden by the repeat rule or
        // mistaken for one left over from the row before.
        StepSeconds(0.6f);
    }
}

TEST_F(GameAudioTest, WinningPlaysTheFanfare) {
    gameManager->StartGame();
    gameManager->GameFinished();
    EXPECT_EQ(Playing(), (std::vector<std::string>{"win"}));
}

TEST_F(GameAudioTest, EveryButtonClicksEvenOnAPanelHiddenAtTheStart) {
    // The panel has been inactive since before the first frame, so the click is heard only if
    // hidden buttons are hooked up as well.
    replay->Click();
    auto voices = audio->oneShots();
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(voices[0].clip->name, "ui_click");
    EXPECT_FALSE(voices[0].spatial);
}

TEST_F(GameAudioTest, MusicIsQuietOnTheMenuLouderInTheRunAndFadesWhenTheLevelEnds) {
    sounds->menuMusicVolume = 0.3f;
    sounds->runMusicVolume = 0.2f;
    sounds->endMusicVolume = 0.25f;
    sounds->musicFadeSeconds = 1.0f;
    sounds->endMusicDelay = 1.0f;
    Step();
    EXPECT_TRUE(music->isPlaying());
    EXPECT_FLOAT_EQ(music->volume, 0.3f);
    gameManager->StartGame();
    Step();
    // The change from 0.3 to 0.2 is complete after one frame, because no road piece is set and the
    // same clip plays on.
    EXPECT_FLOAT_EQ(music->volume, 0.2f);
    gameManager->GameOver();
    StepSeconds(0.5f);
    // Halfway through the fade of one second the run's 0.2 has come down to 0.1.
    EXPECT_NEAR(music->volume, 0.1f, 0.01f);
    EXPECT_TRUE(music->isPlaying());
    StepSeconds(0.6f);
    EXPECT_FALSE(music->isPlaying());
    // Then the end panel's music, the menu's piece, after the pause for the sting.
    StepSeconds(0.8f);
    EXPECT_FALSE(music->isPlaying());
    // The fade takes 1 s and the delay another 1 s, so the music is due 2 s after the loss. The
    // checks at 1.9 and 2.1 s lie on either side of that.
    StepSeconds(0.2f);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(music->clip->name, "music");
    EXPECT_FLOAT_EQ(music->volume, 0.25f);
}

// Menu, road and arena each have their piece; the music fades out of one into the next.
TEST_F(GameAudioTest, EachPartOfTheLevelHasItsOwnPiece) {
    auto road = Clip("road", 4.0), arena = Clip("arena", 4.0);
    sounds->roadMusic = road;
    sounds->arenaMusic = arena;
    sounds->musicSwitchSeconds = 0.5f;
    sounds->runMusicVolume = 0.2f;
    sounds->arenaMusicVolume = 0.4f;
    // Turns ducking off, so that a one-shot cannot lower the volumes compared below.
    sounds->duckDb = 0.0f;
    Step();
    EXPECT_EQ(music->clip->name, "music");
    gameManager->StartGame();
    StepSeconds(0.25f);
    // At 0.25 s of the 0.5 s switch the old piece still plays at a falling volume. At 0.6 s the
    // new one has taken over at its full volume.
    EXPECT_EQ(music->clip->name, "music") << "it fades out first";
    EXPECT_LT(music->volume, sounds->menuMusicVolume);
    StepSeconds(0.35f);
    EXPECT_EQ(music->clip->name, "road");
    EXPECT_TRUE(music->isPlaying());
    EXPECT_FLOAT_EQ(music->volume, 0.2f);
    // The runner's flag alone moves the music on to the arena's piece; the game state stays as it
    // is.
    runner->fighting = true;
    StepSeconds(0.6f);
    EXPECT_EQ(music->clip->name, "arena");
    EXPECT_FLOAT_EQ(music->volume, 0.4f);
}

TEST_F(GameAudioTest, OneShotsDuckTheMusicForAMoment) {
    sounds->menuMusicVolume = 0.4f;
    sounds->duckDb = 6.0f;
    sounds->duckSeconds = 0.3f;
    sounds->duckReleaseSeconds = 0.2f;
    Step();
    EXPECT_FLOAT_EQ(music->volume, 0.4f);
    GameAudio::Play(SoundType::GateBlue, {});
    Step();
    // 6 dB down is a factor of 10^(-6 / 20) = 0.5012, so 0.4 falls to about 0.2.
    EXPECT_NEAR(music->volume, 0.4f * 0.5012f, 0.002f);
    // The duck holds for 0.3 s and takes 0.2 s to release, so about 0.37 s after the sound the
    // volume lies between the two levels, and by 0.67 s it is back at 0.4.
    StepSeconds(0.35f);  // into the release: on its way back
    EXPECT_GT(music->volume, 0.4f * 0.5012f + 0.01f);
    EXPECT_LT(music->volume, 0.39f);
    StepSeconds(0.3f);
    EXPECT_FLOAT_EQ(music->volume, 0.4f);
}

}  // namespace
}  // namespace game::test
