/*
 * Ties C++ types to the text names under which the reflection registry knows them. Enumerations
 * get a table of name and value pairs, and components get one name each, while their fields are
 * described in their own Reflect functions. Nothing here creates an object or keeps state in this
 * code; the results live in the registry, where other code looks them up, as the shop does when it
 * turns an effect's name into its value. The run summary entries are added at the end.
 */
#include "game/register.h"

#include "engine/core/reflect.h"
#include "game/core/game_manager.h"
#include "game/core/game_types.h"
#include "game/enemies/enemy_controller.h"
#include "game/enemies/enemy_manager.h"
#include "game/enemies/enemy_sliced_controller.h"
#include "game/enemies/finish_controller.h"
#include "game/periphery/track_creator.h"
#include "game/periphery/track_driver.h"
#include "game/periphery/tracked_vehicle_controller.h"
#include "game/player/dynamic_tiled_saw_controller.h"
#include "game/player/example_sower.h"
#include "game/player/player_manager.h"
#include "game/player/player_movement_controller.h"
#include "game/player/saw_sound_controller.h"
#include "game/player/saw_spike_controller.h"
#include "game/presentation/adaptive_camera_controller.h"
#include "game/presentation/camera_controller.h"
#include "game/presentation/debris_guard.h"
#include "game/presentation/effects_manager.h"
#include "game/presentation/game_audio.h"
#include "game/presentation/money_manager.h"
#include "game/presentation/ray_fire_bomb_manager.h"
#include "game/presentation/reward_text_controller.h"
#include "game/road/environment_rf_controller.h"
#include "game/road/obstacle_controller.h"
#include "game/road/obstacle_manager.h"
#include "game/road/portal_controller.h"
#include "game/road/portal_manager.h"
#include "game/road/runner_level_gen.h"
#include "game/road/section_controller.h"
#include "game/road/time_deactivator.h"
#include "game/road/trampoline_controller.h"
#include "game/levelrun/summary.h"
#include "game/ui/menu_manager.h"
#include "game/ui/pause_menu.h"
#include "game/ui/save_notice.h"
#include "game/ui/settings_menu.h"
#include "game/ui/hint_fade.h"
#include "game/ui/pop_text.h"
#include "game/ui/shop_menu.h"
#include "game/progression/shop.h"

