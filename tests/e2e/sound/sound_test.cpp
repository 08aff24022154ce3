// The level from assets/ as a player hears it: headless, stepped at 1/60 s, with the mix
// rendered by OpenAL Soft's loopback device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "game/player/player_manager.h"
#include "game/player/saw_sound_controller.h"
#include "game/presentation/game_audio.h"
#include "game/road/portal_controller.h"
#include "game/road/portal_manager.h"
#include "tests/e2e/level/level_harness.h"
#include "tests/support/loopback_mix.h"
#include "tests/support/temp_dir.h"

namespace {

using bz::testing::Decibels;
using bz::testing::MixBlock;
using bz::testing::RenderMix;
using game::GameState;
using game::SoundType;

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        audio = &bz::AudioSystem::Of(level.world);
        if (!audio->OpenOutput(bz::AudioOutput::Loopback)) GTEST_SKIP() << "OpenAL Soft's loopback device is not available";
        ASSERT_EQ(level.Load(), "");
        level.Step();
    }

    bz::AudioSource* Saw(int i) {
        bz::GameObject* m = level.world.Find(i == 0 ? "Player/SawLeft/Motor" : "Player/SawRight/Motor");
        return m ? m->GetComponent<bz::AudioSource>() : nullptr;
    }
    bz::AudioSource* Music() {
        bz::GameObject* m = level.world.Find("Audio/Music");
        return m ? m->GetComponent<bz::AudioSource>() : nullptr;
    }

    // The nearest blue speed gate ahead of the runner, or none.
    game::PortalController* BlueSpeedGateAhead() {
        game::PortalController* best = nullptr;
        const float z = level.playerPosition().z;
        for (game::PortalController* g : level.world.FindObjectsOfType<game::PortalController>()) {
            const float gz = g->transform()->position().z;
            if (!g->bluePortal || g->GetMultiplierType() != game::MultiplierType::Speed || gz < z + 0.5f) continue;
            if (!best || gz < best->transform()->position().z) best = g;
        }
        return best;
    }

    // Holds the finger down and drags it so the runner heads for x.
    void SteerTowards(float x) {
        const float error = x - level.playerPosition().x;
        level.finger->down = true;
        level.finger->position.x += std::clamp(error * 4.0f, -4.0f, 4.0f);
        level.Step();
    }

    // A road whose runner meets a blue speed gate before anything cuts it down.
    level::Level level{540, 960, 5};
    bz::AudioSystem* audio = nullptr;
};

TEST_F(SoundTest, EverySoundTheSceneNamesLoads) {
    int sources = 0;
    for (bz::GameObject* go : level.world.AllObjects()) {
        std::vector<bz::AudioSource*> found;
        go->GetComponents(found);
        for (bz::AudioSource* s : found) {
            ++sources;
            ASSERT_TRUE(s->clip) << go->name() << " has a source without a clip";
            EXPECT_GT(s->clip->length(), 0.05) << go->name();
        }
    }
    EXPECT_GE(sources, 3) << "two saws and the music";
    game::GameAudio* sounds = game::GameAudio::Instance();
    ASSERT_TRUE(sounds);
    for (int k = 0; k <= static_cast<int>(SoundType::UiClick); ++k) {
        const game::SoundEntry* e = sounds->Entry(static_cast<SoundType>(k));
        ASSERT_TRUE(e && e->clip) << "sound " << k << " has no clip";
        EXPECT_GT(e->clip->length(), 0.02) << e->clip->name;
        EXPECT_GT(e->volume, 0.0f) << e->clip->name;
    }
}

