#include <cmath>
#include <vector>

#include "tests/game/road/road_fixture.h"

namespace game::test {
namespace {

// The generator with plain templates: "Base" for even planes, "S0".."S3" for odd ones (S0
// on the lowered layer), a finish and a trampoline. Sections carry no SectionController
// unless a test adds one, so the generator's own draws are the only ones.
class GeneratorTest : public RoadTest {
protected:
    void Build(int maxPlanes, float distanceCheck = 10.0f) {
        BuildRoad();
        bz::GameObject* roadObj = Obj("Road");
        start = Obj("StartPlane", roadObj);
        start->transform()->SetPosition({0.0f, -0.5f, 0.0f});
        target = Obj("Target");
        holder = Obj("RoadEntities");
        bz::GameObject* bar = Obj("Progress");
        progress = bar->AddComponent<bz::Slider>();
        gen = roadObj->AddComponent<RunnerLevelGen>();
        gen->GroundBasePrefab = Plain("Base", Layers::groundBase);
        gen->GroundPrefabs = {Plain("S0", Layers::groundLower), Plain("S1", Layers::groundBase),
                              Plain("S2", Layers::groundBase), Plain("S3", Layers::groundBase)};
        gen->FinishLinePrefab = Plain("Finish");
        gen->TrampolinePrefab = Plain("Trampoline", Layers::groundTrampoline);
        gen->Target = target->transform();
        gen->ProgressTarget = target->transform();
        gen->ProgressBar = progress;
        gen->RoadEntitiesHolder = holder;
        gen->enemyManager = enemyManager;
        gen->MaximumGroundSpawns = maxPlanes;
        gen->DistanceCheck = distanceCheck;
        gen->SpawnDistance = 10.0f;
        Step();
    }
    // Moves the target far ahead and steps until n frames have passed.
    void LayAll(int frames = 40) {
        target->transform()->SetPosition({0.0f, 0.0f, 100000.0f});
        Step(frames);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& p : gen->GroundPlanes) out.push_back(p ? p->name() : "?");
        return out;
    }
    std::vector<bz::GameObject*> Trampolines() {
        std::vector<bz::GameObject*> out;
        for (bz::GameObject* o : world.AllObjects())
            if (o->name() == "Trampoline" && o->activeInHierarchy()) out.push_back(o);
        return out;
    }

