/*
 * Checks the road's gates, from the random draws that make one to what the player gets for passing
 * it. Most tests lay a copy of a blue or red template, run a Step in which the gate draws its
 * type, sign and value, and often overwrite these with known ones; overwriting them before that
 * Step would be undone by the draws. A runner's collider is then handed to the gate as a trigger
 * entry, and the result is read from the rig's levels, the HUD, the vibration calls, the effects,
 * the sounds and the camera. The draws come from one shared generator, so tests that depend on
 * them seed it or fix the clock first.
 */
#include <set>
#include <string>

#include "game/presentation/haptics.h"
#include "tests/game/road/road_fixture.h"

namespace game::test {
namespace {

class GateTest : public RoadTest {
protected:
    // The run is started last, once both templates are in place: a gate entered after a run has
    // ended changes nothing, so the entry tests need a running game.
    void SetUp() override {
        BuildRoad();
        portals->bluePortal = GateTemplate(true);
        portals->redPortal = GateTemplate(false);
        Step();
        gameManager->StartGame();
    }
    // A gate laid at z, its controller and the copy's root.
    PortalController* Lay(bool blue, float z = 20.0f) {
        bz::GameObject* copy = world.Instantiate(blue ? *portals->bluePortal : *portals->redPortal,
                                                 bz::Vec3{0.0f, 0.0f, z}, bz::Quat::Identity());
        // The controller sits two levels below the copy's root, on "Frame/Gate". GateRoot climbs
        // the same two levels back, so the two must change together if the template's shape does.
        return copy->transform()->Find("Frame/Gate")->gameObject()->GetComponent<PortalController>();
    }
    std::vector<PortalController*> Gates() { return world.FindObjectsOfType<PortalController>(); }
    // The copy's root: the controller's grandparent.
    static bz::GameObject* GateRoot(PortalController* g) { return g->transform()->parent()->parent()->gameObject(); }
    // Destroys the roots, not just the controllers, so that frames and panels go too. Gates()
    // gives a list of its own, which makes destroying while looping over it fine. The spawn tests
    // count the gates without a Step in between, so the destroyed ones must already be left out by
    // then.
    void ClearGates() {
        for (PortalController* g : Gates()) world.Destroy(GateRoot(g));
    }
    // Sends the entry straight to the gate, with no bodies moved and no physics step. Two calls
    // are therefore two entries, however close together.
    void Enter(PortalController* gate, int layer = Layers::player) {
        bz::PhysicsDispatch::TriggerEnter(*gate, *runnerCollider(layer));
    }
    // The player layer gets the runner's real capsule; another layer gets a collider that is
    // merely on that layer.
    bz::Collider* runnerCollider(int layer) {
        if (layer == Layers::player) return player->GetComponent<bz::CapsuleCollider>();
        return ColliderOn(layer);
    }
};

// Plays the expected draws by hand from a seed, sets the same seed again and lets the gate make
// its own. The two agree only if the gate draws the same things in the same order, so an extra or
// swapped draw in the gate fails here.
TEST_F(GateTest, DrawsTypeThenSignThenValueFromTheSharedGenerator) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        for (bool blue : {true, false}) {
            bz::Random::InitState(seed);
            // A draw of 0.8 or more means Speed, so about one gate in five changes the speed and
            // the others the size.
            const bool speed = bz::Random::value() >= 0.8f;
            const bool first = bz::Random::value() < 0.5f;
            const bool additive = first;
            // The upper end of Range is left out: the values run from 15 to 50 for adding and
            // subtracting and from 2 to 5 for multiplying and dividing.
            const int value = additive ? bz::Random::Range(15, 51) : bz::Random::Range(2, 6);
            // Back to the start of the sequence, so that the gate sees the very numbers drawn
            // above.
            bz::Random::InitState(seed);
            PortalController* gate = Lay(blue);
            Step();
            SCOPED_TRACE(testing::Message() << "seed " << seed << (blue ? " blue" : " red"));
            EXPECT_EQ(gate->GetMultiplierType(), speed ? MultiplierType::Speed : MultiplierType::Size);
            // The same second draw picks the sign for both colours: under 0.5 gives + on a blue
            // gate and - on a red one, otherwise x or /.
            const SignType sign = blue ? (first ? SignType::Add : SignType::Multiply)
                                       : (first ? SignType::Substract : SignType::Divide);
            EXPECT_EQ(gate->signType, sign);
            // Only a subtracting gate stores its value as a negative number. A dividing gate keeps
            // a positive divisor, so 2 stands for "/2".
            EXPECT_EQ(gate->GetMultiplier(), sign == SignType::Substract ? -value : value);
            EXPECT_EQ(gate->multiplyText->GetText(), PortalController::ValueText(sign, static_cast<float>(value)));
            EXPECT_EQ(gate->multiplierTypeText->GetText(), speed ? "Speed" : "Size");
        }
    }
}

