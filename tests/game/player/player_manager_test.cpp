#include <cmath>

#include "tests/game/game_fixture.h"

namespace game::test {
namespace {

using S = SignType;

class RigTest : public LevelTest {
protected:
    void SetUp() override {
        BuildLevel();
        Step();
        gameManager->StartGame();
    }
    // An EffectsManager with a template for each side's sparks, in place of the level's one
    // (which has no templates; a second one would be removed).
    EffectsManager* SparkEffects() {
        auto left = std::make_shared<bz::Template>();
        auto right = std::make_shared<bz::Template>();
        left->root();
        right->root();
        world.Destroy(effects->gameObject());
        Step();
        world.BeginBatch();
        auto* fx = Obj("Effects")->AddComponent<EffectsManager>();
        fx->effectPerType = 0;
        fx->effectModels = {{EffectType::SawDamageLeft, left}, {EffectType::SawDamageRight, right}};
        world.EndBatch();
        return fx;
    }
    // The length each saw animates to: the base's scale once the animation has run out.
    float SettledLength(int saw) {
        StepSeconds(1.1f);
        return saws[saw].base->localScale().y;
    }
};

// The value carries its own sign: Substract rows hold a negative number whose fifth is added, so 5
// with -15 becomes 5 + -15 / 5 = 2. Where a row loses, the expected level repeats the start,
// because a failed change is not applied.
struct SizeCase {
    float start;
    float value;
    SignType sign;
    float level;  // expected afterwards
    bool loses;
};

// GoogleTest finds this function by its name and prints the row with it when a case fails. The
// cast to int lets a sign outside the enum's names be printed as well.
void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.start << " with " << c.value << " sign " << static_cast<int>(c.sign);
}

// Each row in a fresh level: a loss ends the level, so rows cannot share one.
class SizeArithmeticTest : public RigTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SizeArithmeticTest, FollowsTheGatesAndLosesOnlyBelowOne) {
    const SizeCase& c = GetParam();
    rig->scaleLevel = c.start;
    rig->ResizeChainsaws(c.value, c.sign);
    EXPECT_FLOAT_EQ(rig->scaleLevel, c.level);
    EXPECT_EQ(gameManager->gameState() == GameState::GameOver, c.loses);
}

// Add and Substract move the level by a fifth of the value, Multiply and Divide by the whole
// value: 1 + 20 / 5 = 5, but 2 + 3 = 5. Divide tests the quotient and then subtracts, so 2 / 2 = 1
// passes and leaves 2 - 2 = 0. From 0 the next divide loses, as 0 / 2 is below 1. The sign 9 in
// the last row changes nothing and does not lose.
INSTANTIATE_TEST_SUITE_P(RigTest, SizeArithmeticTest,
                         ::testing::Values(
                             // The worked example, one step at a time.
                             SizeCase{1.0f, 20.0f, S::Add, 5.0f, false},
                             SizeCase{5.0f, -15.0f, S::Substract, 2.0f, false},
                             SizeCase{2.0f, 3.0f, S::Multiply, 5.0f, false},
                             // 5 / 2 = 2.5 is not below 1: the divisor is subtracted
                             SizeCase{5.0f, 2.0f, S::Divide, 3.0f, false},
                             SizeCase{3.0f, 2.0f, S::Divide, 1.0f, false},
                             SizeCase{1.0f, 2.0f, S::Divide, 1.0f, true},  // 0.5 below 1: the level stays
                             // Edges of the strict tests.
                             SizeCase{4.0f, -15.0f, S::Substract, 1.0f, false},
                             SizeCase{3.9f, -15.0f, S::Substract, 3.9f, true},
                             SizeCase{2.0f, 2.0f, S::Divide, 0.0f, false},
                             SizeCase{0.0f, 2.0f, S::Divide, 0.0f, true},
                             SizeCase{0.0f, -15.0f, S::Substract, 0.0f, true},
                             SizeCase{1.0f, 3.0f, S::Multiply, 4.0f, false},
                             SizeCase{2.0f, 1.0f, static_cast<S>(9), 2.0f, false}));

