/*
 * Switches the level's panels and fills them with text from the other managers. TogglePanel is the
 * centre: it hides the other panels, sets up the runner for the gameplay panel, and fills an end
 * panel's report before showing it. The win report also starts a routine that counts the coins up
 * over several frames. The panels' control methods hand over to the GameManager, and a static flag
 * carries a restart request across the scene load, where Start picks it up and the first Update
 * acts on it.
 */
#include "game/ui/menu_manager.h"

#include <array>
#include <cmath>

#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/math/mathf.h"
#include "engine/services/number_format.h"
#include "game/core/game_manager.h"
#include "game/enemies/enemy_manager.h"
#include "game/player/player_manager.h"
#include "game/player/player_movement_controller.h"
#include "game/presentation/money_manager.h"
#include "game/road/runner_level_gen.h"
#include "game/ui/end_panels.h"

namespace game {

namespace {

// A panel that is not assigned is skipped, so callers need no null check of their own.
void SetVisible(const bz::Ref<bz::GameObject>& panel, bool visible) {
    if (bz::GameObject* go = panel.get()) go->SetActive(visible);
}

}  // namespace

void MenuManager::Reflect(bz::TypeBuilder<MenuManager>& t) {
    t.Base<bz::Component>()
        .Field("menuPanel", &MenuManager::menuPanel)
        .Field("gamePlayPanel", &MenuManager::gamePlayPanel)
        .Field("gameOverPanel", &MenuManager::gameOverPanel)
        .Field("gameFinishedPanel", &MenuManager::gameFinishedPanel)
        .Field("playerController", &MenuManager::playerController)
        .Field("floatingJoystick", &MenuManager::floatingJoystick)
        .Field("slideTutorial", &MenuManager::slideTutorial)
        .Field("infiniteTutorial", &MenuManager::infiniteTutorial)
        .Field("enemiesUIHolder", &MenuManager::enemiesUIHolder)
        .Field("enemiesLeft", &MenuManager::enemiesLeft)
        .Field("enemyKillSlider", &MenuManager::enemyKillSlider)
        .Field("coinsTMP", &MenuManager::coinsTMP)
        .Field("levelText", &MenuManager::levelText)
        .Field("popText", &MenuManager::popText)
        .Field("menuLevelText", &MenuManager::menuLevelText)
        .Field("menuCoinsText", &MenuManager::menuCoinsText)
        .Field("lossHeadlineText", &MenuManager::lossHeadlineText)
        .Field("lossDetailText", &MenuManager::lossDetailText)
        .Field("winTitleText", &MenuManager::winTitleText)
        .Field("winStars", &MenuManager::winStars)
        .Field("winStarsDetailText", &MenuManager::winStarsDetailText)
        .Field("winEarnedText", &MenuManager::winEarnedText)
        .Field("winTotalText", &MenuManager::winTotalText)
        .Field("starOnColor", &MenuManager::starOnColor)
        .Field("starOffColor", &MenuManager::starOffColor)
        .Field("coinCountDelay", &MenuManager::coinCountDelay, bz::Range(0, 5, "s"))
        .Field("coinCountSeconds", &MenuManager::coinCountSeconds, bz::Range(0, 10, "s"))
        .Method("PlayGame", &MenuManager::PlayGame)
        .Method("NextLevel", &MenuManager::NextLevel)
        .Method("ReplayLevel", &MenuManager::ReplayLevel)
        .Method("RestartLevel", &MenuManager::RestartLevel)
        .Method("BackToMenu", &MenuManager::BackToMenu);
}

void MenuManager::Init() {
    persistOnSceneLoad = false;
    MonoSingleton<MenuManager>::Init();
}

void MenuManager::Start() {
    // Looked up once here; until then UpdateEnemiesLeft moves only the slider and leaves the text
    // alone.
    if (bz::GameObject* go = enemiesLeft.get()) enemiesLeftText = go->GetComponent<bz::Text>();
    const int level = GameManager::instance()->currentLevel;
    levelPlayed_ = level;
    // Only the scene loaded after the press takes the restart; the one pressed in is ending.
    startAtOnce_ = restartPending_;
    // Cleared at once, so a later load that was not a restart opens on the menu again.
    restartPending_ = false;
    if (bz::Text* text = levelText.get()) text->SetText(std::to_string(level));
    if (bz::Text* text = menuLevelText.get()) text->SetText("LEVEL " + std::to_string(level));
}

void MenuManager::Update() {
    // The first frame of a scene that a restart from the pause panel loaded goes straight
    // into the run.
    if (!startAtOnce_) return;
    // Used up even when the state check below fails, so the start is tried only once.
    startAtOnce_ = false;
    if (GameManager::instance()->gameState() == GameState::NotStarted) PlayGame();
}

void MenuManager::TogglePanel(PanelType panelType, bool show) {
    // One panel at a time: showing one hides the others.
    const std::array<const bz::Ref<bz::GameObject>*, 4> panels = {&menuPanel, &gamePlayPanel, &gameOverPanel,
                                                                  &gameFinishedPanel};
    const auto shown = static_cast<size_t>(panelType);
    // A negative value becomes a huge size_t, so this one test catches both ends of the range.
    if (shown >= panels.size()) return;
    // The others are hidden through SetVisible, not TogglePanel, so opening an end panel does not
    // touch the runner. Only a call that names GamePlay does.
    if (show)
        for (size_t i = 0; i < panels.size(); ++i)
            if (i != shown) SetVisible(*panels[i], false);
    if (panelType == PanelType::GamePlay) {
        // ToggleTutorial ignores its second argument, so despite the false this shows the slide
        // hint and hides the infinite one.
        if (show) ToggleTutorial(TutorialType::Slide, false);
        if (PlayerMovementController* player = playerController.get()) {
            // The two switches are opposites: the running phase goes with a body that is not
            // kinematic, and the other way round.
            player->RunnerPhase(show);
            player->KinematicState(!show);
        }
    }
    // Both reports run before the panel is made visible, so it opens with this run's text instead
    // of the old one.
    if (show && panelType == PanelType::GameOver) ShowLossReport();
    if (show && panelType == PanelType::GameFinished) ShowWinReport();
    SetVisible(*panels[shown], show);
}

// Whatever source is not found leaves its RunReach default. With none of them the detail line
// reads as 0% of the road.
void MenuManager::ShowLossReport() {
    RunReach reach;
    bz::World* w = world();
    if (const RunnerLevelGen* road = w ? w->FindObjectOfType<RunnerLevelGen>() : nullptr)
        reach.roadProgress = road->RoadProgress();
    // Picks the detail line's wording: kills while the runner is fighting, otherwise the share of
    // the road.
    if (const PlayerMovementController* runner = playerController.get()) reach.inArena = runner->fighting;
    if (const EnemyManager* enemies = w ? w->FindObjectOfType<EnemyManager>() : nullptr) {
        reach.kills = enemies->enemiesKilledCount();
        reach.enemies = enemies->GetEnemiesCount();
    }
    if (bz::Text* text = lossHeadlineText.get()) text->SetText(LossHeadline(GameManager::instance()->lossCause()));
    if (bz::Text* text = lossDetailText.get()) text->SetText(LossDetail(reach));
}

void MenuManager::ShowWinReport() {
    // Full health stands in when there is no runner or its maximum is not positive, which also
    // avoids dividing by zero.
    float health = 1.0f;
    if (const PlayerMovementController* runner = playerController.get())
        if (runner->maxHealth() > 0.0f) health = runner->currentHealth() / runner->maxHealth();
    const PlayerManager* rig = world() ? world()->FindObjectOfType<PlayerManager>() : nullptr;
    const float size = rig ? rig->scaleLevel : 1.0f;
    const int stars = WinStars(health, size);
    // Stars light from the left: with 2 earned, entries 0 and 1 take starOnColor and entry 2 takes
    // starOffColor.
    for (size_t i = 0; i < winStars.size(); ++i)
        if (bz::Text* star = winStars[i].get()) star->SetColor(static_cast<int>(i) < stars ? starOnColor : starOffColor);
    if (bz::Text* text = winStarsDetailText.get()) text->SetText(WinStarsDetail(health, size));
    // The level of this scene: the saved number moves on to the next one as the level is won.
    if (bz::Text* text = winTitleText.get()) text->SetText("LEVEL " + std::to_string(levelPlayed_) + " COMPLETE");
    const int total = rig ? rig->currentCoins() : 0;
    // The total already holds the level's pay. With 130 now and 100 at the start, earned is 30 and
    // the count runs from 100 back up to 130.
    const int earned = rig ? total - rig->coinsAtStart() : 0;
    // A count still running would write to the same two texts as the new one.
    if (IsRunning(countCor_)) StopRoutine(countCor_);
    countCor_ = StartRoutine(CountCoins(total - earned, earned));
}

std::string MenuManager::Money(int amount) const {
    MoneyManager* money = MoneyManager::Instance();
    // Without a MoneyManager the amount is shown as plain digits.
    return money ? money->FormatEveryThirdPower(static_cast<float>(amount), "N0") : std::to_string(amount);
}

bz::Routine MenuManager::CountCoins(int from, int earned) {
    // The level's pay counts up from 0 while the total counts up by as much.
    auto show = [this, from, earned](float share) {
        // Both texts use the same rounded amount, so they stay in step: from 100 with 30 earned, a
        // share of 0.5 shows +15 and 115.
        const int paid = static_cast<int>(std::lround(static_cast<double>(earned) * share));
        if (bz::Text* text = winEarnedText.get()) text->SetText("+" + Money(paid));
        if (bz::Text* text = winTotalText.get()) text->SetText(Money(from + paid));
    };
    // Puts the starting numbers up before the delay, so the final total is not given away while
    // waiting.
    show(0.0f);
    if (coinCountDelay > 0.0f) co_await bz::WaitForSeconds{coinCountDelay};
    // A count time of zero starts at 1, which skips the loop and its division and goes straight to
    // the sum.
    float t = coinCountSeconds > 0.0f ? 0.0f : 1.0f;
    while (t < 1.0f) {
        // Halfway through the time, t 0.5 gives a share of 0.75.
        show(1.0f - (1.0f - t) * (1.0f - t));  // eases out: fast at first, settling on the sum
        co_await bz::NextFrame{};
        t += bz::Time::deltaTime / coinCountSeconds;
    }
    // The last step usually carries t past 1 and ends the loop before showing it, so the exact sum
    // is written here.
    show(1.0f);
}

void MenuManager::RestartLevel() {
    // Set before the load is requested. The flag is static because this manager does not persist
    // across the load, and the next scene's Start must still find it.
    restartPending_ = true;
    GameManager::instance()->PlayNextLevel();
}

void MenuManager::BackToMenu() {
    // Withdraws any restart still pending, so the loaded scene waits on its menu.
    restartPending_ = false;
    GameManager::instance()->PlayNextLevel();
}

void MenuManager::PlayGame() {
    GameManager::instance()->StartGame();
}

// Makes the same call as ReplayLevel. The level number held by the GameManager decides what is
// played, and it has already moved on after a win.
void MenuManager::NextLevel() {
    GameManager::instance()->PlayNextLevel();
}

void MenuManager::ReplayLevel() {
    GameManager::instance()->PlayNextLevel();
}

void MenuManager::ToggleTutorial(TutorialType tutorialType, bool /*state*/) {
    switch (tutorialType) {
        case TutorialType::Infinite:
            SetVisible(slideTutorial, false);
            SetVisible(infiniteTutorial, true);
            break;
        case TutorialType::Slide:
            SetVisible(infiniteTutorial, false);
            SetVisible(slideTutorial, true);
            break;
    }
}

void MenuManager::HideTutorials() {
    SetVisible(slideTutorial, false);
    SetVisible(infiniteTutorial, false);
}

void MenuManager::ToggleEnemiesLeftUI(bool newState) {
    SetVisible(enemiesUIHolder, newState);
}

void MenuManager::UpdateEnemiesLeft(int value, int target) {
    if (bz::Text* text = enemiesLeftText.get()) text->SetText(bz::FormatComposite("{0}/{1}", value, target));
    // An empty arena (target 0) shows the slider at its floor rather than dividing by zero.
    float fraction = target != 0 ? static_cast<float>(value) / static_cast<float>(target) : 0.0f;
    if (bz::Slider* slider = enemyKillSlider.get()) slider->SetValue(bz::Clamp(fraction, 0.1f, 1.0f));
}

// The HUD and the menu each have a coin text; both are written, whichever panel is showing.
void MenuManager::UpdateCoinsUI(const std::string& value) {
    if (bz::Text* text = coinsTMP.get()) text->SetText(value);
    if (bz::Text* text = menuCoinsText.get()) text->SetText(value);
}

void MenuManager::ShowPop(const std::string& text, bool good) {
    if (PopText* pop = popText.get()) pop->Pop(text, good);
}

// End panels are tested first, so they win if several panels are active at once. activeInHierarchy
// also counts a panel as hidden when a parent of it is switched off.
std::string MenuManager::VisiblePanelName() const {
    auto visible = [](const bz::Ref<bz::GameObject>& p) { return p.get() && p->activeInHierarchy(); };
    if (visible(gameOverPanel)) return "GameOver";
    if (visible(gameFinishedPanel)) return "GameFinished";
    if (visible(gamePlayPanel)) return "GamePlay";
    if (visible(menuPanel)) return "Menu";
    return {};
}

}  // namespace game