// Lays 1200 gates, two for each of 600 seeds, which is enough to meet every value. The seed is set
// once per pair, so the red gate draws on from where the blue one stopped.
TEST_F(GateTest, ValuesReachBothEndsOfTheirRanges) {
    std::set<std::string> blueShown, redShown;
    std::set<int> added, multiplied;
    for (uint32_t seed = 1; seed <= 600; ++seed) {
        bz::Random::InitState(seed);
        for (bool blue : {true, false}) {
            PortalController* gate = Lay(blue);
            Step();
            const std::string text = gate->multiplyText->GetText();
            (blue ? blueShown : redShown).insert(text.substr(0, 1));
            // Subtracting gates hold negative values, so the size alone is collected: -15 and 15
            // count as the same number.
            const int v = static_cast<int>(std::fabs(gate->GetMultiplier()));
            if (gate->signType == SignType::Add || gate->signType == SignType::Substract)
                added.insert(v);
            else
                multiplied.insert(v);
            // Each gate goes once it has been read, or over a thousand would pile up in the world.
            world.Destroy(GateRoot(gate));
        }
    }
    EXPECT_EQ(blueShown, (std::set<std::string>{"+", "x"}));
    EXPECT_EQ(redShown, (std::set<std::string>{"-", "/"}));
    EXPECT_EQ(*added.begin(), 15);
    EXPECT_EQ(*added.rbegin(), 50);
    // From 15 to 50 there are 50 - 15 + 1 = 36 whole numbers, so with both ends checked above this
    // count means that none is skipped.
    EXPECT_EQ(added.size(), 36u);
    EXPECT_EQ(multiplied, (std::set<int>{2, 3, 4, 5}));
}

TEST_F(GateTest, EqualRangeEndsGiveThatValue) {
    bz::Random::InitState(3);
    for (int i = 0; i < 20; ++i) {
        PortalController* gate = Lay(i % 2 == 0);
        // The ranges are changed between Lay and Step, the only moment at which the new gate
        // exists and has not drawn yet.
        gate->minAddition = gate->maxAddition = 30;
        gate->minMultiply = gate->maxMultiply = 4;
        Step();
        const bool additive = gate->signType == SignType::Add || gate->signType == SignType::Substract;
        EXPECT_EQ(std::fabs(gate->GetMultiplier()), additive ? 30.0f : 4.0f);
    }
}

TEST_F(GateTest, TextShowsSignAndWholeNumber) {
    struct Case {
        SignType sign;
        float value;
        const char* text;
    };
    // The sign comes from the type and the number is shown without its own, so -40 reads "-40" and
    // not "--40". Large values have no separator between the thousands.
    for (const Case c : {Case{SignType::Add, 25.0f, "+25"}, Case{SignType::Substract, -40.0f, "-40"},
                         Case{SignType::Multiply, 3.0f, "x3"}, Case{SignType::Divide, 2.0f, "/2"},
                         Case{SignType::Add, 1234.0f, "+1234"}})
        EXPECT_EQ(PortalController::ValueText(c.sign, c.value), c.text);
}

