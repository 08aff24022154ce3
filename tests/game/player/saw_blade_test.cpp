/*
 * Tests one chainsaw without a level: its length animation, the teeth along its chain, the colour
 * flash, the punch, the blade's mode and its loss. SetUp hangs a saw made by MakeSaw on a bare
 * holder and steps once; the tests then call the controller and read the parts it moves. The
 * base's y scale is the real length, against which the tip and the cutter are measured, while a
 * punch changes only what is drawn. Changes play out over later frames, so tests wait slightly
 * longer than the nominal time before checking an end state.
 */
#include "tests/game/game_fixture.h"

namespace game::test {
namespace {

using S = SignType;

class SawBladeTest : public GameTest {
protected:
    void SetUp() override {
        world.BeginBatch();
        bz::GameObject* holder = Obj("Player");
        parts = MakeSaw(world, holder->transform(), ToothTemplate());
        world.EndBatch();
        saw = parts.controller;
        Step();
    }
    bz::ColorRGBA BaseColor(int i) {
        return parts.bar->gameObject()->GetComponent<bz::MeshRenderer>()->materials()[static_cast<size_t>(i)]->color;
    }
    // The tip's two materials are in the opposite order to the bar's: slot 0 is the stroke and
    // slot 1 the blade, whereas BaseColor(0) is the blade and BaseColor(1) the stroke.
    bz::ColorRGBA TipColor(int i) {
        return parts.tip->gameObject()->GetComponent<bz::MeshRenderer>()->materials()[static_cast<size_t>(i)]->color;
    }
    SawParts parts;
    // Points at the controller in parts and is null until SetUp has made the saw.
    DynamicTiledSawController* saw = nullptr;
};

TEST_F(SawBladeTest, LengthIsClampedToItsBounds) {
    struct Case {
        float request;
        SignType sign;
        float length;
    };
    // The request is the wanted length itself and the sign does not enter into it: Multiply with
    // 25 ends at the upper bound of 10, and Divide with 4 then shrinks the blade from 10 to 4, not
    // to a quarter. The cases share one saw, so each starts from the length the last one left.
    const Case cases[] = {{0.5f, S::Add, 1.0f}, {25.0f, S::Multiply, 10.0f}, {4.0f, S::Divide, 4.0f}};
    for (const Case& c : cases) {
        saw->UpdateSawLength(c.request, c.sign);
        StepSeconds(1.05f);
        EXPECT_FLOAT_EQ(parts.base->localScale().y, c.length) << c.request;
        EXPECT_FALSE(saw->isScaling());
    }
}

TEST_F(SawBladeTest, AnimationMovesTipAndNodesWithTheBase) {
    const bz::Vec3 node0 = parts.spline->GetNode(0)->position;
    saw->UpdateSawLength(4.0f, S::Add);
    StepSeconds(1.05f);
    // The tip sits at 0.92 of the length along negative x, so a length of 4 gives -3.68. Node 1
    // and its direction point are shifted by the same amount, which keeps the 0.5 between them and
    // so the shape of the curve's end.
    EXPECT_NEAR(parts.tip->localPosition().x, -3.68f, 1e-5f);
    EXPECT_NEAR(parts.spline->GetNode(1)->position.y, 0.0f - 3.68f, 1e-5f);
    EXPECT_NEAR(parts.spline->GetNode(1)->direction.y, -0.5f - 3.68f, 1e-5f);
    EXPECT_EQ(parts.spline->GetNode(0)->position, node0) << "node 0 never moves";
}

TEST_F(SawBladeTest, ASecondRequestContinuesFromTheHalfWayScale) {
    saw->UpdateSawLength(5.0f, S::Add);  // from 1 to 5 in one second
    StepSeconds(0.5f);
    const float halfWay = parts.base->localScale().y;
    // Halfway from 1 to 5 is 3, and one frame moves the blade by about 0.07, so the tolerance
    // covers being a frame off.
    EXPECT_NEAR(halfWay, 3.0f, 0.1f);
    saw->UpdateSawLength(1.0f, S::Substract);
    Step();
    const float next = parts.base->localScale().y;
    // The two bounds catch both wrong starting points: continuing from 5 would break the first,
    // and restarting from 1 the second.
    EXPECT_LT(next, halfWay);
    EXPECT_GT(next, halfWay - 0.2f) << "the blade never jumps back to its old length";
}

TEST_F(SawBladeTest, EveryFrameOfTheAnimationLaysTheTeethAfresh) {
    bz::GameObject* generated = parts.sower->generated();
    ASSERT_NE(generated, nullptr);
    EXPECT_EQ(generated->transform()->childCount(), 3) << "a spline of length 1 with spacing 0.5";
    saw->UpdateSawLength(3.0f, S::Add);
    // Twenty frames are a third of the one-second animation, so the blade is still growing in each
    // of them.
    for (int frame = 0; frame < 20; ++frame) {
        // The sower lays the teeth in the frame's update; the animation moves on after it.
        const float laidOn = parts.spline->length();
        Step();
        EXPECT_GT(parts.spline->length(), laidOn) << "frame " << frame;
        std::vector<SawSpikeController*> teeth;
        generated->GetComponentsInChildren(teeth);
        // A tooth stands at 0 and at every full 0.5 that fits: a length of 1.7 holds 3 whole
        // steps, so 4 teeth. They are looked up again each frame because the earlier ones have
        // been replaced.
        ASSERT_EQ(static_cast<int>(teeth.size()), static_cast<int>(laidOn / 0.5f) + 1) << "frame " << frame;
        for (size_t i = 0; i < teeth.size(); ++i) {
            EXPECT_FLOAT_EQ(teeth[i]->initDistance, 0.5f * static_cast<float>(i));
            EXPECT_EQ(teeth[i]->rate(), 0.0f) << "laid this frame, not yet running";
        }
    }
    StepSeconds(1.1f);
    // The pointer is taken only once the animation is over. While the blade grows the teeth are
    // laid anew each frame, and it would not outlive the steps below.
    SawSpikeController* settled = generated->GetComponentInChildren<SawSpikeController>();
    Step(3);
    EXPECT_GT(settled->rate(), 0.0f) << "a steady blade keeps its teeth, and they run";
}

TEST_F(SawBladeTest, FlashEndsOnTheDefaultColoursAndPicksItsColourBySign) {
    saw->FlashEffect(S::Divide);
    Step();
    const bz::ColorRGBA early = BaseColor(0);
    EXPECT_GT(early.r, 0.8f) << "near the negative colour at first";
    // Squared progress: after 15 frames (t = 0.5 with flashSpeed 2; the first step ran in the
    // call) the colour has come a quarter of the way back.
    Step(13);
    const float t = saw->flashSpeed * 15.0f * kDt;
    const bz::ColorRGBA expected = bz::Lerp(saw->negativeScaleColor, saw->defaultBladeColor, t * t);
    EXPECT_NEAR(BaseColor(0).r, expected.r, 0.02f);
    EXPECT_NEAR(BaseColor(0).g, expected.g, 0.02f);
    EXPECT_NEAR(BaseColor(0).b, expected.b, 0.02f);
    // The flash lasts 1 / flashSpeed = 0.5 s, or 30 frames, and this wait brings the count to
    // about 33. The colours are then compared exactly, so the end must set the defaults and not
    // merely come close to them.
    StepSeconds(0.3f);
    EXPECT_FALSE(saw->isFlashing());
    EXPECT_EQ(BaseColor(0), saw->defaultBladeColor);
    EXPECT_EQ(BaseColor(1), saw->defaultStrokeColor);
    EXPECT_EQ(TipColor(0), saw->defaultStrokeColor);
    EXPECT_EQ(TipColor(1), saw->defaultBladeColor);
    saw->FlashEffect(S::Multiply);
    Step();
    EXPECT_GT(BaseColor(0).b, 0.8f) << "positive colour for Multiply";
}

TEST_F(SawBladeTest, AChangePunchesTheDrawnPartsAndTheyComeBackToRest) {
    // A gain swells the tip and stretches the drawn bar, the chain and the tip's place along
    // the blade; a loss squashes and shortens them. The base (the blade's collider) and the
    // cutter keep the real length all the while; after punchSeconds all is at rest again.
    const bz::Vec3 rest = parts.tip->localScale();
    const bz::Vec3 barRest = parts.bar->localScale();
    const bz::Vec3 chainRest = parts.spline->transform()->localScale();
    struct Case {
        SignType sign;
        bool swells;
    };
    for (const Case& c : {Case{S::Add, true}, Case{S::Multiply, true}, Case{S::Substract, false}, Case{S::Divide, false}}) {
        SCOPED_TRACE(static_cast<int>(c.sign));
        // All four cases ask for the same length, so only the sign can decide between swelling and
        // squashing. The length is still animating through the first of them, which is why the
        // real length is read from the base each time and not written as a number.
        saw->UpdateSawLength(3.0f, c.sign);
        Step();
        EXPECT_TRUE(saw->isPunching());
        const float real = parts.base->localScale().y * DynamicTiledSawController::tipOffset;
        const float drawn = -parts.tip->localPosition().x;
        // Dividing by the scale at rest leaves the stretch alone, whatever size the part was built
        // with.
        const float barLength = parts.bar->localScale().y / barRest.y;
        const float chainLength = parts.spline->transform()->localScale().y / chainRest.y;
        if (c.swells) {
            EXPECT_GT(parts.tip->localScale().x, rest.x * 1.2f);
            EXPECT_GT(parts.bar->localScale().x, barRest.x * 1.2f) << "the bar is thicker";
            EXPECT_GT(barLength, 1.15f) << "the bar is longer";
            EXPECT_GT(chainLength, 1.15f) << "the chain is longer";
            EXPECT_GT(drawn, real * 1.15f) << "the tip sits further out";
        } else {
            EXPECT_LT(parts.tip->localScale().x, rest.x * 0.85f);
            EXPECT_LT(parts.bar->localScale().x, barRest.x * 0.85f) << "the bar is thinner";
            EXPECT_LT(barLength, 0.9f) << "the bar is shorter";
            EXPECT_LT(chainLength, 0.9f) << "the chain is shorter";
            EXPECT_LT(drawn, real * 0.9f) << "the tip sits further in";
        }
        EXPECT_FLOAT_EQ(parts.cutter->size.x, real + DynamicTiledSawController::kCutterPastTip)
            << "the cutter reaches as far as the real blade";
        StepSeconds(saw->punchSeconds + 0.05f);
        EXPECT_FALSE(saw->isPunching());
        EXPECT_EQ(parts.tip->localScale(), rest);
        EXPECT_EQ(parts.bar->localScale(), barRest);
        EXPECT_EQ(parts.spline->transform()->localScale(), chainRest);
        EXPECT_EQ(saw->drawnStretch(), 1.0f);
        EXPECT_FLOAT_EQ(-parts.tip->localPosition().x, parts.base->localScale().y * DynamicTiledSawController::tipOffset);
    }
}

// A saw lost in the middle of a punch flies at its own size.
TEST_F(SawBladeTest, ASawLostDuringAPunchFliesAtRest) {
    const bz::Vec3 rest = parts.tip->localScale();
    const bz::Vec3 barRest = parts.bar->localScale();
    // The request is clamped to 1, the length the saw already has, so the punch starts even though
    // the length does not change.
    saw->UpdateSawLength(0.5f, S::Divide);
    Step();
    ASSERT_TRUE(saw->isPunching());
    saw->LoseSaw();
    // No step lies between the loss and these checks, so LoseSaw itself must end the punch and
    // restore the sizes.
    EXPECT_FALSE(saw->isPunching());
    EXPECT_EQ(parts.tip->localScale(), rest);
    EXPECT_EQ(parts.bar->localScale(), barRest);
    EXPECT_EQ(saw->drawnStretch(), 1.0f);
}

TEST_F(SawBladeTest, SwitchBladeKeepsSliceWhenTheBladeCannotDemolish) {
    saw->canSlice = false;
    saw->SwitchBlade(bz::BladeActionType::Demolish);
    EXPECT_EQ(parts.blade->actionType, bz::BladeActionType::Slice);
    saw->canSlice = true;
    saw->SwitchBlade(bz::BladeActionType::Demolish);
    EXPECT_EQ(parts.blade->actionType, bz::BladeActionType::Demolish);
    // The blade is in Demolish at this point, so finding Slice afterwards proves that the call
    // changed it, even with canSlice off.
    saw->canSlice = false;
    saw->SwitchBlade(bz::BladeActionType::Slice);
    EXPECT_EQ(parts.blade->actionType, bz::BladeActionType::Slice) << "Slice always applies";
}

TEST_F(SawBladeTest, ALostSawFliesOffLosesItsTeethAndSwitchesOffAfterThreeSeconds) {
    const bz::Vec3 worldPos = parts.saw->transform()->position();
    saw->LoseSaw();
    EXPECT_EQ(parts.saw->transform()->parent(), nullptr);
    // Leaving the parent must not move the saw: its world position is compared exactly with the
    // one before the loss.
    EXPECT_EQ(parts.saw->transform()->position(), worldPos);
    EXPECT_NE(parts.base->gameObject()->GetComponent<bz::Rigidbody>(), nullptr);
    EXPECT_NE(parts.tip->gameObject()->GetComponent<bz::Rigidbody>(), nullptr);
    EXPECT_NE(parts.tip->gameObject()->GetComponent<bz::BoxCollider>(), nullptr);
    Step();
    EXPECT_EQ(parts.sower->generated()->transform()->childCount(), 0);
    // With the single step above, this comes to just under 3 s and the saw must still be on. The
    // next 0.2 s carry it past the limit, so the switch-off is pinned between about 2.92 and 3.12
    // s.
    StepSeconds(2.9f);
    EXPECT_TRUE(parts.saw->activeSelf());
    StepSeconds(0.2f);
    EXPECT_FALSE(parts.saw->activeSelf());
}

}  // namespace
}  // namespace game::test