// The rig asks for half its level as the length, and the limits act on the blade, not on the
// level.
TEST_F(RigTest, ResizeRequestsTheBladeLengthAndTheSawClampsIt) {
    rig->ResizeChainsaws(3.0f, S::Multiply);  // level 4, length 2
    EXPECT_FLOAT_EQ(SettledLength(0), 2.0f);
    EXPECT_FLOAT_EQ(saws[1].base->localScale().y, 2.0f);
    rig->ResizeChainsaws(25.0f, S::Multiply);  // level 29, length 14.5, above maxLength 10
    EXPECT_FLOAT_EQ(SettledLength(0), 10.0f);
    rig->scaleLevel = 2.0f;
    // 2 / 2 = 1 is not below 1, so this is an allowed change and no loss, even though the length
    // asked for is 0.
    rig->ResizeChainsaws(2.0f, S::Divide);  // level 0, length 0, raised to minLength 1
    EXPECT_FLOAT_EQ(SettledLength(1), 1.0f);
}

// 3.9 - 15 / 5 = 0.9 falls short of 1. No frame runs after the loss, so an equal scale alone would
// not reveal an animation that had just begun; the check of isScaling does.
TEST_F(RigTest, LossThrowsTheSawsWithoutUpdatingTheirLength) {
    rig->scaleLevel = 3.9f;
    const bz::Vec3 before = saws[0].base->localScale();
    rig->ResizeChainsaws(-15.0f, S::Substract);
    EXPECT_EQ(gameManager->gameState(), GameState::GameOver);
    EXPECT_TRUE(animator->GetBool("dead"));
    for (auto& s : saws) {
        EXPECT_EQ(s.saw->transform()->parent(), nullptr);
        EXPECT_FALSE(s.controller->isScaling());
    }
    EXPECT_EQ(saws[0].base->localScale(), before);
}

// A refused change, such as 5 - 50 / 5 = -5 or the quotient 2 / 3, keeps the level, and the teeth
// run at that kept level. The game goes on in each row, which is why these rows can share one
// level while the size rows cannot.
TEST_F(RigTest, SpeedArithmeticNeverLosesAndSetsTheTeethSpeed) {
    struct Case {
        float start, value;
        SignType sign;
        float level;
    };
    const Case cases[] = {
        {1.0f, 20.0f, S::Add, 5.0f},     {5.0f, -50.0f, S::Substract, 5.0f}, {5.0f, -15.0f, S::Substract, 2.0f},
        {1.0f, 3.0f, S::Multiply, 4.0f}, {3.0f, 3.0f, S::Divide, 0.0f},      {2.0f, 3.0f, S::Divide, 2.0f},
        {4.0f, 2.0f, S::Divide, 2.0f},
        {4.0f, -15.0f, S::Substract, 1.0f},  // exactly 1 is not below 1: it applies
    };
    for (const Case& c : cases) {
        rig->speedLevel = c.start;
        rig->SpeedChainsaws(c.value, c.sign);
        EXPECT_FLOAT_EQ(rig->speedLevel, c.level) << c.start << " with " << c.value;
        EXPECT_FLOAT_EQ(runner->sawSpeed(), c.level);
        EXPECT_EQ(gameManager->gameState(), GameState::Started);
    }
}

TEST_F(RigTest, DamageVibratesOnPhonesAndFlashesNegative) {
    bz::Vibration::SetMobilePlatformForTests(true);
    rig->speedLevel = 5.0f;
    rig->SpeedChainsaws(-50.0f, S::Substract);
    ASSERT_EQ(bz::Vibration::calls().size(), 1u);
    EXPECT_EQ(bz::Vibration::calls()[0], 100);
    EXPECT_TRUE(saws[0].controller->isFlashing());
    Step();
    bz::Material* m = saws[0].bar->gameObject()->GetComponent<bz::MeshRenderer>()->materials()[0].get();
    EXPECT_GT(m->color.r, 0.5f) << "the flash starts near the negative colour";
    bz::Vibration::SetMobilePlatformForTests(false);
}