TEST_F(GateTest, BlueGateTintsItsOwnMaterialsByTypeAndRedKeepsItsOwn) {
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        bz::Random::InitState(seed);
        PortalController* blue = Lay(true);
        PortalController* red = Lay(false, 30.0f);
        Step();
        const bz::ColorRGBA c =
            blue->GetMultiplierType() == MultiplierType::Speed ? blue->speedPortalColor : blue->sizePortalColor;
        // Renderer 0 is the frame, whose second material glows, and renderer 1 is the panel with a
        // single material.
        const auto& frame = blue->portalRenderers[0]->materials();
        EXPECT_EQ(frame[1]->color, c);
        EXPECT_EQ(frame[1]->GetColor("_EmissionColor"), c);
        EXPECT_EQ(frame[0]->color, frameMat->color) << "only the second material of the frame";
        const auto& panel = blue->portalRenderers[1]->materials();
        EXPECT_EQ(panel[0]->GetColor("_Color"), c);
        // The panel's second colour is the same tint with alpha 0, so the panel runs from the tint
        // to clear.
        EXPECT_EQ(panel[0]->GetColor("_Color2"), bz::ColorRGBA(c.r, c.g, c.b, 0.0f));
        // The shared materials, and so every other gate, are untouched.
        EXPECT_EQ(glowMat->color, bz::ColorRGBA(0.6f, 0.6f, 0.6f, 1.0f));
        EXPECT_EQ(panelMat->GetColor("_Color"), bz::ColorRGBA(0.7f, 0.7f, 0.7f, 0.5f));
        EXPECT_EQ(red->portalRenderers[0]->materials()[1]->color, glowMat->color);
        EXPECT_EQ(red->portalRenderers[1]->materials()[0]->color, panelMat->color);
    }
}

TEST_F(GateTest, EveryRunnerEntryAppliesTheChangeAndOtherLayersDoNothing) {
    bz::Random::InitState(11);
    PortalController* gate = Lay(true);
    Step();
    // Overwrites what the gate drew in the Step above, so that the sums below don't depend on the
    // seed.
    gate->multiplierType = MultiplierType::Size;
    gate->signType = SignType::Add;
    gate->multiplier = 20.0f;
    // Each of these layers enters once before the runner does. If one of them counted, the level
    // would already be above 1 and gatesPassed above 0.
    for (int layer : {Layers::chainsaw, Layers::enemy, Layers::obstacle, 0}) Enter(gate, layer);
    EXPECT_FLOAT_EQ(rig->scaleLevel, 1.0f);
    EXPECT_EQ(portals->gatesPassed, 0);
    Enter(gate);
    // An added 20 raises the size level by 4, a fifth of the shown value: 1 + 4 = 5, and the
    // second entry gives 5 + 4 = 9.
    EXPECT_FLOAT_EQ(rig->scaleLevel, 5.0f);
    Enter(gate);
    EXPECT_FLOAT_EQ(rig->scaleLevel, 9.0f) << "the gate applies its change on every entry";
    EXPECT_EQ(portals->gatesPassed, 2);
    gate->multiplierType = MultiplierType::Speed;
    gate->signType = SignType::Multiply;
    gate->multiplier = 3.0f;
    Enter(gate);
    EXPECT_FLOAT_EQ(rig->speedLevel, 4.0f);
    // The new speed must reach the runner's saws as well as the rig, so both have to read 4.
    EXPECT_FLOAT_EQ(runner->sawSpeed(), 4.0f);
}

TEST_F(GateTest, RedSubtractPassesItsNegativeValue) {
    PortalController* gate = Lay(false);
    Step();
    gate->multiplierType = MultiplierType::Size;
    gate->signType = SignType::Substract;
    gate->multiplier = -20.0f;
    rig->scaleLevel = 6.0f;
    Enter(gate);
    // The stored -20 is simply added, at a fifth of its value: 6 - 4 = 2. Taking it away because
    // of the sign type would turn the loss into a gain and give 10.
    EXPECT_FLOAT_EQ(rig->scaleLevel, 2.0f);
}

TEST_F(GateTest, ContactsAfterTheRunEndedChangeNothing) {
    PortalController* gate = Lay(true);
    Step();
    gate->multiplierType = MultiplierType::Size;
    gate->signType = SignType::Add;
    gate->multiplier = 20.0f;
    // Ends the run before the entry. In a running game the same +20 would lift the level to 5.
    gameManager->GameOver();
    Enter(gate);
    EXPECT_FLOAT_EQ(rig->scaleLevel, 1.0f);
}

