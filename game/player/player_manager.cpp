/*
 * Turns gate and obstacle values into a size or speed level, hands the result to the blades or the
 * runner, and keeps the coin total. Start reads the coins and fills the collider list from the
 * blades; until it has run, no collider is switched and IsCuttingCollider accepts every collider.
 * A size change that falls below the floor goes through DidLose, which ends the run, throws the
 * saws and stops the runner, while a speed change is merely refused. Coin changes are stored
 * deferred and flushed later by LateUpdate, OnDestroy or OnApplicationQuit. Empty blade slots are
 * skipped wherever the blades are walked.
 */
#include "game/player/player_manager.h"

#include <algorithm>
#include <limits>

#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/services/log.h"
#include "engine/services/random.h"
#include "engine/services/log.h"
#include "engine/services/settings.h"
#include "engine/services/vibration.h"
#include "game/core/game_manager.h"
#include "game/player/dynamic_tiled_saw_controller.h"
#include "game/player/player_movement_controller.h"
#include "game/presentation/effects_manager.h"
#include "game/presentation/game_audio.h"
#include "game/presentation/haptics.h"
#include "game/presentation/money_manager.h"
#include "game/ui/menu_manager.h"

namespace game {

void PlayerManager::Reflect(bz::TypeBuilder<PlayerManager>& t) {
    t.Base<bz::Component>()
        .Field("chainsaws", &PlayerManager::chainsaws)
        .Field("lengthMultiplier", &PlayerManager::lengthMultiplier, bz::Range(0, 1, "units/level"))
        .Field("dynamicSawControllers", &PlayerManager::dynamicSawControllers)
        .Field("slicingBladeRots", &PlayerManager::slicingBladeRots, bz::Unit("degrees"))
        .Method("DeactivateBlades", &PlayerManager::DeactivateBlades)
        .Method("RotateChainsaws", &PlayerManager::RotateChainsaws);
}

void PlayerManager::Init() {
    // Set before the base Init runs, so that the base already finds it false.
    persistOnSceneLoad = false;
    MonoSingleton<PlayerManager>::Init();
}

void PlayerManager::Start() {
    currentCoins_ = bz::Settings::GetInt(kCoinsKey, 0);
    // A total below 0 can only come from a damaged file: start from nothing, and say so.
    if (currentCoins_ < 0) {
        bz::Log::Warning("settings: " + std::string(kCoinsKey) + " was " + std::to_string(currentCoins_) +
                         ", below 0; the coin total starts from 0");
        currentCoins_ = 0;
    }
    // Taken after the correction above, so the level's earnings are measured from the same total
    // that is shown.
    coinsAtStart_ = currentCoins_;
    ShowCoins();
    boxColliders.clear();
    for (const auto& saw : dynamicSawControllers) {
        bz::BoxCollider* box = nullptr;
        if (DynamicTiledSawController* c = saw.get())
            if (c->transform()->childCount() > 1)
                box = c->transform()->GetChild(1)->gameObject()->GetComponent<bz::BoxCollider>();
        // An entry is added even when the saw or its second child is missing, so an index here
        // matches the same index in dynamicSawControllers.
        boxColliders.push_back(box);
    }
    playerMovementController = PlayerMovementController::instance();
}

void PlayerManager::LateUpdate() {
    // A crash loses at most the last second's coins, and no kill's frame waits on the disk.
    if (coinsUnsaved_ && bz::Time::time - lastCoinsTime_ >= 1.0) {
        coinsUnsaved_ = false;
        bz::Settings::Flush();
    }
}

void PlayerManager::OnDestroy() {
    // Covers coins earned less than a second before the scene goes, which LateUpdate has not
    // written yet.
    bz::Settings::Flush();
}

void PlayerManager::OnApplicationQuit() {
    bz::Settings::Flush();
    MonoSingleton<PlayerManager>::OnApplicationQuit();
}

void PlayerManager::ShowCoins() {
    MoneyManager* money = MoneyManager::Instance();
    if (!money) return;
    MenuManager::instance()->UpdateCoinsUI(money->FormatEveryThirdPower(static_cast<float>(currentCoins_), "N0"));
}

void PlayerManager::ResizeChainsaws(float multiplier, SignType signType) {
    ResizeChainsaws(multiplier, signType, LossCause::RedGate);
}

void PlayerManager::ResizeChainsaws(float multiplier, SignType signType, LossCause cause) {
    float level = scaleLevel;
    const float v = multiplier;
    switch (signType) {
        case SignType::Add:
            // From level 1, a value of 10 gives 1 + 10 / 5 = 3, and with a lengthMultiplier of 0.5
            // the blades get length 1.5.
            level = level + v / 5.0f;
            break;
        case SignType::Substract: {
            SawDamageEffect();
            // The value arrives negative, hence the plus: level 3 with -10 gives 1 and stays in
            // play, with -12 it gives 0.6 and loses.
            const float n = level + v / 5.0f;
            if (n < kLevelFloor) {
                DidLose(cause);
                // Returning here leaves scaleLevel and the blade lengths at their last accepted
                // values.
                return;
            }
            level = n;
            break;
        }
        case SignType::Multiply:
            level = level + v;
            break;
        case SignType::Divide:
            SawDamageEffect();
            // The quotient only decides the loss; the new level comes from the subtraction. Level
            // 5 with 2 passes at 2.5 and becomes 3, while level 1.5 with 2 gives 0.75 and loses.
            if (level / v < kLevelFloor) {
                DidLose(cause);
                return;
            }
            level = level - v;
            break;
    }
    scaleLevel = level;
    for (const auto& saw : dynamicSawControllers)
        if (DynamicTiledSawController* c = saw.get()) c->UpdateSawLength(lengthMultiplier * scaleLevel, signType);
}

void PlayerManager::SpeedChainsaws(float multiplier, SignType signType) {
    const float v = multiplier;
    switch (signType) {
        case SignType::Add:
            speedLevel = speedLevel + v / 5.0f;
            for (const auto& saw : dynamicSawControllers)
                if (DynamicTiledSawController* c = saw.get()) c->SpeedScaleEffect();
            break;
        case SignType::Substract: {
            SawDamageEffect();
            const float n = speedLevel + v / 5.0f;
            // A refused change still shows the damage, and the unchanged level is still sent to
            // the runner and flashed on the blades below. Level 3 with -12 would give 0.6, so it
            // stays 3.
            if (!(n < kLevelFloor)) speedLevel = n;
            break;
        }
        case SignType::Multiply:
            speedLevel = speedLevel + v;
            for (const auto& saw : dynamicSawControllers)
                if (DynamicTiledSawController* c = saw.get()) c->SpeedScaleEffect();
            break;
        case SignType::Divide:
            SawDamageEffect();
            if (!(speedLevel / v < kLevelFloor)) speedLevel = speedLevel - v;
            break;
    }
    // The reference is empty if Start has not run or found no instance, so it is looked up again
    // before use.
    if (!playerMovementController) playerMovementController = PlayerMovementController::instance();
    playerMovementController->SetSawSpeed(speedLevel);
    for (const auto& saw : dynamicSawControllers)
        if (DynamicTiledSawController* c = saw.get()) c->FlashEffect(signType);
}

void PlayerManager::SawDamageEffect() {
    Haptics::Strong();
    GameAudio::Play(SoundType::SawDamage, transform()->position());
    EffectsManager* effects = EffectsManager::Instance();
    // The first saw sparks to the left, the second to a random side, and further ones to the
    // right.
    for (size_t i = 0; i < chainsaws.size(); ++i) {
        EffectType type = EffectType::SawDamageRight;
        if (i == 0) type = EffectType::SawDamageLeft;
        // Saw 1 draws its side before its position is read, keeping the draw order fixed.
        else if (i == 1)
            type = bz::Random::value() < 0.5f ? EffectType::SawDamageLeft : EffectType::SawDamageRight;
        bz::GameObject* saw = chainsaws[i].get();
        // Tested after the draw above, so a missing saw or effects manager drops the sparks but
        // still uses up the same random number.
        if (!saw || !effects) continue;
        effects->RequestEffect(type, saw->transform()->position(), saw->transform()->eulerAngles());
    }
}

void PlayerManager::DidLose(LossCause cause) {
    // Only a live run can be lost: a second loss would throw the saws a second time.
    if (GameManager::instance()->gameState() != GameState::Started) return;
    GameManager::instance()->GameOver(cause);
    LoseChainsaws();
    PlayerMovementController::instance()->DidDie();
}

void PlayerManager::LoseChainsaws() {
    for (const auto& saw : dynamicSawControllers)
        if (DynamicTiledSawController* c = saw.get()) c->LoseSaw();
}

void PlayerManager::UpdateCoins(int value) {
    // A 32-bit total saturates at its top instead of wrapping around, and never goes below 0.
    const int64_t sum = static_cast<int64_t>(currentCoins_) + value;
    const int64_t lo = 0;
    const int64_t hi = std::numeric_limits<int32_t>::max();
    // The sum is formed in 64 bits because 2147483647 + 100 would overflow 32 bits before it could
    // be clamped.
    currentCoins_ = static_cast<int32_t>(sum < lo ? lo : (sum > hi ? hi : sum));
    // Kills come several a second in the fight: the total is written a calm second later,
    // with the level's next save, or when the scene goes; never on a kill's frame.
    bz::Settings::SetIntDeferred(kCoinsKey, currentCoins_);
    coinsUnsaved_ = true;
    lastCoinsTime_ = bz::Time::time;
    ShowCoins();
    if (value > 0) GameAudio::Play(SoundType::Coin);
}

void PlayerManager::ReloadCoins() {
    currentCoins_ = std::max(bz::Settings::GetInt(kCoinsKey, 0), 0);
    // The starting total moves too, so a purchase does not count against the level: with 500 coins
    // and 200 spent, both become 300 and the difference is 0, not -200.
    coinsAtStart_ = currentCoins_;
    ShowCoins();
}

void PlayerManager::ToggleBladeType(BladeAction actionType) {
    for (const auto& saw : dynamicSawControllers)
        if (DynamicTiledSawController* c = saw.get()) c->SwitchBlade(actionType);
}

void PlayerManager::DeactivateBlades() {
    for (const auto& saw : dynamicSawControllers)
        if (DynamicTiledSawController* c = saw.get()) c->DeactivateBlade();
}

void PlayerManager::RotateChainsaws() {
    for (size_t i = 0; i < slicingBladeRots.size() && i < dynamicSawControllers.size(); ++i)
        if (DynamicTiledSawController* c = dynamicSawControllers[i].get())
            c->transform()->SetLocalEulerAngles(slicingBladeRots[i]);
}

void PlayerManager::ChainsawColliderState(bool newState) {
    for (const auto& box : boxColliders)
        if (bz::BoxCollider* b = box.get())
            if (b->enabled() != newState) b->SetEnabled(newState);
}

bool PlayerManager::IsCuttingCollider(const bz::Collider& other) const {
    bool any = false;
    for (const auto& box : boxColliders) {
        if (box.id() == other.id()) return true;
        // Remembers whether at least one slot holds a collider; a list of nothing but empty slots
        // counts as no list.
        any = any || box.id() != bz::ObjectId{};
    }
    return !any;
}

}  // namespace game