TEST_F(SoundTest, SawLoopPlaysFromTheStartAndRevsUpAfterABlueSpeedGate) {
    ASSERT_TRUE(Saw(0) && Saw(1) && Music());
    EXPECT_TRUE(Saw(0)->isPlaying());
    EXPECT_TRUE(Saw(1)->isPlaying());
    EXPECT_GT(Saw(0)->time(), 0.0) << "it has played since the first frame";
    // Listen to the saws alone.
    Music()->Stop();
    const float pitchBefore = Saw(0)->pitch;
    // One whole turn of the loop, so both measures hear the same sound.
    const MixBlock before = RenderMix(*audio, 1.0 / pitchBefore);
    ASSERT_GT(before.Rms(), 0.005) << "the saws are heard from the camera";

    ASSERT_TRUE(level.StartLevel());
    game::PlayerManager* rig = level.playerManager();
    const float speedBefore = rig->speedLevel;
    bool passed = false;
    for (int frame = 0; frame < 60 * 30 && level.state() == GameState::Started && !passed; ++frame) {
        if (game::PortalController* gate = BlueSpeedGateAhead())
            SteerTowards(gate->transform()->position().x);
        else
            level.Step();
        passed = rig->speedLevel > speedBefore;
    }
    ASSERT_TRUE(passed) << "the runner met no blue speed gate";
    level.finger->down = false;
    // The motor glides to its new pitch (and no cut revs it then).
    auto* motor = level.world.Find("Player/SawLeft/Motor")->GetComponent<game::SawSoundController>();
    level.StepSeconds(0.7);
    ASSERT_TRUE(level.StepUntil([&] { return !motor->isCutting(); }, 1.0));
    ASSERT_EQ(level.state(), GameState::Started);
    // The gate's chime and whatever else rings now is silenced: the saws alone again.
    const int voices = audio->maxOneShotVoices();
    audio->SetMaxOneShotVoices(0);
    audio->SetMaxOneShotVoices(voices);
    Music()->Stop();  // the road's piece began with the run
    const float pitchAfter = Saw(0)->pitch;
    EXPECT_GT(pitchAfter, pitchBefore * 1.1f);
    const MixBlock after = RenderMix(*audio, 1.0 / pitchAfter);
    const double heard = after.RmsFrequency() / before.RmsFrequency();
    std::printf("saw pitch %.3f -> %.3f at speed level %.1f -> %.1f; heard RMS frequency %.0f -> %.0f Hz (x%.3f)\n",
                pitchBefore, pitchAfter, speedBefore, rig->speedLevel, before.RmsFrequency(), after.RmsFrequency(),
                heard);
    EXPECT_GT(heard, 1.08);
    EXPECT_NEAR(heard, pitchAfter / pitchBefore, 0.1 * pitchAfter / pitchBefore);
}