TEST_F(GateTest, SinksOnceTheRunnerIsPastItsRoot) {
    PortalController* gate = Lay(true, 0.5f);
    bz::Transform* root = GateRoot(gate)->transform();
    player->transform()->SetPosition({0.0f, 0.0f, 0.5f});  // level with the gate: not past it
    // Keeps the runner exactly where the test puts it; any drift during the Steps would carry it
    // past the gate and spoil the first check.
    body->isKinematic = true;
    runner->forwardMovementSpeed = 0.0f;
    Step(5);
    EXPECT_FALSE(gate->didFade);
    // The comparison is strict: at 0.5, level with the root, the gate stays up, and one hundredth
    // further on it starts to sink.
    player->transform()->SetPosition({0.0f, 0.0f, 0.51f});
    Step();
    EXPECT_TRUE(gate->didFade);
    // Long enough for the whole sink, after which the root lies at y -5 and is switched off. It is
    // not destroyed, so the pointer can still be read.
    StepSeconds(0.05f + 1.0f / 3.0f + 0.1f);
    EXPECT_FLOAT_EQ(root->position().y, -5.0f);
    EXPECT_FALSE(root->gameObject()->activeSelf());
}

TEST_F(GateTest, PairsStandFiveApartOnDrawnSidesAndSinglesAtTheMarker) {
    obstacles->slicablesSpawnChance = 1.0f;  // no sliceables in the way
    int blueLeft = 0;
    for (int i = 0; i < 30; ++i) {
        // The spawner seeds the generator from the clock, so a fixed time that grows by one gives
        // each round a different draw and every run of the test the same series.
        bz::Clock::SetFixed(kFixedTicks + i);
        ClearGates();
        portals->SpawnPortal({1.0f, 0.0f, 40.0f}, true, false);
        std::vector<PortalController*> gates = Gates();
        ASSERT_EQ(gates.size(), 2u);
        // The order in which gates are found says nothing about their colour, so they are told
        // apart by the flag.
        PortalController* blue = gates[0]->bluePortal ? gates[0] : gates[1];
        PortalController* red = gates[0]->bluePortal ? gates[1] : gates[0];
        ASSERT_TRUE(blue->bluePortal);
        ASSERT_FALSE(red->bluePortal);
        const float bx = blue->transform()->position().x, rx = red->transform()->position().x;
        EXPECT_FLOAT_EQ(std::fabs(bx - rx), 5.0f);
        // The marker is at x = 1 and each gate stands 2.5 to one side of it: 1 - 2.5 = -1.5 and 1
        // + 2.5 = 3.5.
        EXPECT_TRUE(bx == -1.5f || bx == 3.5f) << bx;
        blueLeft += bx < rx;
        for (PortalController* g : gates)
            EXPECT_EQ(GateRoot(g)->transform()->parent(), portalHolder->transform());
    }
    // The limits are wide on purpose: they show that both sides turn up in 30 rounds without
    // asking for an even split.
    EXPECT_GT(blueLeft, 5);
    EXPECT_LT(blueLeft, 25);
}

TEST_F(GateTest, SingleGateIsBlueWithoutADrawOnlyWhereOnlyPositive) {
    obstacles->slicablesSpawnChance = 1.0f;
    int blue = 0;
    for (int i = 0; i < 40; ++i) {
        bz::Clock::SetFixed(kFixedTicks + i);
        for (bool onlyPositive : {true, false}) {
            ClearGates();
            portals->SpawnPortal({0.5f, 0.0f, 40.0f}, false, onlyPositive);
            // The state has to be taken before the test reseeds, as this is the trace of how many
            // numbers the spawn used.
            const bz::Random::State after = bz::Random::state();
            // After the reseed: the sliceable's draw alone, or the colour's and then it.
            bz::Random::InitState(bz::Clock::NowSeed());
            // The clock is still fixed, so the seed above equals the spawner's. Drawing the
            // expected count by hand must end in the same state; a single draw more or less would
            // shift every later random choice on the road.
            bz::Random::value();
            if (!onlyPositive) bz::Random::value();
            EXPECT_EQ(after, bz::Random::state()) << (onlyPositive ? "only positive" : "either colour");
            std::vector<PortalController*> gates = Gates();
            ASSERT_EQ(gates.size(), 1u);
            EXPECT_EQ(gates[0]->transform()->position(), (bz::Vec3{0.5f, 0.0f, 40.0f}));
            // Where only a gain is allowed the gate must be blue each time; elsewhere the blue
            // ones are counted, to show below that both colours come up.
            if (onlyPositive) EXPECT_TRUE(gates[0]->bluePortal);
            else blue += gates[0]->bluePortal;
        }
    }
    EXPECT_GT(blue, 8);
    EXPECT_LT(blue, 32);
}

}  // namespace
}  // namespace game::test

