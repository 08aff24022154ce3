// The saw rig and the coin total. Gates and obstacles hand it a value and a SignType; it
// updates the size or speed level by its own arithmetic, may declare the loss, and tells
// every saw blade its new length or the runner its new saw speed. Also the damage sparks,
// the blades' slicing mode, the saws' colliders in the arena, and the saved coins.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/reflect_fwd.h"
#include "engine/physics/collider.h"
#include "game/core/game_manager.h"
#include "game/core/game_types.h"
#include "game/core/mono_singleton.h"
#include "game/player/blade_action.h"

namespace game {

class DynamicTiledSawController;
class PlayerMovementController;

class PlayerManager : public MonoSingleton<PlayerManager> {
public:
    static constexpr const char* kCoinsKey = "key_coins";
    // Levels below 1 lose (size) or are refused (speed). The test allows for float rounding:
    // 1 + 16/5 - 16/5 is 0.99999976, and taking away what was added must not lose. Gates
    // change a level by 2 at least, far above this tolerance.
    static constexpr float kLevelFloor = 1.0f - 1e-4f;

    std::vector<bz::Ref<bz::GameObject>> chainsaws;  // where the damage sparks appear, one per saw
    float lengthMultiplier = 0.5f;                   // blade length per size-level unit
    std::vector<bz::Ref<DynamicTiledSawController>> dynamicSawControllers;  // the blades, in saw order
    std::vector<bz::Vec3> slicingBladeRots;  // each saw's local Euler angles in the arena
    float scaleLevel = 1.0f;
    float speedLevel = 1.0f;

    int currentCoins() const { return currentCoins_; }
    // The coin total when the level's scene was loaded: what this level paid is the difference.
    int coinsAtStart() const { return coinsAtStart_; }

    // Size arithmetic: Add adds v / 5, Substract (v negative from a gate) adds v / 5 or
    // loses below 1, Multiply adds v, Divide subtracts v or loses when the quotient is below 1.
    void ResizeChainsaws(float multiplier, SignType signType);
    // The same; a change that cuts the saws below their minimum ends the run with `cause`
    // (the two-argument form: a red gate).
    void ResizeChainsaws(float multiplier, SignType signType, LossCause cause);
    // Speed arithmetic, the same operations without a loss: a change that would go below 1
    // leaves the level as it was.
    void SpeedChainsaws(float multiplier, SignType signType);
    // Adds to the coin total (saturating at the 32-bit limit, never below 0), saves and shows it. The save
    // is deferred: written with the next settings save, or when the rig goes (scene load, quit).
    void UpdateCoins(int value);
    // Takes the coin total from the saved settings again and shows it: after a purchase
    // in the shop, which saves the lower total itself.
    void ReloadCoins();
    void ToggleBladeType(BladeAction actionType);
    void DeactivateBlades();
    // Throws every saw off the runner (once each): at every loss, so that no saw hangs in
    // the air over a runner that falls or lies down.
    void LoseChainsaws();
    // The saws take their arena angles; the entries of slicingBladeRots bound the walk.
    void RotateChainsaws();
    // Switches the saws' cutting colliders; a collider already in that state is left
    // alone, so holding a state keeps its contacts (no new trigger entries) and costs nothing.
    void ChainsawColliderState(bool newState);
    // Whether other is one of the cutting colliders this rig switches (with none listed,
    // every collider counts).
    bool IsCuttingCollider(const bz::Collider& other) const;

    const std::vector<bz::Ref<bz::BoxCollider>>& colliders() const { return boxColliders; }

    void Init() override;

    static void Reflect(bz::TypeBuilder<PlayerManager>& t);

protected:
    void Start() override;
    // Writes the coins a kill left unsaved once the fight has been calm for a second.
    void LateUpdate() override;
    void OnDestroy() override;
    void OnApplicationQuit() override;

private:
    void SawDamageEffect();
    void DidLose(LossCause cause);
    void ShowCoins();

    std::vector<bz::Ref<bz::BoxCollider>> boxColliders;
    bz::Ref<PlayerMovementController> playerMovementController;
    int32_t currentCoins_ = 0;
    int32_t coinsAtStart_ = 0;
    bool coinsUnsaved_ = false;
    double lastCoinsTime_ = 0.0;  // Time::time of the last unsaved change
};

}  // namespace game