// How each sound strikes the ear at the camera against the saws, and the loudest moment of
// the level: nothing clips and the saws never drown the rest. Measured with the level on
// its first frame (the camera as far from the runner as in the run), each sound played
// where the game plays it, the world held still while the mix is rendered.
TEST_F(SoundTest, TheMixNeverClipsAndTheSawsNeverDrownTheRest) {
    game::GameAudio* sounds = game::GameAudio::Instance();
    ASSERT_TRUE(sounds && Saw(0) && Saw(1) && Music());
    const bz::Vec3 at = level.playerPosition();
    const float sawVolume = Saw(0)->volume;
    const int voices = audio->maxOneShotVoices();

    Music()->Stop();
    const double saws = RenderMix(*audio, 1.0).Rms();
    Music()->Play();
    Music()->SetVolume(sounds->runMusicVolume);
    Saw(0)->SetVolume(0.0f);
    Saw(1)->SetVolume(0.0f);
    const double music = RenderMix(*audio, 2.0).LoudestRms(0.4);
    Music()->SetVolume(0.0f);
    RenderMix(*audio, 0.05);
    std::printf("%-14s loudest 100 ms RMS %6.1f dBFS (saw pair, 1 s RMS)\n", "saws", Decibels(saws));
    std::printf("%-14s loudest 400 ms RMS %6.1f dBFS (%+.1f dB against the saws)\n", "music", Decibels(music),
                Decibels(music / saws));

    struct Row {
        SoundType sound;
        const char* name;
        bool spatial;
    } rows[] = {
        {SoundType::GateBlue, "GateBlue", true},       {SoundType::GateRed, "GateRed", true},
        {SoundType::ObstacleHit, "ObstacleHit", true}, {SoundType::SawDamage, "SawDamage", true},
        {SoundType::SceneryBreak, "SceneryBreak", true}, {SoundType::EnemyCut, "EnemyCut", true},
        {SoundType::Coin, "Coin", false},              {SoundType::EnemyHit, "EnemyHit", true},
        {SoundType::ChestLand, "ChestLand", true},     {SoundType::Win, "Win", false},
        {SoundType::Lose, "Lose", false},              {SoundType::UiClick, "UiClick", false},
    };
    for (const Row& r : rows) {
        const game::SoundEntry* e = sounds->Entry(r.sound);
        ASSERT_TRUE(e && e->clip) << r.name;
        // Time for the sound before to be over, so that none waits for it (the lose sting
        // and the saws' damage wait for what caused them). The menu shows: nothing happens.
        level.StepSeconds(1.0);
        if (r.spatial)
            game::GameAudio::Play(r.sound, at);
        else
            game::GameAudio::Play(r.sound);
        const MixBlock b = RenderMix(*audio, e->clip->length() + 0.05);
        const double loud = b.LoudestRms();
        std::printf("%-14s loudest 100 ms RMS %6.1f dBFS, peak %6.1f dBFS (%+.1f dB against the saws)\n", r.name,
                    Decibels(loud), Decibels(b.Peak()), Decibels(loud / saws));
        EXPECT_GT(Decibels(loud / saws), 4.0) << r.name << " is drowned by the saws";
        EXPECT_LT(b.Peak(), 0.9) << r.name;
        audio->SetMaxOneShotVoices(0);  // its voice ends
        audio->SetMaxOneShotVoices(voices);
    }
    // The music carries the mix and the saws sit in it; neither buries the other.
    EXPECT_GT(Decibels(music / saws), -10.0) << "the music is lost under the saws";
    EXPECT_LT(Decibels(music / saws), 10.0) << "the saws are lost under the music";

    // The busiest moment a run can have: both saws at their highest pitch, the music, and
    // a red gate into an obstacle that ends the run while scenery breaks and coins ring.
    Saw(0)->SetVolume(sawVolume);
    Saw(1)->SetVolume(sawVolume);
    Saw(0)->SetPitch(2.2f);
    Saw(1)->SetPitch(2.2f);
    Music()->SetVolume(sounds->runMusicVolume);
    for (SoundType s : {SoundType::GateRed, SoundType::ObstacleHit, SoundType::SawDamage, SoundType::SceneryBreak})
        game::GameAudio::Play(s, at);
    game::GameAudio::Play(SoundType::Coin);
    game::GameAudio::Play(SoundType::Lose);
    const MixBlock busiest = RenderMix(*audio, 1.0);
    std::printf("%-14s peak %6.1f dBFS\n", "all at once", Decibels(busiest.Peak()));
    EXPECT_LT(Decibels(busiest.Peak()), -1.0) << "the mix comes too near clipping";
}