// A change of length flashes both saws as a change of speed does: blue-ish for a gain, red
// for a cut, and the blades come back to their own colour once the flash is over.
TEST_F(RigTest, EveryChangeOfLengthFlashesBothSawsInItsColour) {
    struct Case {
        SignType sign;
        float value;
        bool cut;
    };
    const Case cases[] = {{S::Add, 20.0f, false}, {S::Multiply, 2.0f, false}, {S::Substract, -15.0f, true},
                          {S::Divide, 2.0f, true}};
    auto distance = [](const bz::ColorRGBA& a, const bz::ColorRGBA& b) {
        return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.sign));
        rig->scaleLevel = 50.0f;
        rig->ResizeChainsaws(c.value, c.sign);
        Step();
        for (auto& s : saws) {
            EXPECT_TRUE(s.controller->isFlashing());
            const bz::ColorRGBA drawn = s.bar->gameObject()->GetComponent<bz::MeshRenderer>()->materials()[0]->color;
            const bz::ColorRGBA flash = c.cut ? s.controller->negativeScaleColor : s.controller->positiveScaleColor;
            EXPECT_LT(distance(drawn, flash), distance(drawn, s.controller->defaultBladeColor));
        }
        StepSeconds(1.0f / saws[0].controller->flashSpeed + 0.1f);
        for (auto& s : saws) {
            EXPECT_FALSE(s.controller->isFlashing());
            const bz::ColorRGBA drawn = s.bar->gameObject()->GetComponent<bz::MeshRenderer>()->materials()[0]->color;
            EXPECT_EQ(drawn, s.controller->defaultBladeColor);
        }
    }
}

// 990 + 25 = 1015 is shown shortened, while the setting reads back the exact total. Adding
// 2147483647 to 1015 would pass the largest 32-bit signed value, so the total stays at that limit.
TEST_F(RigTest, CoinsAreSavedAtOnceShownShortAndSaturate) {
    EXPECT_EQ(rig->currentCoins(), 0);
    EXPECT_EQ(coins->text(), "$0");
    rig->UpdateCoins(990);
    rig->UpdateCoins(25);
    EXPECT_EQ(bz::Settings::GetInt(PlayerManager::kCoinsKey, 0), 1015);
    EXPECT_EQ(coins->text(), "$1.0k");
    rig->UpdateCoins(2147483647);
    EXPECT_EQ(rig->currentCoins(), 2147483647) << "the 32-bit total saturates instead of wrapping";
    EXPECT_EQ(coins->text(), "$2.15B");
}

