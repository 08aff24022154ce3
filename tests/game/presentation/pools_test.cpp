/*
 * Drives the effect pool and the bomb pool through requests and then inspects their slots
 * directly. A request takes a slot that is not active in the hierarchy, or adds one when all are
 * busy, so slot indexes and pool sizes show whether something was reused. Slots become free when
 * an object is hidden by a timer, by the end of its animation, by its explosion or by an inactive
 * parent. Templates have to be assigned before a manager starts, which is why managers are created
 * inside a batch.
 */
#include "tests/game/game_fixture.h"

#include "engine/slicing/bomb.h"
#include "game/presentation/ray_fire_bomb_manager.h"
#include "game/presentation/reward_text_controller.h"
#include "game/road/time_deactivator.h"

namespace game::test {
namespace {

// Builds a one-object template whose text starts as "label", so a test can tell an untouched text
// from a replaced one. With the flag set, the copies also hide themselves after a delay.
std::shared_ptr<bz::Template> EffectTemplate(bool deactivator) {
    auto t = std::make_shared<bz::Template>();
    t->root()->AddComponent<bz::WorldText>()->text = "label";
    if (deactivator) t->root()->AddComponent<TimeDeactivator>();
    return t;
}

class PoolTest : public GameTest {
protected:
    void SetUp() override {
        // The batch holds back the manager's start-up until effectModels is set, because the pools
        // are filled from it at that point.
        world.BeginBatch();
        fx = Obj("Effects")->AddComponent<EffectsManager>();
        fx->effectModels = {{EffectType::Blood, EffectTemplate(false)},
                            {EffectType::ChainsawScale, EffectTemplate(false)},
                            {EffectType::BluePortalEffect, EffectTemplate(false)},
                            {EffectType::SmokeHit, EffectTemplate(true)}};
        world.EndBatch();
    }
    int Active(EffectType t) const {
        int n = 0;
        // Counts by activeInHierarchy, not activeSelf, so an effect below an inactive parent does
        // not count as active.
        for (const auto& e : fx->Pool(t)) n += e.obj->activeInHierarchy();
        return n;
    }
    EffectsManager* fx = nullptr;
};

TEST_F(PoolTest, PoolsAreFilledAtCreationAndGrowByOneWhenDry) {
    EXPECT_EQ(fx->Pool(EffectType::Blood).size(), 3u);
    EXPECT_EQ(Active(EffectType::Blood), 0);
    // Three requests use up the filled slots and the fourth adds one. That new object hangs under
    // the manager because no parent was passed.
    for (int i = 0; i < 4; ++i) fx->RequestEffect(EffectType::Blood, {1.0f, 0.0f, 0.0f}, {});
    EXPECT_EQ(fx->Pool(EffectType::Blood).size(), 4u);
    EXPECT_EQ(Active(EffectType::Blood), 4);
    EXPECT_EQ(fx->Pool(EffectType::Blood)[3].obj->transform()->parent(), fx->transform());
}

TEST_F(PoolTest, AMissingKindDoesNothingAndDoesNotVibrate) {
    // The platform flag is static and outlives the test's world, so it is put back at the end.
    bz::Vibration::SetMobilePlatformForTests(true);
    const size_t objects = world.objectCount();
    // ObjectSlice has no entry in effectModels. The request must stop before it creates an object
    // or vibrates, whereas the Blood request below vibrates once with 50.
    fx->RequestEffect(EffectType::ObjectSlice, {}, {});
    EXPECT_EQ(world.objectCount(), objects);
    EXPECT_TRUE(bz::Vibration::calls().empty());
    fx->RequestEffect(EffectType::Blood, {}, {});
    ASSERT_EQ(bz::Vibration::calls().size(), 1u);
    EXPECT_EQ(bz::Vibration::calls()[0], 50);
    bz::Vibration::SetMobilePlatformForTests(false);
}

TEST_F(PoolTest, PlacementParentingAndText) {
    bz::GameObject* holder = Obj("Holder");
    holder->transform()->SetPosition({5.0f, 1.0f, 2.0f});
    // For this kind the position argument is not used as a place: despite the 40s, the effect sits
    // at its parent's origin, and only the rotation is applied.
    fx->RequestEffect(EffectType::ChainsawScale, {40.0f, 40.0f, 40.0f}, {0.0f, 30.0f, 0.0f}, holder->transform());
    const auto& scale = fx->Pool(EffectType::ChainsawScale)[0];
    EXPECT_EQ(scale.obj->transform()->parent(), holder->transform());
    EXPECT_EQ(scale.obj->transform()->localPosition(), bz::Vec3::Zero());
    EXPECT_NEAR(scale.obj->transform()->localEulerAngles().y, 30.0f, 1e-3f);

    bz::GameObject* runner = Obj("Runner");
    // This kind keeps the requested world position although it gets a parent. Moving the runner
    // from z 0 to 10 then carries the effect from z 3 to 13.
    fx->RequestEffect(EffectType::BluePortalEffect, {1.0f, 2.0f, 3.0f}, {-90.0f, 0.0f, 0.0f}, runner->transform());
    const auto& portal = fx->Pool(EffectType::BluePortalEffect)[0];
    EXPECT_NEAR(bz::Distance(portal.obj->transform()->position(), {1.0f, 2.0f, 3.0f}), 0.0f, 1e-5f);
    runner->transform()->SetPosition({0.0f, 0.0f, 10.0f});
    EXPECT_NEAR(portal.obj->transform()->position().z, 13.0f, 1e-4f) << "it follows its parent";

    // A text of blanks counts as no text, so the template's label stays. The first effect is still
    // active, so the next request lands in slot 1.
    fx->RequestEffect(EffectType::Blood, {}, {}, nullptr, "   ");
    EXPECT_EQ(fx->Pool(EffectType::Blood)[0].obj->GetComponent<bz::WorldText>()->text, "label");
    fx->RequestEffect(EffectType::Blood, {}, {}, nullptr, "+$10");
    EXPECT_EQ(fx->Pool(EffectType::Blood)[1].obj->GetComponent<bz::WorldText>()->text, "+$10");
}

TEST_F(PoolTest, AnEffectUnderAnInactiveParentIsFreeAgain) {
    bz::GameObject* parent = Obj("Parent");
    fx->RequestEffect(EffectType::Blood, {}, {}, parent->transform());
    // The effect itself is still switched on, but its inactive parent makes slot 0 free. The
    // second request passes no parent, and the slot keeps the one it had.
    parent->SetActive(false);
    fx->RequestEffect(EffectType::Blood, {}, {});
    EXPECT_EQ(fx->Pool(EffectType::Blood).size(), 3u);
    EXPECT_EQ(fx->Pool(EffectType::Blood)[0].obj->transform()->parent(), parent->transform()) << "reused in place";
}

TEST_F(PoolTest, TimeDeactivatorHidesOneSecondAfterTheLastEnable) {
    fx->RequestEffect(EffectType::SmokeHit, {}, {});
    bz::GameObject* smoke = fx->Pool(EffectType::SmokeHit)[0].obj.get();
    StepSeconds(0.5f);
    smoke->SetActive(false);
    smoke->SetActive(true);  // re-enabling restarts the delay
    // This is 1.4 s after the first enable but only 0.9 s after the second, so a delay that was
    // not restarted would already have hidden the smoke. The next 0.15 s brings it to 1.05 s.
    StepSeconds(0.9f);
    EXPECT_TRUE(smoke->activeSelf());
    StepSeconds(0.15f);
    EXPECT_FALSE(smoke->activeSelf());
}

TEST_F(PoolTest, ASecondManagerRemovesItsOwnObject) {
    bz::GameObject* other = Obj("Effects2");
    other->AddComponent<EffectsManager>();
    EXPECT_TRUE(other->destroyed());
    EXPECT_EQ(EffectsManager::Instance(), fx);
}

TEST_F(PoolTest, RewardTextRisesFadesAndReturnsToThePool) {
    auto reward = std::make_shared<bz::Template>();
    auto* text = reward->root()->AddComponent<bz::WorldText>();
    text->color = bz::ColorRGBA(1.0f, 0.8f, 0.1f, 1.0f);
    reward->root()->AddComponent<RewardTextController>();
    // The reward text needs a manager of its own: replace the fixture's.
    world.Destroy(fx->gameObject());
    // The step lets the removal of the old manager complete. If it were still registered, the new
    // one could take itself for a second manager and remove its own object.
    Step();
    world.BeginBatch();
    fx = Obj("Effects3")->AddComponent<EffectsManager>();
    // With a single slot, the later request can only reuse the finished text or grow the pool, and
    // the size check tells which happened.
    fx->effectPerType = 1;
    fx->effectModels = {{EffectType::RewardEffect, reward}};
    world.EndBatch();

    fx->RequestEffect(EffectType::RewardEffect, {2.0f, 0.0f, 30.0f}, {}, nullptr, "+$10");
    bz::GameObject* label = fx->Pool(EffectType::RewardEffect)[0].obj.get();
    // The request was at height 0, yet the text begins near 6 and ends at 11, a rise of 5 units.
    // The tolerance leaves room for movement already made when it is shown.
    EXPECT_NEAR(label->transform()->position().y, 6.0f, 0.2f);
    EXPECT_NEAR(label->transform()->position().x, 2.0f, 0.2f);
    StepSeconds(1.0f + 2.0f * kDt);  // one second, give or take the rounding of 60 frame times
    EXPECT_FALSE(label->activeSelf());
    EXPECT_NEAR(bz::Distance(label->transform()->position(), {2.0f, 11.0f, 30.0f}), 0.0f, 1e-4f);
    EXPECT_EQ(label->GetComponent<bz::WorldText>()->color.a, 0.0f);
    // The text ended with alpha 0, so reuse has to restore the colour or the label would stay
    // invisible.
    fx->RequestEffect(EffectType::RewardEffect, {0.0f, 0.0f, 0.0f}, {});
    EXPECT_EQ(fx->Pool(EffectType::RewardEffect).size(), 1u) << "the finished text is handed out again";
    const bz::ColorRGBA again = label->GetComponent<bz::WorldText>()->color;
    EXPECT_EQ(again.r, 1.0f);
    EXPECT_GT(again.a, 0.99f) << "a reused text starts opaque in its first colour";
}

TEST_F(PoolTest, BombsComeFromThePoolAndAnEleventhIsMade) {
    auto bomb = std::make_shared<bz::Template>();
    bomb->root()->AddComponent<bz::Bomb>();
    world.BeginBatch();
    auto* bombs = Obj("Bombs")->AddComponent<RayFireBombManager>();
    bombs->bombPrefab = bomb;
    world.EndBatch();
    ASSERT_EQ(bombs->pool().size(), 10u);
    // Ten requests arm all ten prepared bombs without growing the pool, the last slot included.
    // Only the request after them adds an eleventh.
    for (int i = 0; i < 10; ++i) bombs->RequestBomb({static_cast<float>(i), 0.0f, 0.0f});
    EXPECT_EQ(bombs->pool().size(), 10u);
    EXPECT_TRUE(bombs->pool()[9].rayfireBomb->isArmed());
    bombs->RequestBomb({});
    EXPECT_EQ(bombs->pool().size(), 11u);
    // Two frames are enough for the armed bombs to explode and switch themselves off. The search
    // then begins again at slot 0, so the next bomb appears there and the size stays 11.
    Step(2);
    for (const auto& b : bombs->pool()) EXPECT_FALSE(b.obj->activeSelf()) << "an exploded bomb frees itself";
    bombs->RequestBomb({3.0f, 0.0f, 0.0f});
    EXPECT_EQ(bombs->pool().size(), 11u);
    EXPECT_EQ(bombs->pool()[0].obj->transform()->position(), (bz::Vec3{3.0f, 0.0f, 0.0f}));
}

}  // namespace
}  // namespace game::test