    bz::GameObject* start = nullptr;
    bz::GameObject* target = nullptr;
    bz::GameObject* holder = nullptr;
    bz::Slider* progress = nullptr;
    RunnerLevelGen* gen = nullptr;
};

TEST_F(GeneratorTest, LayoutForEachNumberOfPlanes) {
    struct Case {
        int maxPlanes;
        size_t planes;  // listed, starting plane and finish included
        bool finish;
    };
    for (const Case c : {Case{1, 3, true}, Case{2, 4, true}, Case{6, 8, true}}) {
        SCOPED_TRACE(c.maxPlanes);
        world.ClearScene();
        Build(c.maxPlanes);
        gen->GroundPrefabs.erase(gen->GroundPrefabs.begin());  // the lowered plane has tests of its own
        LayAll();
        const std::vector<std::string> names = Names();
        ASSERT_EQ(names.size(), c.planes);
        EXPECT_EQ(names.front(), "StartPlane");
        EXPECT_EQ(names.back(), "Finish");
        EXPECT_EQ(gen->planesSpawned, c.maxPlanes) << "the finish is not counted";
        EXPECT_TRUE(gen->doneSpawning);
        EXPECT_TRUE(gen->levelFinished);
        for (size_t i = 1; i < names.size(); ++i) {
            const bz::Vec3 p = gen->GroundPlanes[i]->transform()->position();
            EXPECT_FLOAT_EQ(p.z, 10.0f * static_cast<float>(i)) << names[i];
            EXPECT_FLOAT_EQ(p.y, 0.0f) << "every laid plane stands at height 0";
            EXPECT_EQ(gen->GroundPlanes[i]->transform()->parent(), holder->transform()) << names[i];
            if (i + 1 < names.size()) {
                const int k = static_cast<int>(i) - 1;
                if (k % 2 == 0)
                    EXPECT_EQ(names[i], "Base") << k;
                else
                    EXPECT_EQ(names[i].substr(0, 1), "S") << k;
            }
        }
        // The arena is spawned around the finish plus the offset, once.
        EXPECT_FLOAT_EQ(enemyManager->GetFinishCenter().z, 10.0f * static_cast<float>(c.maxPlanes + 1));
    }
}

TEST_F(GeneratorTest, EndlessRoadNeverLaysAFinish) {
    Build(0);
    target->transform()->SetPosition({0.0f, 0.0f, 100000.0f});
    Step(50);
    EXPECT_EQ(gen->planesSpawned, 50) << "one plane a frame, for ever";
    EXPECT_FALSE(gen->doneSpawning);
    for (const auto& p : gen->GroundPlanes) EXPECT_NE(p->name(), "Finish");
    // The bar divides by SpawnDistance x 0.5.
    EXPECT_FLOAT_EQ(progress->value, 100000.0f / 5.0f);
}

// Planes (10 apart) whose centre falls more than releaseDistance behind the target are
// destroyed with what stands on them; the newest is kept whatever the distance (the next is
// laid from it); 0 releases nothing.
TEST_F(GeneratorTest, PlanesFarBehindTheTargetAreReleased) {
    const struct {
        float releaseDistance;
        float targetZ;
        size_t released;  // of the 7 planes laid: starting plane at 0, six at 10..60
    } cases[] = {{0.0f, 1000.0f, 0}, {25.0f, 60.0f, 4}, {25.0f, 45.0f, 2}, {25.0f, 35.0f, 1},
                 {25.0f, 1000.0f, 6}, {1000.0f, 60.0f, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.releaseDistance << " at " << c.targetZ);
        world.ClearScene();
        Build(0, -200.0f);  // planes appear 200 ahead: one a frame
        Step(5);
        ASSERT_EQ(gen->GroundPlanes.size(), 7u);
        bz::GameObject* onPlane = Obj("Gate", gen->GroundPlanes[1].get());
        const bz::Ref<bz::GameObject> gate = onPlane;
        gen->DistanceCheck = 10000.0f;  // no more planes
        gen->releaseDistance = c.releaseDistance;
        target->transform()->SetPosition({0.0f, 0.0f, c.targetZ});
        Step();
        size_t released = 0;
        for (const auto& p : gen->GroundPlanes) released += !p;
        EXPECT_EQ(released, c.released);
        for (size_t i = 0; i < c.released; ++i) EXPECT_FALSE(gen->GroundPlanes[i]) << "the oldest go first: " << i;
        EXPECT_TRUE(gen->GroundPlanes.back()) << "the newest plane stays";
        EXPECT_EQ(!gate, c.released >= 2) << "what stands on a plane goes with it";
    }
}

TEST_F(GeneratorTest, DistanceCheckIsStrict) {
    Build(4);
    target->transform()->SetPosition({0.0f, 0.0f, 10.0f});  // exactly last z + DistanceCheck
    Step(3);
    EXPECT_EQ(gen->GroundPlanes.size(), 1u);
    target->transform()->SetPosition({0.0f, 0.0f, 10.001f});
    Step();
    EXPECT_EQ(gen->GroundPlanes.size(), 2u);
    Step(3);
    EXPECT_EQ(gen->GroundPlanes.size(), 2u) << "the new plane moved the threshold on";
}

TEST_F(GeneratorTest, ProgressIsOneAtHalfAPlanePastTheLastGeneratedOne) {
    Build(5);
    target->transform()->SetPosition({0.0f, 0.0f, 55.0f});  // 10 x (5 + 0.5)
    Step();
    EXPECT_EQ(progress->value, 1.0f);
    target->transform()->SetPosition({0.0f, 0.0f, 66.0f});
    Step();
    EXPECT_GT(progress->value, 1.0f) << "written unclamped";
}

TEST_F(GeneratorTest, OverrideIndexPicksEveryOddPlaneAndKeepsTheDraws) {
    // The same road with and without the override: the same random draws are made. No entry
    // is lowered here: a lowered plane laid without the override places the trampoline, and
    // the draws after it are redrawn without index 0, which the override never comes to.
    bz::Random::State withOverride, without;
    for (int override : {2, -1}) {
        world.ClearScene();
        bz::Random::InitState(5);
        Build(7);
        gen->GroundPrefabs[0] = Plain("S0", Layers::groundBase);
        gen->overrideGroundIndex = override;
        LayAll();
        const std::vector<std::string> names = Names();
        if (override == 2) {
            for (size_t k = 1; k < 7; k += 2) EXPECT_EQ(names[k + 1], "S2") << k;
            withOverride = bz::Random::state();
        } else {
            without = bz::Random::state();
        }
    }
    EXPECT_EQ(withOverride, without);
}

TEST_F(GeneratorTest, TrampolineStandsBeforeTheFirstLoweredOddPlaneOnly) {
    Build(9);
    gen->overrideGroundIndex = 0;  // every odd plane would be the lowered one
    LayAll();
    const std::vector<std::string> names = Names();
    // k = 1 is lowered and gets the trampoline at its z - 10; later lowered draws can get
    // none, so those planes are laid plain instead of leaving a pit without a way across.
    EXPECT_EQ(names[2], "S0");
    std::vector<bz::GameObject*> jumps = Trampolines();
    ASSERT_EQ(jumps.size(), 1u);
    EXPECT_FLOAT_EQ(jumps[0]->transform()->position().z, gen->GroundPlanes[2]->transform()->position().z - 10.0f);
    EXPECT_EQ(jumps[0]->transform()->parent(), nullptr);
    EXPECT_FALSE(gen->canTrampoline);
    for (size_t k = 3; k < 9; k += 2) EXPECT_NE(names[k + 1], "S0") << "plane " << k;
}

TEST_F(GeneratorTest, LastGeneratedPlaneIsNeverALoweredOne) {
    // With two planes k = 1 is the last: no trampoline can stand before it.
    Build(2);
    gen->overrideGroundIndex = 0;
    LayAll();
    EXPECT_NE(Names()[2], "S0");
    EXPECT_TRUE(Trampolines().empty());
    EXPECT_TRUE(gen->canTrampoline);
}

TEST_F(GeneratorTest, RandomDrawsLeaveOutTheLoweredPlaneOnceTheTrampolineStands) {
    int lowered = 0;
    for (int64_t seed = 1; seed <= 12; ++seed) {
        world.ClearScene();
        bz::Clock::SetFixed(kFixedTicks + seed);
        Build(31);
        gen->GroundPrefabs = {Plain("S0", Layers::groundLower), Plain("S1", Layers::groundBase)};
        LayAll(60);
        const std::vector<std::string> names = Names();
        int count = 0;
        for (const std::string& n : names) count += n == "S0";
        EXPECT_LE(count, 1) << seed;
        EXPECT_EQ(static_cast<size_t>(count), Trampolines().size()) << seed;
        lowered += count;
    }
    EXPECT_GT(lowered, 6) << "the lowered plane comes up in most levels";
}

TEST_F(GeneratorTest, ThinTemplateListsFallBackToTheBasePlane) {
    for (int entries : {0, 1}) {
        SCOPED_TRACE(entries);
        world.ClearScene();
        Build(6);
        gen->canTrampoline = false;  // with one entry the draw in [1, 1) gives 1
        if (entries == 0)
            gen->GroundPrefabs.clear();
        else
            gen->GroundPrefabs = {Plain("S0", Layers::groundLower)};
        LayAll();
        const std::vector<std::string> names = Names();
        ASSERT_EQ(names.size(), 8u);
        for (size_t i = 1; i + 1 < names.size(); ++i) EXPECT_EQ(names[i], "Base") << i;
    }
}

TEST_F(GeneratorTest, SectionTypeDecidesWhichPlanesCarryGates) {
    for (bool sectionType : {true, false}) {
        world.ClearScene();
        Build(4);
        auto withSection = [&](std::string name) {
            return MakeTemplate(name, [](bz::Template& t) { t.root()->AddComponent<SectionController>(); },
                                Layers::groundBase);
        };
        gen->GroundBasePrefab = withSection("Base");
        gen->GroundPrefabs = {withSection("S0"), withSection("S1")};
        gen->SectionType = sectionType;
        LayAll();
        for (size_t i = 1; i + 1 < gen->GroundPlanes.size(); ++i) {
            const int k = static_cast<int>(i) - 1;
            SectionController* s = gen->GroundPlanes[i]->GetComponent<SectionController>();
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->isPortalSection, k % 2 == 0 ? sectionType : !sectionType) << k;
        }
    }
}