namespace game::test {
namespace {

// What the player sees and feels at each kind of gate: the change in words on the HUD, in
// the colour of a gain or a loss, and a light tap at a blue gate or the saws' strong buzz
// at a red one; nothing buzzes with the vibration switched off.
TEST_F(GateTest, APassedGatePopsItsChangeAndTapsOrBuzzes) {
    // `buzz` is the complete list of vibration calls expected for one entry, so a second or stray
    // buzz fails too.
    struct Case {
        bool blue;
        MultiplierType type;
        SignType sign;
        float value;
        const char* pop;
        std::vector<int> buzz;  // milliseconds
    };
    const Case cases[] = {
        {true, MultiplierType::Size, SignType::Add, 25.0f, "+25 Size", {Haptics::kTapMs}},
        {true, MultiplierType::Speed, SignType::Multiply, 3.0f, "x3 Speed", {Haptics::kTapMs}},
        {false, MultiplierType::Size, SignType::Substract, -40.0f, "-40 Size", {Haptics::kStrongMs}},
        {false, MultiplierType::Size, SignType::Divide, 2.0f, "/2 Size", {Haptics::kStrongMs}},
        {false, MultiplierType::Speed, SignType::Divide, 2.0f, "/2 Speed", {Haptics::kStrongMs}},
    };
    PopText* pop = AddPop();
    bz::Vibration::SetMobilePlatformForTests(true);
    for (bool hapticsOn : {true, false}) {
        bz::Vibration::SetEnabled(hapticsOn);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.pop);
            PortalController* gate = Lay(c.blue);
            Step();
            gate->multiplierType = c.type;
            gate->signType = c.sign;
            gate->multiplier = c.value;
            // Both levels start high, so that even the largest loss leaves something: at a fifth
            // of its value, -40 takes 8 and leaves 42.
            rig->scaleLevel = 50.0f;
            rig->speedLevel = 50.0f;
            // Forgets the calls of the case before. The platform and the on/off switch are set
            // after it, so that this round's choice holds when the gate is entered.
            bz::Vibration::Reset();
            bz::Vibration::SetMobilePlatformForTests(true);
            bz::Vibration::SetEnabled(hapticsOn);
            Enter(gate);
            EXPECT_TRUE(pop->gameObject()->activeSelf());
            EXPECT_EQ(pop->GetComponent<bz::Text>()->text(), c.pop);
            const bz::ColorRGBA shown = pop->GetComponent<bz::Text>()->color();
            const bz::ColorRGBA want = c.blue ? pop->goodColor : pop->badColor;
            EXPECT_EQ(shown, want);
            EXPECT_EQ(bz::Vibration::calls(), hapticsOn ? c.buzz : std::vector<int>{});
            // Removes the gate before the next one is laid at the same place.
            ClearGates();
            Step();
        }
    }
    // The pop goes by itself, its shadow fading with its words.
    const bz::Text* words = pop->GetComponent<bz::Text>();
    // At 85 percent of its time the pop is still there but more than half faded; the rest of the
    // time and a tenth of a second then take it past its end.
    StepSeconds(pop->seconds * 0.85f);
    ASSERT_TRUE(pop->gameObject()->activeSelf());
    EXPECT_LT(words->color().a, 0.5f);
    EXPECT_LT(words->shadowColor.a, 0.5f) << "no dark shadow is left under faded words";
    StepSeconds(pop->seconds * 0.15f + 0.1f);
    EXPECT_FALSE(pop->gameObject()->activeSelf());
    // The same object shows every pop, so the size and shadow it changed on the way must be put
    // back or the next pop would start small or faint.
    EXPECT_FLOAT_EQ(words->fontSize, 90.0f) << "back to its own size";
    EXPECT_FLOAT_EQ(words->shadowColor.a, 0.9f) << "and its own shadow";
    bz::Vibration::Reset();
}