// A kill's coins reach the disk a calm second after the latest payment, not before, and a
// payment in between starts the second again. Frames of a quarter second from a whole second
// on the clock land exactly on it.
TEST_F(RigTest, CoinsAreWrittenOneCalmSecondAfterTheLatestPayment) {
    struct Case {
        const char* what;
        std::vector<float> payments;  // seconds after the first payment
        float at;                     // seconds after the first payment
        bool pending;
    };
    const Case cases[] = {
        {"just paid", {0.0f}, 0.0f, true},
        {"three quarters of a second later", {0.0f}, 0.75f, true},
        {"a second later", {0.0f}, 1.0f, false},
        {"a second after the first of two", {0.0f, 0.5f}, 1.0f, true},
        {"a second after the second of two", {0.0f, 0.5f}, 1.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bz::Settings::Flush();
        ASSERT_FALSE(bz::Settings::hasPendingChanges());
        // A whole second on the clock, so that quarters add up exactly.
        bz::Time::time = std::ceil(bz::Time::time) + 1.0;
        float now = 0.0f;
        size_t next = 0;
        while (true) {
            while (next < c.payments.size() && c.payments[next] <= now) {
                rig->UpdateCoins(1);
                ++next;
            }
            if (now >= c.at) break;
            Step(1, 0.25f);
            now += 0.25f;
        }
        EXPECT_EQ(bz::Settings::hasPendingChanges(), c.pending);
        StepSeconds(1.5f);  // the next row starts calm
    }
}

// A negative total in the settings (a damaged or hand-edited file) is read as 0, with a
// warning that names the key. Each row in a fresh level.
struct SavedCoinsCase {
    int saved, shown;
    const char* text;
    bool warns;
};
void PrintTo(const SavedCoinsCase& c, std::ostream* os) { *os << "saved " << c.saved; }

class SavedCoinsTest : public LevelTest, public ::testing::WithParamInterface<SavedCoinsCase> {};

TEST_P(SavedCoinsTest, ANegativeSavedTotalIsReadAsNothing) {
    const SavedCoinsCase& c = GetParam();
    bz::Settings::SetInt(PlayerManager::kCoinsKey, c.saved);
    bz::Log::Capture log;
    BuildLevel();
    Step();
    EXPECT_EQ(rig->currentCoins(), c.shown);
    EXPECT_EQ(coins->text(), c.text);
    EXPECT_EQ(log.Contains(bz::LogLevel::Warning, "key_coins was " + std::to_string(c.saved) + ", below 0; the coin total starts from 0"),
              c.warns);
    rig->UpdateCoins(5);
    EXPECT_EQ(rig->currentCoins(), c.shown + 5);
}

INSTANTIATE_TEST_SUITE_P(RigTest, SavedCoinsTest,
                         ::testing::Values(SavedCoinsCase{-50, 0, "$0", true},
                                           SavedCoinsCase{-2147483647 - 1, 0, "$0", true},
                                           SavedCoinsCase{0, 0, "$0", false},
                                           SavedCoinsCase{1500, 1500, "$1.5k", false}));

TEST_F(RigTest, BladeModesAndArenaPose) {
    saws[1].controller->canSlice = false;
    rig->ToggleBladeType(bz::BladeActionType::Demolish);
    EXPECT_EQ(saws[0].blade->actionType, bz::BladeActionType::Demolish);
    EXPECT_EQ(saws[1].blade->actionType, bz::BladeActionType::Slice) << "canSlice false keeps Slice";
    rig->ToggleBladeType(bz::BladeActionType::Slice);
    EXPECT_EQ(saws[0].blade->actionType, bz::BladeActionType::Slice);
    rig->DeactivateBlades();
    EXPECT_TRUE(saws[0].blade->coolDown);
    EXPECT_TRUE(saws[1].blade->coolDown);

    rig->slicingBladeRots = {{0.0f, 0.0f, 90.0f}};  // fewer entries than saws: only saw 0 turns
    // Taken before the turn, as the reference for a saw that has no entry in the list.
    const bz::Quat second = saws[1].saw->transform()->localRotation();
    rig->RotateChainsaws();
    EXPECT_NEAR(saws[0].saw->transform()->localEulerAngles().z, 90.0f, 1e-3f);
    EXPECT_EQ(saws[1].saw->transform()->localRotation(), second);

    ASSERT_EQ(rig->colliders().size(), 2u);
    EXPECT_EQ(rig->colliders()[0].get(), saws[0].cutter);
    rig->ChainsawColliderState(false);
    EXPECT_FALSE(saws[0].cutter->enabled());
    EXPECT_FALSE(saws[1].cutter->enabled());
}

// The growth effect comes with every increase (a faster chain, a longer blade) at each
// saw, and never with a damage.
TEST_F(RigTest, GrowthEffectComesWithIncreasesOnly) {
    auto grow = std::make_shared<bz::Template>();
    grow->root();
    world.Destroy(effects->gameObject());
    Step();
    world.BeginBatch();
    auto* fx = Obj("Effects")->AddComponent<EffectsManager>();
    // With 0 effects per type made in advance, the two effects a row expects must be added to the
    // pool on demand.
    fx->effectPerType = 0;
    fx->effectModels = {{EffectType::ChainsawScale, grow}};
    world.EndBatch();
    struct Case {
        bool speed;
        float value;
        SignType sign;
        int effects;  // shown, over both saws
    };
    const Case cases[] = {
        {true, 20.0f, S::Add, 2},   {true, 3.0f, S::Multiply, 2},  {true, -15.0f, S::Substract, 0},
        {true, 2.0f, S::Divide, 0}, {false, 20.0f, S::Add, 2},     {false, 3.0f, S::Multiply, 2},
        {false, -5.0f, S::Substract, 0}, {false, 2.0f, S::Divide, 0},
    };
    for (const Case& c : cases) {
        // Starting again from 10 keeps the size rows from losing: the lowest size they reach is 10
        // - 2 = 8.
        rig->scaleLevel = 10.0f;
        rig->speedLevel = 10.0f;
        if (c.speed)
            rig->SpeedChainsaws(c.value, c.sign);
        else
            rig->ResizeChainsaws(c.value, c.sign);
        int shown = 0;
        for (const auto& e : fx->Pool(EffectType::ChainsawScale)) {
            shown += e.obj->activeSelf();
            // Hidden again after counting, or the effects of this row would be counted in the
            // next.
            e.obj->SetActive(false);
        }
        EXPECT_EQ(shown, c.effects) << (c.speed ? "speed " : "size ") << static_cast<int>(c.sign);
    }
}

TEST_F(RigTest, DamageSparksLeftAtSawZeroAndEitherSideAtSawOne) {
    EffectsManager* fx = SparkEffects();
    int leftAtOne = 0;
    for (int i = 0; i < 40; ++i) {
        rig->scaleLevel = 10.0f;
        rig->ResizeChainsaws(-5.0f, S::Substract);
        const auto& l = fx->Pool(EffectType::SawDamageLeft);
        int activeLeft = 0;
        for (const auto& e : l) activeLeft += e.obj->activeSelf();
        EXPECT_GE(activeLeft, 1) << "saw 0 always gets left sparks";
        leftAtOne += activeLeft == 2;
        for (const auto& e : l) e.obj->SetActive(false);
        for (const auto& e : fx->Pool(EffectType::SawDamageRight)) e.obj->SetActive(false);
    }
    EXPECT_GT(leftAtOne, 5);
    EXPECT_LT(leftAtOne, 35);
}

// The side of saw 1's sparks is one uniform draw of the shared generator, below 0.5 left:
// the damage draws from the generator the road draws from, one value per feedback.
TEST_F(RigTest, TheSparksSideIsOneDrawOfTheSharedGenerator) {
    EffectsManager* fx = SparkEffects();
    auto active = [&](EffectType type) {
        int n = 0;
        for (const auto& e : fx->Pool(type)) n += e.obj->activeSelf();
        for (const auto& e : fx->Pool(type)) e.obj->SetActive(false);
        return n;
    };
    int lefts = 0, rights = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        bz::Random::InitState(seed);
        bz::RandomStream expected;
        expected.SetState(bz::Random::state());
        const bool leftAtOne = expected.value() < 0.5f;
        // A speed gate: the feedback without a length change (no teeth laid again).
        rig->SpeedChainsaws(-5.0f, S::Substract);
        EXPECT_EQ(bz::Random::state(), expected.state()) << "seed " << seed << ": one draw, from the shared generator";
        const int l = active(EffectType::SawDamageLeft), r = active(EffectType::SawDamageRight);
        EXPECT_EQ(l, leftAtOne ? 2 : 1) << "seed " << seed;
        EXPECT_EQ(r, leftAtOne ? 0 : 1) << "seed " << seed;
        (leftAtOne ? lefts : rights) += 1;
    }
    EXPECT_GT(lefts, 0);
    EXPECT_GT(rights, 0);
}

}  // namespace
}  // namespace game::test
