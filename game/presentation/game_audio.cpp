/*
 * Plays one-shot sounds and the level's music, and lets the first push down the second. Play and
 * PlayCut go to PlayEntry, which either passes a sound straight to PlayNow or parks it in pending_
 * until Update finds it due. PlayNow applies the repeat and cluster limits and extends duckUntil_,
 * which DuckGain turns into a volume factor. Each Update also asks WantedMusic for the piece that
 * fits the game state and has UpdateMusic fade towards it. All the stored times are on the
 * Time::time clock.
 */
#include "game/presentation/game_audio.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_system.h"
#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/services/random.h"
#include "engine/ui/button.h"
#include "game/core/game_manager.h"
#include "game/player/player_movement_controller.h"
#include "game/player/saw_sound_controller.h"

namespace game {

void GameAudio::Reflect(bz::TypeBuilder<GameAudio>& t) {
    t.Base<bz::Component>()
        .Field("sounds", &GameAudio::sounds)
        .Field("music", &GameAudio::music)
        .Field("menuMusic", &GameAudio::menuMusic)
        .Field("roadMusic", &GameAudio::roadMusic)
        .Field("arenaMusic", &GameAudio::arenaMusic)
        .Field("menuMusicVolume", &GameAudio::menuMusicVolume, bz::Range(0, 1))
        .Field("runMusicVolume", &GameAudio::runMusicVolume, bz::Range(0, 1))
        .Field("arenaMusicVolume", &GameAudio::arenaMusicVolume, bz::Range(0, 1))
        .Field("endMusicVolume", &GameAudio::endMusicVolume, bz::Range(0, 1))
        .Field("musicFadeSeconds", &GameAudio::musicFadeSeconds, bz::Range(0, 10, "s"))
        .Field("musicSwitchSeconds", &GameAudio::musicSwitchSeconds, bz::Range(0, 10, "s"))
        .Field("endMusicDelay", &GameAudio::endMusicDelay, bz::Range(0, 30, "s"))
        .Field("minDistance", &GameAudio::minDistance, bz::Range(0.01, 1000, "units"))
        .Field("panWidth", &GameAudio::panWidth, bz::Range(0, 1))
        .Field("loseWaitSeconds", &GameAudio::loseWaitSeconds, bz::Range(0, 3, "s"))
        .Field("damageWaitSeconds", &GameAudio::damageWaitSeconds, bz::Range(0, 3, "s"))
        .Field("repeatSeconds", &GameAudio::repeatSeconds, bz::Range(0, 1, "s"))
        .Field("clusterSeconds", &GameAudio::clusterSeconds, bz::Range(0, 2, "s"))
        .Field("clusterVolume", &GameAudio::clusterVolume, bz::Range(0.1, 16))
        .Field("duckDb", &GameAudio::duckDb, bz::Range(0, 24, "dB"))
        .Field("duckSeconds", &GameAudio::duckSeconds, bz::Range(0, 3, "s"))
        .Field("duckReleaseSeconds", &GameAudio::duckReleaseSeconds, bz::Range(0, 3, "s"));
}

void GameAudio::Awake() {
    GameAudio* registered = instance_.get();
    if (registered && registered != this) {
        bz::Destroy(gameObject());
        return;
    }
    instance_ = this;
}

void GameAudio::OnDestroy() {
    // A duplicate that destroyed itself in Awake must not clear the registered instance.
    if (instance_.get() == this) instance_ = nullptr;
}

void GameAudio::Start() {
    gameManager_ = world()->FindObjectOfType<GameManager>();
    if (bz::AudioSource* m = music.get()) {
        // This must come before WantedMusic, because menuMusic is also the last fallback for the
        // road and the arena.
        if (!menuMusic) menuMusic = m->clip;
        float volume = menuMusicVolume;
        if (auto piece = WantedMusic(volume); piece && piece != m->clip) {
            m->clip = piece;
            // The first piece is swapped in without a fade. A source that is already playing is
            // started again on the new clip; a silent one is left for UpdateMusic to start.
            if (m->isPlaying()) m->Play();
        }
        m->SetVolume(volume);
    }
    // Every button of the scene, on a hidden panel too, clicks when pressed.
    for (bz::GameObject* go : world()->AllObjects())
        if (bz::Button* b = go->GetComponent<bz::Button>()) b->AddListener([] { Play(SoundType::UiClick); });
}

std::shared_ptr<bz::AudioClip> GameAudio::WantedMusic(float& volume) const {
    const std::shared_ptr<bz::AudioClip>& road = roadMusic ? roadMusic : menuMusic;
    const std::shared_ptr<bz::AudioClip>& arena = arenaMusic ? arenaMusic : road;
    const GameManager* gm = gameManager_.get();
    // Without a GameManager the level counts as not started, so the menu's music plays.
    switch (gm ? gm->gameState() : GameState::NotStarted) {
        case GameState::NotStarted:
            volume = menuMusicVolume;
            return menuMusic;
        case GameState::Started: {
            const PlayerMovementController* runner = PlayerMovementController::instance();
            const bool fighting = runner && runner->fighting;
            volume = fighting ? arenaMusicVolume : runMusicVolume;
            return fighting ? arena : road;
        }
        case GameState::GameOver:
        case GameState::GameFinished:
            // The sting plays over the fading run; the end panels' music comes after it.
            volume = endMusicVolume;
            // Null means silence, which UpdateMusic turns into a fade out. With the defaults the
            // menu's piece returns 1.5 + 1.2 = 2.7 seconds after the end.
            if (endedAt_ < 0.0 || bz::Time::time - endedAt_ < musicFadeSeconds + endMusicDelay) return nullptr;
            return menuMusic;
    }
    return nullptr;
}

void GameAudio::UpdateMusic() {
    bz::AudioSource* m = music.get();
    if (!m) return;
    float volume = 0.0f;
    const std::shared_ptr<bz::AudioClip> wanted = WantedMusic(volume);
    if (wanted && m->clip == wanted) {
        fadeFrom_ = -1.0f;
        // The volume is set again every frame so that the music follows the duck. If the wanted
        // piece changes back in the middle of a fade, the fade is dropped and full volume returns
        // at once.
        m->SetVolume(volume * DuckGain());
        if (!m->isPlaying()) m->Play();
        return;
    }
    // Another piece (or none): the one playing fades out first, from where it was.
    if (m->isPlaying() && m->volume > 0.0f) {
        if (fadeFrom_ < 0.0f) fadeFrom_ = m->volume;
        const float seconds = endedAt_ >= 0.0 ? musicFadeSeconds : musicSwitchSeconds;
        // The fade is linear because each step is a share of the starting volume, not of the
        // current one: from 0.22 over 0.6 s, a 0.02 s frame takes off about 0.0073, so it lasts 30
        // frames. A length of 0 gives a step of 1, silencing the music at once.
        const float step = seconds > 0.0f ? fadeFrom_ * bz::Time::deltaTime / seconds : 1.0f;
        m->SetVolume(std::max(0.0f, m->volume - step));
        if (m->volume > 0.0f) return;
    }
    fadeFrom_ = -1.0f;
    m->Stop();
    if (!wanted) return;
    m->clip = wanted;
    // The duck is left out here; the next Update applies it.
    m->SetVolume(volume);
    m->Play();
}

void GameAudio::Update() {
    const GameManager* gm = gameManager_.get();
    const bool ended = gm && (gm->gameState() == GameState::GameOver || gm->gameState() == GameState::GameFinished);
    // Only the first frame of the ended state sets the time. It is set before UpdateMusic so that
    // the longer end fade applies from that same frame.
    if (ended && endedAt_ < 0.0) endedAt_ = bz::Time::time;
    UpdateMusic();
    // Sounds held back so that their cause is heard first, in the order they were asked for.
    const double now = bz::Time::time;
    // Due sounds are moved out first, so the list is settled before any of them plays.
    std::vector<Pending> due;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->at <= now) {
            due.push_back(*it);
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    for (const Pending& p : due) PlayNow(p.sound, p.position, p.placed);
}

const SoundEntry* GameAudio::Entry(SoundType sound) const {
    for (const SoundEntry& e : sounds)
        if (e.sound == sound) return &e;
    return nullptr;
}

float GameAudio::DuckGain() {
    const GameAudio* a = Instance();
    if (!a || a->duckDb <= 0.0f) return 1.0f;
    const double past = bz::Time::time - a->duckUntil_;
    // Decibels become an amplitude factor: 4 dB gives 10^(-0.2), about 0.63. Halfway through the
    // release the gain is about 0.82. A release of 0 returns 1 above the division, so it never
    // divides by zero.
    const float low = std::pow(10.0f, -a->duckDb / 20.0f);
    if (past <= 0.0) return low;
    if (past >= a->duckReleaseSeconds) return 1.0f;
    return low + (1.0f - low) * static_cast<float>(past / a->duckReleaseSeconds);
}

float GameAudio::PanOf(const bz::Vec3& position) const {
    const bz::Camera* camera = bz::Camera::main();
    if (!camera || bz::Screen::width() <= 0) return 0.0f;
    const bz::Vec3 p = camera->WorldToScreenPoint(position, bz::Screen::width(), bz::Screen::height());
    // Pixels are mapped to -1..1: x = 750 on a 1000-pixel screen gives 0.5, and a panWidth of 0.7
    // makes that 0.35.
    float x = p.x / static_cast<float>(bz::Screen::width()) * 2.0f - 1.0f;
    // Behind the camera the picture's sides swap.
    if (p.z < 0.0f) x = -x;
    // A point level with the camera may project to infinity or NaN. NaN would pass through clamp,
    // so it is caught here and centred.
    if (!std::isfinite(x)) return 0.0f;
    return std::clamp(x, -1.0f, 1.0f) * panWidth;
}

void GameAudio::PlayNow(SoundType sound, const bz::Vec3& position, bool placed) {
    const SoundEntry* e = Entry(sound);
    if (!e || !e->clip) return;
    const size_t kind = static_cast<size_t>(sound);
    // The list is indexed by the enum's value and grows on demand; the far past as filler lets a
    // sound's first play through the repeat check.
    if (lastPlayed_.size() <= kind) lastPlayed_.resize(kind + 1, -1e9);
    const double now = bz::Time::time;
    if (now - lastPlayed_[kind] < repeatSeconds) return;
    // Expired plays are dropped before the sum, so they no longer use up the shared volume.
    recent_.erase(std::remove_if(recent_.begin(), recent_.end(),
                                 [&](const auto& r) { return now - r.first >= clusterSeconds; }),
                  recent_.end());
    float used = 0.0f;
    for (const auto& r : recent_) used += r.second;
    // With a clusterVolume of 1.5, a first sound at 1.0 leaves 0.5: a second full-volume sound
    // plays at 0.5, and a third finds 0 left and is dropped.
    const float volume = std::min(e->volume, clusterVolume - used);
    if (volume < 0.2f * e->volume) return;
    // The start is recorded only after both limits have passed, so a dropped request does not
    // block the next one of its kind.
    lastPlayed_[kind] = now;
    recent_.push_back({now, volume});
    float pitch = 1.0f;
    // A variation of 0.03 gives a pitch from 0.97 to 1.03. Sounds without variation draw nothing,
    // so they leave the random stream where it was.
    if (e->pitchVariation > 0.0f) pitch += e->pitchVariation * bz::Random::Stream("sound").Range(-1.0f, 1.0f);
    bz::AudioSystem& audio = bz::AudioSystem::Of(*world());
    audio.oneShotMinDistance = minDistance;
    // Only a one-shot that the audio system reports as started ducks the music, and max keeps a
    // later hold from being shortened.
    if (audio.PlayOneShot(e->clip, position, volume, pitch, false, placed ? PanOf(position) : 0.0f))
        duckUntil_ = std::max(duckUntil_, now + duckSeconds);
}

// Decides when a sound may be heard from the causes recorded so far, so a cause must be asked for
// before its effect. With the defaults, a red gate at 10.0 puts SawDamage at 10.4 and a following
// Lose at 11.1.
void GameAudio::PlayEntry(SoundType sound, const bz::Vec3& position, bool placed) {
    const double now = bz::Time::time;
    double at = now;
    if (sound == SoundType::Lose) at = std::max(at, lastCause_ + loseWaitSeconds);
    if (sound == SoundType::SawDamage) at = std::max(at, lastStrike_ + damageWaitSeconds);
    if (sound == SoundType::GateRed || sound == SoundType::ObstacleHit) lastStrike_ = now;
    // The cause is stamped with at, not now, so a loss waits for a delayed SawDamage to be heard,
    // not merely requested.
    if (sound == SoundType::GateRed || sound == SoundType::ObstacleHit || sound == SoundType::SawDamage ||
        sound == SoundType::EnemyHit)
        lastCause_ = std::max(lastCause_, at);
    if (at > now) {
        // The position is stored and the pan worked out in PlayNow, so a held sound is panned by
        // the camera's view at the moment it plays.
        pending_.push_back({sound, position, placed, at});
        return;
    }
    PlayNow(sound, position, placed);
}

void GameAudio::Play(SoundType sound, const bz::Vec3& position) {
    if (GameAudio* a = Instance()) a->PlayEntry(sound, position, true);
}

void GameAudio::Play(SoundType sound) {
    if (GameAudio* a = Instance()) a->PlayEntry(sound, {}, false);
}

void GameAudio::PlayCut(SoundType sound, const bz::Vec3& position) {
    GameAudio* a = Instance();
    if (!a) return;
    a->PlayEntry(sound, position, true);
    // The saws rev even when PlayNow drops the sound as a repeat, so every cut in a quick sweep
    // still shows in them.
    for (SawSoundController* saw : a->world()->FindObjectsOfType<SawSoundController>()) saw->Rev();
}

}  // namespace game

namespace bz {

void RecordReflection<game::SoundEntry>::Reflect(RecordBuilder<game::SoundEntry>& r) {
    r.Required("sound", &game::SoundEntry::sound)
        .Required("clip", &game::SoundEntry::clip)
        .Field("volume", &game::SoundEntry::volume, Range(0, 1))
        .Field("pitchVariation", &game::SoundEntry::pitchVariation, Range(0, 0.5));
}

}  // namespace bz