// What the player sees and hears at a gate, by its colour: a blue gate's sparkle rides with
// the runner, a red gate's burst stands above the gate; each has its own sound; the view
// kicks wider for a blue gate and narrower for a red one.
TEST_F(GateTest, APassedGateIsSeenAndHeardByItsColour) {
    ReplaceEffects({EffectType::BluePortalEffect, EffectType::RedPortalEffect});
    AddSounds({{SoundType::GateBlue, "gate_blue"}, {SoundType::GateRed, "gate_red"}});
    cameraController->positiveFOVSpring = 1.2f;
    cameraController->negativeFOVSpring = 0.8f;
    struct Case {
        bool blue;
        EffectType effect, notShown;
        const char* sound;
        float fovFactor;
    };
    const Case cases[] = {
        {true, EffectType::BluePortalEffect, EffectType::RedPortalEffect, "gate_blue", 1.2f},
        {false, EffectType::RedPortalEffect, EffectType::BluePortalEffect, "gate_red", 0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sound);
        PortalController* gate = Lay(c.blue);
        Step();
        gate->multiplierType = MultiplierType::Size;
        gate->signType = c.blue ? SignType::Add : SignType::Substract;
        gate->multiplier = c.blue ? 10.0f : -10.0f;
        rig->scaleLevel = 50.0f;
        // Read before the entry, because the view changes at once and both later checks are
        // measured against it.
        const float fov = cam->fieldOfView;
        Enter(gate);

        const std::vector<bz::GameObject*> burst = Shown(c.effect);
        // Exactly one effect of this colour and none of the other, so showing both or showing one
        // twice fails.
        ASSERT_EQ(burst.size(), 1u);
        EXPECT_TRUE(Shown(c.notShown).empty());
        if (c.blue) {
            EXPECT_EQ(burst[0]->transform()->parent(), player->transform()) << "rides with the runner";
        } else {
            // Measured from the controller's own place in the gate, not from the copy's root: the
            // burst stands 2 units higher.
            const bz::Vec3 above = gate->transform()->position() + bz::Vec3{0.0f, 2.0f, 0.0f};
            EXPECT_LT(bz::Distance(burst[0]->transform()->position(), above), 1e-4f) << "above the gate";
        }
        EXPECT_EQ(Sounding(), std::vector<std::string>{c.sound});
        // No Step has run since the entry, so the kick has to be there at once: 1.2 times the view
        // for blue and 0.8 times for red.
        EXPECT_NEAR(cam->fieldOfView, fov * c.fovFactor, 1e-3f);

        // Puts the effect away by hand; otherwise the blue one could still be showing when the red
        // case checks that it isn't.
        burst[0]->SetActive(false);
        ClearGates();
        StepSeconds(3.0f);  // the sound ends, the view springs back
        EXPECT_NEAR(cam->fieldOfView, fov, 1e-3f);
    }
}

TEST_F(GateTest, TheWinBuzzesAShortPattern) {
    bz::Vibration::SetMobilePlatformForTests(true);
    gameManager->GameFinished();
    // Only the first pulse may have gone out at this point. The whole pattern sent at once would
    // fail here.
    EXPECT_EQ(bz::Vibration::calls(), (std::vector<int>{Haptics::kWinPattern[0]}));
    // The other pulses follow one gap apart, so two gaps and a little more bring the pattern to
    // its end.
    StepSeconds(2.0f * Haptics::kWinPatternGap + 0.05f);
    EXPECT_EQ(bz::Vibration::calls(), (std::vector<int>(std::begin(Haptics::kWinPattern), std::end(Haptics::kWinPattern))));
    bz::Vibration::Reset();
}

}  // namespace
}  // namespace game::test
