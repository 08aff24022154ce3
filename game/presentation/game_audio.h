// The game's sounds by name, so that any component plays one in a line:
//
//   GameAudio::Play(SoundType::Coin, transform()->position());
//   GameAudio::Play(SoundType::Win);  // straight to the ears
//
// Each sound's clip and volume is a designer's entry on the scene's GameAudio; a scene
// without a GameAudio, or a sound without a clip, plays nothing. A sound at a position is
// panned by where it shows on screen (the main camera's view) and plays at its own volume
// wherever it is, so what the player sees is what the player hears. The cut sounds also
// make every saw rev for a moment. The sting of a loss waits until the sound that caused it
// (a red gate, a hit) has been heard.
//
// GameAudio also plays the music, one piece for each part of a level: the menu's, the
// road's, the arena's, and on the end panels the menu's again, each faded into the next;
// and the click of every button.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/reflect_fwd.h"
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
    // Each play's pitch is drawn from 1 - v .. 1 + v (the "sound" random stream), so a run
    // of the same sound (coins) does not drone; 0 keeps every play the same.
    float pitchVariation = 0.0f;
};

class GameAudio : public bz::Component {
public:
    static GameAudio* Instance() { return instance_.get(); }

    std::vector<SoundEntry> sounds;  // each SoundType at most once
    bz::Ref<bz::AudioSource> music;  // a looping 2D source; its clip is set to each piece in turn
    std::shared_ptr<bz::AudioClip> menuMusic;   // the menu and the end panels (none: the source's own clip)
    std::shared_ptr<bz::AudioClip> roadMusic;   // the run (none: the menu's)
    std::shared_ptr<bz::AudioClip> arenaMusic;  // the fight (none: the road's)
    float menuMusicVolume = 0.3f;
    float runMusicVolume = 0.22f;
    float arenaMusicVolume = 0.22f;
    float endMusicVolume = 0.3f;
    float musicFadeSeconds = 1.5f;   // how long the music takes to fade out after the level ends
    float musicSwitchSeconds = 0.6f;  // the fade out of one piece before the next begins
    float endMusicDelay = 1.2f;       // seconds after the run's music has faded out, before the end panels' music
    float minDistance = 8.0f;  // world units: how far from the camera one-shots without a screen place fall off from
    float panWidth = 0.7f;     // how far to the sides (0..1) a sound at a screen edge is panned
    // A loss's sting waits this long after the latest sound that caused it (a red gate, an
    // obstacle, a hit), and the saws' damage this long after the red gate or the obstacle
    // that did it, so each is heard (and their peaks do not add up).
    float loseWaitSeconds = 0.7f;
    float damageWaitSeconds = 0.4f;
    // A sound asked for again this soon after it started is not started twice (several
    // enemies cut in one sweep make one cut's sound, not a smear in which none is heard).
    float repeatSeconds = 0.15f;
    // One-shots started within clusterSeconds of each other share clusterVolume: a sound
    // plays at what is left of it (dropped when that is under a fifth of its own volume),
    // so a pile-up of sounds in one moment does not clip.
    float clusterSeconds = 0.15f;
    float clusterVolume = 1.5f;
    // While a one-shot rings the music and the saws step back by duckDb for duckSeconds,
    // then come back over duckReleaseSeconds, so the sound stands out of the mix.
    float duckDb = 4.0f;
    float duckSeconds = 0.35f;
    float duckReleaseSeconds = 0.3f;
    // The music's and the saws' volume factor now (1 when nothing is ducking them).
    static float DuckGain();

    // Plays the sound at a world position (heard from the camera) or, without a position,
    // the same in both ears.
    static void Play(SoundType sound, const bz::Vec3& position);
    static void Play(SoundType sound);
    // A saw cut something: plays the sound and revs every saw.
    static void PlayCut(SoundType sound, const bz::Vec3& position);

    const SoundEntry* Entry(SoundType sound) const;
    // Where a sound at a world position is panned: -1 (left edge of the view) .. 1.
    float PanOf(const bz::Vec3& position) const;
    // The piece the music plays now (null before the first).
    const bz::AudioClip* currentMusic() const { return music.get() ? music.get()->clip.get() : nullptr; }

    static void Reflect(bz::TypeBuilder<GameAudio>& t);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    struct Pending {
        SoundType sound;
        bz::Vec3 position;
        bool placed;
        double at;  // game time to play at
    };
    void PlayEntry(SoundType sound, const bz::Vec3& position, bool placed);
    void PlayNow(SoundType sound, const bz::Vec3& position, bool placed);
    // The music piece and volume for the level's state now.
    std::shared_ptr<bz::AudioClip> WantedMusic(float& volume) const;
    void UpdateMusic();

    static inline thread_local bz::Ref<GameAudio> instance_;  // per thread, as World::current()
    bz::Ref<GameManager> gameManager_;
    std::vector<Pending> pending_;
    double lastCause_ = -1e9;    // game time of the latest sound that may cause a loss
    double lastStrike_ = -1e9;   // game time of the latest red gate's or obstacle's sound
    double endedAt_ = -1.0;      // game time the level ended, or -1
    std::vector<double> lastPlayed_;  // game time each SoundType last started
    double duckUntil_ = -1e9;         // game time the duck's hold ends
    std::vector<std::pair<double, float>> recent_;  // (game time, volume) of the latest one-shots
    float fadeFrom_ = -1.0f;          // the music's volume when its fade out began, or -1
};

}  // namespace game

namespace bz {

// In files: {"sound": "Coin", "clip": "coin.ogg", "volume": 0.5, "pitchVariation": 0.03}.
template <>
struct RecordReflection<game::SoundEntry> {
    static constexpr const char* name = "SoundEntry";
    static void Reflect(RecordBuilder<game::SoundEntry>& r);
};

}  // namespace bz
