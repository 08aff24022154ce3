// The level played at long frame times ends as it does at 1/60 s: with every frame at the
// cap (1/3 s), every frame 1/7 s, and at 1/60 s with stalls of 1, 3 and 5 seconds (the world
// takes at most 1/3 s of a frame). The runner never steers, so it meets what stands in its
// path: every gate and obstacle that lies on the road in both runs is met in both or in
// neither, and the run ends the same way.
//
// The runs are compared on the gates and obstacles both roads hold at the same place.
// Moving obstacles count too: they move with the physics step, so they stand where they
// stood at 1/60 s when the runner comes by. The road is the same at every frame rate while
// the blades keep their length (road_rate_test); once a cut changes it, the teeth laid
// frame by frame reseed the shared generator, and the road laid after it may differ, so the
// ends are compared only for runs whose blades kept their length.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "game/road/obstacle_controller.h"
#include "game/road/portal_controller.h"
#include "level_harness.h"

namespace {

using game::GameState;
using level::Level;

// A gate or an obstacle by where it was laid: its name and its place, to a tenth.
using Element = std::tuple<std::string, int, int>;
// Objects by handle, in a map.
using Key = std::pair<uint32_t, uint32_t>;
Key KeyOf(const bz::GameObject& go) { return {go.id().index, go.id().generation}; }

// The element a collider belongs to: its nearest object with a gate or obstacle controller.
bz::GameObject* ElementOf(bz::GameObject* go) {
    for (bz::Transform* t = go->transform(); t; t = t->parent()) {
        bz::GameObject* o = t->gameObject();
        if (o->GetComponent<game::PortalController>() || o->GetComponent<game::ObstacleController>()) return o;
    }
    return nullptr;
}

// On the runner: the elements its own triggers meet.
class Contacts final : public bz::Component {
public:
    std::set<Key> met;

protected:
    void OnTriggerEnter(bz::Collider& other) override {
        if (bz::GameObject* e = ElementOf(other.gameObject())) met.insert(KeyOf(*e));
    }
};

struct Outcome {
    std::map<Element, bool> elements;  // every element laid, and whether the runner met it
    float endZ = 0.0f;                 // how far the runner came
    bool reachedArena = false;         // the runner crossed the finish line (the fight set-up is on)
    GameState state = GameState::NotStarted;
    bool lengthChanged = false;  // a blade's length changed during the run
};

// Frame times: every frame `frame` seconds, with stalls (seconds) at the given frame numbers.
struct Pacing {
    const char* name;
    float frame;
    std::vector<std::pair<int, float>> stalls;
};

// Plays seed's level from the start until it ends, the runner stands in the arena, or 60 s.
Outcome Play(uint32_t seed, float scaleLevel, const Pacing& pacing) {
    Level level(540, 960, seed);
    EXPECT_EQ(level.Load(), "");
    level.Step();
    if (scaleLevel >= 200.0f)
        level.GrowSawsToTheLongest();
    else
        level.playerManager()->scaleLevel = scaleLevel;
    std::vector<std::pair<bz::Ref<bz::Transform>, float>> lengths;  // each blade's base, its length
    for (auto* saw : level.world.FindObjectsOfType<game::DynamicTiledSawController>())
        if (bz::Transform* base = saw->sawBaseTr.get()) lengths.emplace_back(base, base->localScale().y);
    Contacts* contacts = level.player()->AddComponent<Contacts>();
    EXPECT_TRUE(level.StartLevel());
    std::map<Key, std::pair<bz::ObjectId, Element>> laid;  // where each element stood when first seen
    auto look = [&] {
        for (auto* g : level.world.FindObjectsOfType<game::PortalController>())
            laid.try_emplace(KeyOf(*g->gameObject()), g->gameObject()->id(), Element{});
        for (auto* o : level.world.FindObjectsOfType<game::ObstacleController>())
            laid.try_emplace(KeyOf(*o->gameObject()), o->gameObject()->id(), Element{});
        for (auto& [key, entry] : laid) {
            auto& [id, element] = entry;
            if (!std::get<0>(element).empty()) continue;
            auto* go = static_cast<bz::GameObject*>(bz::Object::Resolve(id));
            bz::Vec3 p = go->transform()->position();
            element = {go->name(), static_cast<int>(std::lround(p.x * 10)), static_cast<int>(std::lround(p.z * 10))};
        }
    };
    Outcome run;
    double played = 0.0;
    for (int frame = 0; played < 60.0; ++frame) {
        look();
        float dt = pacing.frame;
        for (const auto& [at, seconds] : pacing.stalls)
            if (at == frame) dt = seconds;
        level.world.Step(dt);
        played += std::min(dt, bz::Time::maximumDeltaTime);
        for (const auto& [base, length] : lengths)
            if (const bz::Transform* b = base.get()) run.lengthChanged |= b->localScale().y != length;
        run.reachedArena = level.Active("Player/HpCanvas");
        if (run.reachedArena || level.state() != GameState::Started) break;
    }
    for (const auto& [key, entry] : laid) run.elements[entry.second] = contacts->met.count(key) > 0;
    run.endZ = level.playerPosition().z;
    run.state = level.state();
    return run;
}

TEST(StallTest, LongFramesAndStallsMeetWhatOneSixtiethMeets) {
    const std::vector<Pacing> pacings = {
        {"every frame at the cap", 1.0f / 3.0f, {}},
        {"stalls of 1, 3 and 5 s", 1.0f / 60.0f, {{60, 1.0f}, {200, 3.0f}, {330, 5.0f}, {400, 5.0f}}},
        {"every frame 1/7 s", 1.0f / 7.0f, {}},
        {"every frame 0.29 s", 0.29f, {}},
        {"every frame 1/4 s", 0.25f, {}},
    };
    // Saws at their longest, too long for anything on the road to cut (seed 1 meets a lethal
    // block, seed 2 reaches the arena); the road seed whose first obstacle stands in the
    // runner's path, with saws so short that the road soon cuts them down, and with short
    // saws that the obstacles cut shorter and the runner survives: the road laid after the
    // first cut may differ, so only the elements both roads hold are compared, not the ends.
    struct Case {
        uint32_t seed;
        float scaleLevel;
        bool compareEnds;
        int fewestPerPacing;  // elements in common to compare, at least (more than this)
    };
    const Case cases[] = {{1, 200.0f, true, 3},
                          {2, 200.0f, true, 3},
                          {level::kRoadSeed, 2.0f, true, 2},
                          {level::kRoadSeed, 5.0f, false, 3}};
    for (const Case& c : cases) {
        const Outcome reference = Play(c.seed, c.scaleLevel, {"1/60", 1.0f / 60.0f, {}});
        SCOPED_TRACE(::testing::Message() << "seed " << c.seed << ", saws " << c.scaleLevel);
        EXPECT_TRUE(reference.reachedArena || reference.state != GameState::Started) << "the level did not end";
        if (c.seed == 2) {
            EXPECT_TRUE(reference.reachedArena);
        }
        if (c.scaleLevel >= 200.0f) {
            EXPECT_FALSE(reference.lengthChanged) << "blades at their longest changed their length";
        }
        int compared = 0;
        for (const Pacing& p : pacings) {
            SCOPED_TRACE(p.name);
            const Outcome run = Play(c.seed, c.scaleLevel, p);
            const float passed = std::min(run.endZ, reference.endZ) * 10.0f - 20.0f;
            for (const auto& [element, met] : reference.elements) {
                auto other = run.elements.find(element);
                if (other == run.elements.end() || std::get<2>(element) > passed) continue;
                ++compared;
                EXPECT_EQ(other->second, met) << std::get<0>(element) << " at x " << std::get<1>(element) / 10.0f
                                              << ", z " << std::get<2>(element) / 10.0f;
            }
            if (!c.compareEnds) continue;
            // The same end: lost on the road, or in the arena.
            EXPECT_EQ(run.reachedArena, reference.reachedArena) << "came to z " << run.endZ << "; 1/60 came to " << reference.endZ;
            EXPECT_EQ(run.state, reference.state) << game::GameStateName(run.state) << " against "
                                                  << game::GameStateName(reference.state);
        }
        EXPECT_GT(compared, c.fewestPerPacing * static_cast<int>(pacings.size())) << "too few elements in common to compare";
    }
}

}  // namespace
