/*
 * Plays one-shot sounds and steers the music volume. The static calls reach the instance
 * registered in Awake and do nothing without one; they lead to PlayEntry, which looks up the
 * designer's entry, picks a pitch and passes the clip to the world's AudioSystem. Separately,
 * Update sets the music from the game state each frame.
 */
#include "game/presentation/game_audio.h"

#include <algorithm>

#include "engine/audio/audio_system.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "game/core/game_manager.h"
#include "game/player/saw_sound_controller.h"

namespace game {

void GameAudio::Reflect(bz::TypeBuilder<GameAudio>& t) {
    t.Base<bz::Component>()
        .Field("sounds", &GameAudio::sounds)
        .Field("music", &GameAudio::music)
        .Field("menuMusicVolume", &GameAudio::menuMusicVolume, bz::Range(0, 1))
        .Field("runMusicVolume", &GameAudio::runMusicVolume, bz::Range(0, 1))
        .Field("musicFadeSeconds", &GameAudio::musicFadeSeconds, bz::Range(0, 10, "s"))
        .Field("minDistance", &GameAudio::minDistance, bz::Range(0.01, 1000, "units"));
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
    // A duplicate removed by Awake must not clear the registered instance when it is destroyed.
    if (instance_.get() == this) instance_ = nullptr;
}

// The buttons are gathered once, so one created later gets no click from here. The listener
// captures nothing and looks up the instance at each press, so it holds no pointer to this
// component.
void GameAudio::Start() {
    gameManager_ = world()->FindObjectOfType<GameManager>();
    if (bz::AudioSource* m = music.get()) m->SetVolume(menuMusicVolume);
    // Every button of the scene, on a hidden panel too, clicks when pressed.
    for (bz::GameObject* go : world()->AllObjects())
        if (bz::Button* b = go->GetComponent<bz::Button>()) b->AddListener([] { Play(SoundType::UiClick); });
}

void GameAudio::Update() {
    bz::AudioSource* m = music.get();
    GameManager* gm = gameManager_.get();
    if (!m || !gm) return;
    switch (gm->gameState()) {
        case GameState::NotStarted:
            m->SetVolume(menuMusicVolume);
            break;
        case GameState::Started:
            m->SetVolume(runMusicVolume);
            break;
        case GameState::GameOver:
        case GameState::GameFinished: {
            // The sting of the ending plays over a fading tune.
            const float step = musicFadeSeconds > 0.0f ? runMusicVolume * bz::Time::deltaTime / musicFadeSeconds : 1.0f;
            // With runMusicVolume 0.22 and a 1.5 s fade, a 0.02 s frame takes off about 0.0029,
            // reaching silence in about 75 frames. A fade time of 0 makes the step 1, which
            // silences the music at once.
            m->SetVolume(std::max(0.0f, m->volume - step));
            if (m->volume <= 0.0f && m->isPlaying()) m->Stop();
            break;
        }
    }
}

const SoundEntry* GameAudio::Entry(SoundType sound) const {
    for (const SoundEntry& e : sounds)
        if (e.sound == sound) return &e;
    return nullptr;
}

void GameAudio::PlayEntry(SoundType sound, const bz::Vec3& position, bool spatial) {
    const SoundEntry* e = Entry(sound);
    if (!e || !e->clip) return;
    float pitch = 1.0f;
    // The remainder runs through 0, 1, 2, so a variation of 0.03 gives 0.97, 1 and 1.03. The
    // counter is shared by all sounds and moves only when a clip is played.
    if (e->pitchVariation > 0.0f) pitch += e->pitchVariation * static_cast<float>(playCount_ % 3 - 1);
    ++playCount_;
    bz::AudioSystem& audio = bz::AudioSystem::Of(*world());
    audio.oneShotMinDistance = minDistance;
    audio.PlayOneShot(e->clip, position, e->volume, pitch, spatial);
}

void GameAudio::Play(SoundType sound, const bz::Vec3& position) {
    if (GameAudio* a = Instance()) a->PlayEntry(sound, position, true);
}

void GameAudio::Play(SoundType sound) {
    if (GameAudio* a = Instance()) a->PlayEntry(sound, {}, false);
}

// The saws rev even if the sound has no clip, but not without a GameAudio.
void GameAudio::PlayCut(SoundType sound, const bz::Vec3& position) {
    GameAudio* a = Instance();
    if (!a) return;
    a->PlayEntry(sound, position, true);
    for (SawSoundController* saw : a->world()->FindObjectsOfType<SawSoundController>()) saw->Rev();
}

}  // namespace game