namespace game {

// A new component needs its header included above and a line here. A new field of an existing
// component does not: it goes into that class's Reflect.
void RegisterGameTypes() {
    // Each name is a string of its own, not derived from the enumerator, so renaming one side
    // leaves the other as it was. Text that uses a name has to match it letter for letter, which
    // includes the spelling "Substract".
    bz::RegisterEnum<SignType>("SignType", {{"Add", SignType::Add},
                                            {"Substract", SignType::Substract},
                                            {"Multiply", SignType::Multiply},
                                            {"Divide", SignType::Divide}});
    bz::RegisterEnum<MultiplierType>("MultiplierType",
                                     {{"Size", MultiplierType::Size}, {"Speed", MultiplierType::Speed}});
    // The values are also compared directly in code: ObstacleController, for one, ignores the
    // runner unless the state is Started. Such tests do not go through these names.
    bz::RegisterEnum<GameState>("GameState", {{"NotStarted", GameState::NotStarted},
                                              {"Started", GameState::Started},
                                              {"GameOver", GameState::GameOver},
                                              {"GameFinished", GameState::GameFinished}});
    // GameOver and GameFinished appear in GameState too. That does not clash, because a table is
    // found by its enum's C++ type first and the name is then looked up inside that table.
    bz::RegisterEnum<PanelType>("PanelType", {{"Menu", PanelType::Menu},
                                              {"GamePlay", PanelType::GamePlay},
                                              {"GameOver", PanelType::GameOver},
                                              {"GameFinished", PanelType::GameFinished}});
    bz::RegisterEnum<TutorialType>("TutorialType",
                                   {{"Slide", TutorialType::Slide}, {"Infinite", TutorialType::Infinite}});
    // Shop::ApplyToEffects reads this table while the game runs. A worn item with a colour for
    // "Blood" finds EffectType::Blood through it and sets that effect's colour. An enumerator left
    // out here can still be requested from code, but a skin that names it has its colour skipped,
    // so a new effect that skins should tint must be added.
    bz::RegisterEnum<EffectType>("EffectType", {{"Sparkles", EffectType::Sparkles},
                                                {"Blood", EffectType::Blood},
                                                {"SmokeHit", EffectType::SmokeHit},
                                                {"SawDamageRight", EffectType::SawDamageRight},
                                                {"Confetti", EffectType::Confetti},
                                                {"SawDamageLeft", EffectType::SawDamageLeft},
                                                {"BluePortalEffect", EffectType::BluePortalEffect},
                                                {"RedPortalEffect", EffectType::RedPortalEffect},
                                                {"ChestGlow", EffectType::ChestGlow},
                                                {"ObjectSlice", EffectType::ObjectSlice},
                                                {"ChainsawScale", EffectType::ChainsawScale},
                                                {"RewardEffect", EffectType::RewardEffect}});

    // Code that plays a sound passes the enumerator itself, as the scenery does with SceneryBreak
    // and the obstacles with ObstacleHit, so those calls do not depend on the strings.
    bz::RegisterEnum<SoundType>("SoundType", {{"GateBlue", SoundType::GateBlue},
                                              {"GateRed", SoundType::GateRed},
                                              {"ObstacleHit", SoundType::ObstacleHit},
                                              {"SawDamage", SoundType::SawDamage},
                                              {"SceneryBreak", SoundType::SceneryBreak},
                                              {"EnemyCut", SoundType::EnemyCut},
                                              {"Coin", SoundType::Coin},
                                              {"EnemyHit", SoundType::EnemyHit},
                                              {"ChestLand", SoundType::ChestLand},
                                              {"Win", SoundType::Win},
                                              {"Lose", SoundType::Lose},
                                              {"UiClick", SoundType::UiClick}});

    // The template argument selects the class and the string is the name it is known by. The two
    // are written separately, so a class renamed in C++ can keep its registered name.
    bz::RegisterType<GameManager>("GameManager");
    bz::RegisterType<MenuManager>("MenuManager");
    bz::RegisterType<SettingsMenu>("SettingsMenu");
    bz::RegisterType<PauseMenu>("PauseMenu");
    bz::RegisterType<SaveNotice>("SaveNotice");
    // Gives names to the slot of a ShopItem. The values 0 to 2 are also indexes into the shop's
    // saved keys and worn codes, so a further slot needs more than a line here: kSkinSlots,
    // kSlotKeys, the initial values of equipped_, the counters in CheckItems, SlotName and a step
    // in ApplySkins all go with it.
    bz::RegisterEnum<SkinSlot>("SkinSlot", {{"Saw", SkinSlot::Saw}, {"Runner", SkinSlot::Runner}, {"Fx", SkinSlot::Fx}});
    // The records inside its item list, ShopItem and SkinColor, have no line here; they are
    // described by the RecordReflection specialisations beside the shop.
    bz::RegisterType<Shop>("Shop");
    bz::RegisterType<ShopMenu>("ShopMenu");
    bz::RegisterType<PopText>("PopText");
    bz::RegisterType<HintFade>("HintFade");
    bz::RegisterType<DebrisGuard>("DebrisGuard");
    bz::RegisterType<PlayerMovementController>("PlayerMovementController");
    bz::RegisterType<PlayerManager>("PlayerManager");
    // The shop finds this component by its C++ type when it recolours a saw, not by the registered
    // string.
    bz::RegisterType<DynamicTiledSawController>("DynamicTiledSawController");
    bz::RegisterType<SawSpikeController>("SawSpikeController");
    bz::RegisterType<ExampleSower>("ExampleSower");
    bz::RegisterType<CameraController>("CameraController");
    bz::RegisterType<AdaptiveCameraController>("AdaptiveCameraController");
    bz::RegisterType<EffectsManager>("EffectsManager");
    bz::RegisterType<RayFireBombManager>("RayFireBombManager");
    bz::RegisterType<RewardTextController>("RewardTextController");
    bz::RegisterType<MoneyManager>("MoneyManager");
    bz::RegisterType<TimeDeactivator>("TimeDeactivator");
    bz::RegisterType<RunnerLevelGen>("RunnerLevelGen");
    bz::RegisterType<SectionController>("SectionController");
    bz::RegisterType<PortalManager>("PortalManager");
    bz::RegisterType<PortalController>("PortalController");
    bz::RegisterType<ObstacleManager>("ObstacleManager");
    // Besides its fields, this type's Reflect publishes a method, ShakeCamera, under a name.
    bz::RegisterType<ObstacleController>("ObstacleController");
    bz::RegisterType<TrampolineController>("TrampolineController");
    bz::RegisterType<EnvironmentRFController>("EnvironmentRFController");
    bz::RegisterType<GameAudio>("GameAudio");
    bz::RegisterType<SawSoundController>("SawSoundController");
    bz::RegisterType<EnemyManager>("EnemyManager");
    bz::RegisterType<EnemyController>("EnemyController");
    bz::RegisterType<EnemySlicedController>("EnemySlicedController");
    bz::RegisterType<FinishController>("FinishController");
    bz::RegisterType<TrackCreator>("TrackCreator");
    bz::RegisterType<TrackDriver>("TrackDriver");
    bz::RegisterType<TrackedVehicleController>("TrackedVehicleController");
    // The remaining calls pass no type and no name: what they add is decided inside those
    // functions, so it is not to be looked for in the list above.
    RegisterVehicleSummary();

    RegisterGameSummary();
}

}  // namespace game