// A red gate that cuts the saws below their minimum ends the run in the frame it is passed:
// the gate's buzz, the saws' damage and the lose sting are all asked for at once. Heard
// frame by frame through the real mix, each starts after the one before has been heard,
// and each stands out of what sounded just before it.
TEST_F(SoundTest, ARedGateThatEndsTheRunIsHeardBeforeTheDamageAndTheSting) {
    ASSERT_TRUE(level.StartLevel());
    level.StepSeconds(1.0);
    const int rate = bz::AudioSystem::kLoopbackRate;
    std::vector<float> mix;
    std::vector<std::pair<std::string, size_t>> starts;  // clip, first sample frame
    audio->onOneShot = [&](const bz::AudioSystem::OneShot& o) { starts.push_back({o.clip->name, mix.size() / 2}); };
    auto stepAndRender = [&](int frames) {
        for (int f = 0; f < frames; ++f) {
            level.Step();
            const MixBlock b = RenderMix(*audio, 1.0 / 60.0);
            mix.insert(mix.end(), b.samples.begin(), b.samples.end());
        }
    };
    stepAndRender(30);  // the 300 ms before
    // What a red size gate does when the saws are short (portal_controller.cpp).
    game::GameAudio::Play(SoundType::GateRed, level.playerPosition());
    level.playerManager()->ResizeChainsaws(-100.0f, game::SignType::Substract);
    ASSERT_EQ(level.state(), GameState::GameOver);
    stepAndRender(150);
    audio->onOneShot = nullptr;
    auto startOf = [&](const std::string& clip) -> double {
        for (const auto& [name, frame] : starts)
            if (name == clip) return static_cast<double>(frame) / rate;
        return -1.0;
    };
    const double gate = startOf("gate_red.ogg"), damage = startOf("saw_damage.ogg"), sting = startOf("lose.ogg");
    std::printf("red gate at %.2f s, damage at %.2f s, lose sting at %.2f s\n", gate, damage, sting);
    ASSERT_GE(gate, 0.0);
    ASSERT_GE(damage, 0.0);
    ASSERT_GE(sting, 0.0);
    EXPECT_GE(damage - gate, 0.3) << "the damage covers the gate's buzz";
    EXPECT_GE(sting - damage, 0.5) << "the sting covers the damage";
    // Each one's loudest 100 ms against the 300 ms before it.
    auto over = [&](double at) {
        const size_t from = static_cast<size_t>(at * rate);
        MixBlock before, during;
        before.samples.assign(mix.begin() + 2 * (from - rate * 3 / 10), mix.begin() + 2 * from);
        during.samples.assign(mix.begin() + 2 * from, mix.begin() + 2 * std::min(mix.size() / 2, from + rate / 2));
        return Decibels(during.LoudestRms() / before.Rms());
    };
    struct Row {
        const char* what;
        double at;
    } rows[] = {{"red gate", gate}, {"damage", damage}, {"lose sting", sting}};
    for (const Row& r : rows) {
        const double db = over(r.at);
        std::printf("%-10s %+.1f dB over the 300 ms before\n", r.what, db);
        EXPECT_GT(db, 6.0) << r.what << " is not heard over what sounded before it";
    }
}

// A missing or broken sound is a problem that names it, in --validate's list.
TEST(SoundFilesTest, BrokenOrMissingSoundsAreNamedByValidation) {
    namespace fs = std::filesystem;
    // Assets loaded before (by the level, or the last validation) stay in the process's
    // registry, where a name is looked up last: each validation starts from the built-in ones.
    auto validate = [](const fs::path& folder) {
        bz::AssetRegistry::Get().Clear();
        bz::app::RegisterModuleTypes();
        return bz::app::ValidateAssets(folder);
    };
    bz::testing::TempDir dir("buzzline-sound");
    const fs::path assets = dir.path() / "assets";
    fs::copy(BUZZLINE_ASSETS_DIR, assets, fs::copy_options::recursive);
    EXPECT_EQ(validate(assets), std::vector<std::string>{});

    auto has = [](const std::vector<std::string>& problems, const std::string& text) {
        return std::any_of(problems.begin(), problems.end(),
                           [&](const std::string& p) { return p.find(text) != std::string::npos; });
    };
    fs::remove(assets / "sounds" / "win.ogg");
    std::vector<std::string> problems = validate(assets);
    EXPECT_TRUE(has(problems, "scenes/main.json: Audio: sounds[9].clip: no audioclip named \"win.ogg\""))
        << ::testing::PrintToString(problems);

    // Loading a scene stops at its first problem, so a broken clip is named instead.
    fs::resize_file(assets / "sounds" / "gate_red.ogg", 100);
    std::ofstream(assets / "sounds" / "draft.ogg") << "not yet a sound";
    problems = validate(assets);
    EXPECT_TRUE(has(problems, "sounds/gate_red.ogg: Ogg file is cut short")) << ::testing::PrintToString(problems);
    EXPECT_TRUE(has(problems, "sounds/draft.ogg: not a WAV or Ogg Vorbis file")) << ::testing::PrintToString(problems);
}

}  // namespace
