// The road of a seed is the same at every frame rate as far as the shared generator allows.
// What draws random numbers as the frames go (particles, the camera's shake, sounds, the
// built-in player) has streams of its own, so they never move it. The saws' tooth sower does
// not: it seeds the shared generator with its own seed at every laying of the teeth, and the
// road's draws follow from it. While a blade's length animates, the teeth are laid every
// frame on a spline whose length (and so the number of teeth, and of draws) depends on how
// far the frame has come: a plane laid then differs between frame rates. With saws that
// keep their length (grown to their longest before the start) the whole road is the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/road/environment_rf_controller.h"
#include "game/road/obstacle_controller.h"
#include "game/road/portal_controller.h"
#include "game/road/runner_level_gen.h"
#include "game/road/section_controller.h"
#include "arena_pilot.h"

namespace {

using game::GameState;
using level::Level;

// What stands on the road, by where it was laid (to a hundredth), with a gate's sign.
using Road = std::map<std::string, std::string>;

std::string Place(const bz::Vec3& p) {
    std::ostringstream s;
    s << std::lround(p.x * 100) << ',' << std::lround(p.y * 100) << ',' << std::lround(p.z * 100);
    return s.str();
}

// Everything on the road when first seen; only the first sighting counts, since moving
// obstacles and sinking gates move on.
void Look(Level& level, Road& road) {
    auto note = [&](const bz::GameObject& go, const std::string& what) {
        road.try_emplace(go.name() + " #" + std::to_string(go.id().index) + "/" + std::to_string(go.id().generation),
                         what);
    };
    for (auto* s : level.world.FindObjectsOfType<game::SectionController>()) {
        std::string what = s->gameObject()->name() + " at " + Place(s->transform()->position());
        if (bz::Transform* upper = s->extraRoadTr.get()) what += " upper road at " + Place(upper->position());
        note(*s->gameObject(), what);
    }
    for (auto* g : level.world.FindObjectsOfType<game::PortalController>()) {
        std::ostringstream what;
        what << (g->bluePortal ? "blue" : "red") << " gate at " << Place(g->transform()->position()) << " type "
             << static_cast<int>(g->GetMultiplierType()) << " sign " << static_cast<int>(g->signType) << " value "
             << g->GetMultiplier();
        note(*g->gameObject(), what.str());
    }
    for (auto* o : level.world.FindObjectsOfType<game::ObstacleController>())
        note(*o->gameObject(), o->gameObject()->name() + " at " + Place(o->transform()->position()));
    for (auto* e : level.world.FindObjectsOfType<game::EnvironmentRFController>())
        note(*e->gameObject(), e->gameObject()->name() + " at " + Place(e->transform()->position()));
}

// The laid road in the order the planes came, as one text per element: the object's handle
// differs between runs, so the elements are listed by where they stand.
std::vector<std::string> Laid(uint32_t seed, float frame) {
    Level level(540, 960, seed);
    EXPECT_EQ(level.Load(), "");
    level.Step();
    level.GrowSawsToTheLongest();
    EXPECT_TRUE(level.StartLevel());
    level::Pilot pilot(level);
    auto* generator = level.world.FindObjectOfType<game::RunnerLevelGen>();
    Road road;
    // Until the finish is laid: the whole road stands then.
    for (double played = 0.0; played < 60.0 && !generator->levelFinished; played += frame) {
        Look(level, road);
        pilot.Frame(frame);
        if (level.state() != GameState::Started) break;
    }
    Look(level, road);
    EXPECT_TRUE(generator->levelFinished) << "the road was not laid to its end";
    std::vector<std::string> out;
    for (const auto& [key, what] : road) out.push_back(what);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(RoadRateTest, SawsThatKeepTheirLengthMeetTheSameRoadAtEveryFrameRate) {
    // Played by the test pilot, which takes blue gates and cuts scenery on the way; the saws
    // start at their longest, so no gate changes their length and the teeth are laid alike
    // at every frame rate.
    for (uint32_t seed : {1u, 2u}) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        const std::vector<std::string> reference = Laid(seed, 1.0f / 60.0f);
        EXPECT_GT(reference.size(), 40u) << "too little road to compare";
        for (float frame : {1.0f / 30.0f, 1.0f / 144.0f}) {
            SCOPED_TRACE(::testing::Message() << "frame " << frame);
            EXPECT_EQ(Laid(seed, frame), reference);
        }
    }
}

}  // namespace