TEST_F(GeneratorTest, RemovedSceneryWaitsSixSecondsThenShrinksAndHides) {
    Build(1);
    gen->fadeScaleSpeed = 2.0f;  // half a second of shrinking
    bz::GameObject* piece = Obj("Piece");
    piece->transform()->SetLocalScale({2.0f, 2.0f, 2.0f});
    const double from = bz::Time::time;
    gen->RemoveEnvironmentRF(piece->transform());
    StepSeconds(6.0f - 2.0f * kDt);
    EXPECT_FLOAT_EQ(piece->transform()->localScale().x, 2.0f) << "nothing changes for 6 s";
    double shrinkStart = -1.0, hiddenAt = -1.0;
    for (int i = 0; i < 200 && hiddenAt < 0.0; ++i) {
        Step();
        if (shrinkStart < 0.0 && piece->transform()->localScale().x < 2.0f) shrinkStart = bz::Time::time - from;
        if (!piece->activeSelf()) hiddenAt = bz::Time::time - from;
    }
    EXPECT_NEAR(shrinkStart, 6.0, 1.5 * kDt);
    // 0.5 s of shrinking at 1/60 s, then one more frame that hides it.
    EXPECT_NEAR(hiddenAt - shrinkStart, 0.5 + kDt, 1.5 * kDt);
    EXPECT_FLOAT_EQ(piece->transform()->localScale().x, 0.01f);
}

TEST_F(GeneratorTest, RemovalWithoutARateHidesAtOnceAfterTheWait) {
    Build(1);
    gen->fadeScaleSpeed = 0.0f;
    bz::GameObject* piece = Obj("Piece");
    gen->RemoveEnvironmentRF(piece->transform());
    StepSeconds(6.2f);
    EXPECT_FALSE(piece->activeSelf()) << "a rate of 0 never reaches the end by itself";
}

}  // namespace
}  // namespace game::test
