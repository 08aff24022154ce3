// The game's sounds by name, so that any component plays one in a line:
//
//   GameAudio::Play(SoundType::Coin, transform()->position());
//   GameAudio::Play(SoundType::Win);  // straight to the ears
//
// Each sound's clip and volume is a designer's entry on the scene's GameAudio; a scene
// without a GameAudio, or a sound without a clip, plays nothing. The cut sounds also make
// every saw rev for a moment. GameAudio also plays the music: quieter on the menu, a little
// louder during the run, fading out when the level ends, and the click of every button.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/reflect.h"
#include "engine/math/vec.h"

namespace game {

class GameManager;

enum class SoundType : int32_t {
    GateBlue = 0,       // a saw change for the better
    GateRed = 1,        // a saw change for the worse
    ObstacleHit = 2,    // the saws strike an obstacle
    SawDamage = 3,      // the saws are cut down
    SceneryBreak = 4,   // breakable scenery bursts (a cut)
    EnemyCut = 5,       // an enemy is cut down (a cut)
    Coin = 6,           // coins paid
    EnemyHit = 7,       // an enemy strikes the runner
    ChestLand = 8,      // the reward chest lands
    Win = 9,            // the level is won
    Lose = 10,          // the level is lost
    UiClick = 11,       // a button is pressed
};

// A designer's entry: the clip of one sound and how loud it plays (0..1).
struct SoundEntry {
    SoundType sound = SoundType::UiClick;
    std::shared_ptr<bz::AudioClip> clip;
    float volume = 1.0f;
    // Successive plays step their pitch through 1 - v, 1, 1 + v, so a run of the same
    // sound (coins) does not drone; 0 keeps every play the same.
    float pitchVariation = 0.0f;
};

class GameAudio : public bz::Component {
public:
    static GameAudio* Instance() { return instance_.get(); }

    std::vector<SoundEntry> sounds;  // each SoundType at most once
    bz::Ref<bz::AudioSource> music;  // a looping 2D source
    float menuMusicVolume = 0.3f;
    float runMusicVolume = 0.22f;
    float musicFadeSeconds = 1.5f;  // how long the music takes to fade out after the level ends
    float minDistance = 8.0f;  // world units: sounds this near the camera play at full volume

    // Plays the sound at a world position (heard from the camera) or, without a position,
    // the same in both ears.
    static void Play(SoundType sound, const bz::Vec3& position);
    static void Play(SoundType sound);
    // A saw cut something: plays the sound and revs every saw.
    static void PlayCut(SoundType sound, const bz::Vec3& position);

    const SoundEntry* Entry(SoundType sound) const;

    static void Reflect(bz::TypeBuilder<GameAudio>& t);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void PlayEntry(SoundType sound, const bz::Vec3& position, bool spatial);

    static inline bz::Ref<GameAudio> instance_;
    bz::Ref<GameManager> gameManager_;
    int playCount_ = 0;
};

}  // namespace game

namespace bz {

// In files: {"sound": "Coin", "clip": "coin.ogg", "volume": 0.5, "pitchVariation": 0.03}.
template <>
struct RecordReflection<game::SoundEntry> {
    static constexpr const char* name = "SoundEntry";
    static void Reflect(RecordBuilder<game::SoundEntry>& r) {
        r.Required("sound", &game::SoundEntry::sound)
            .Required("clip", &game::SoundEntry::clip)
            .Field("volume", &game::SoundEntry::volume, Range(0, 1))
            .Field("pitchVariation", &game::SoundEntry::pitchVariation, Range(0, 0.5));
    }
};

}  // namespace bz
