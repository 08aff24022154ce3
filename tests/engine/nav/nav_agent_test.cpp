/*
 * Walks navigation agents over baked box geometry in a World stepped by 0.02 s, and checks where
 * they end, how they turn and how often a path is planned. The fixture holds one World and one
 * surface; Bake feeds geometry straight to the surface, so no colliders are needed, and Agent puts
 * walkers on it. A test usually bakes, creates agents, sets a destination and then steps the
 * world, reading positions, velocities and paths between steps. Tests that compare two runs or
 * need other bake settings build a World of their own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/world.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/nav/nav_system.h"

namespace bz {
namespace {

constexpr float kDt = 0.02f;  // one physics step a frame

float Horizontal(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// A 20 x 20 floor (top at y = 0) with a wall along z = 0 from x = -10 to x = 4.
NavGeometry Arena(bool wall = true) {
    NavGeometry g;
    g.AddBox({0, -0.1f, 0}, Quat::Identity(), {10, 0.1f, 10});
    // AddBox takes a centre and half sizes: -3 ± 7 gives x from -10 to 4, and 1 ± 1 gives y from 0
    // to 2. The floor runs on to x = 10, so the only way past is the gap between x = 4 and x = 10.
    if (wall) g.AddBox({-3, 1, 0}, Quat::Identity(), {7, 1, 0.2f});
    return g;
}

class AgentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixed step is shared by all worlds, so it is set to the frame step before each test;
        // NavSceneTest, which has no fixture, sets it itself.
        Time::fixedDeltaTime = kDt;
        surface = world.CreateObject("Surface")->AddComponent<NavMeshSurface>();
        // No test here places colliders, so a bake at start would have nothing to use. Each test
        // decides when the mesh appears.
        surface->bakeOnStart = false;
        surface->size = {24, 10, 24};
    }
    // A test may call this again to replace the mesh while agents walk. A failed ASSERT returns
    // from this helper only, so the calling test carries on with the failure recorded.
    void Bake(bool wall = true) { ASSERT_TRUE(surface->BuildNavMesh(Arena(wall))) << surface->bakeError(); }
    NavMeshAgent* Agent(Vec3 at, float stoppingDistance = 0.0f) {
        GameObject* go = world.CreateObject("Agent");
        // The position is set before the component is added, so the agent begins life at its
        // starting point rather than at the origin.
        go->transform()->SetPosition(at);
        auto* a = go->AddComponent<NavMeshAgent>();
        a->stoppingDistance = stoppingDistance;
        return a;
    }
    // Steps until the agent stops with no path, at most the given seconds; returns the seconds taken.
    float WalkUntilStopped(NavMeshAgent* a, float seconds = 30.0f) {
        float t = 0.0f;
        // It steps before it checks, so a destination set just before the call gets a frame to
        // become a path. Running out of time is no failure in itself, so callers check the end
        // position.
        for (; t < seconds; t += kDt) {
            world.Step(kDt);
            // All three conditions are needed: an agent waiting for its path may not have one yet,
            // and one whose path has ended may still be slowing down.
            if (!a->hasPath() && !a->pathPending() && a->velocity().Length() < 0.01f) break;
        }
        return t;
    }
    World world;
    NavMeshSurface* surface = nullptr;
};

TEST_F(AgentTest, WalksAroundTheWallAndStopsWithinItsStoppingDistance) {
    struct Case {
        float stoppingDistance;
    };
    for (Case c : {Case{0.0f}, Case{1.0f}, Case{2.5f}}) {
        SCOPED_TRACE(c.stoppingDistance);
        Bake();
        NavMeshAgent* a = Agent({-6, 0, -6}, c.stoppingDistance);
        const Vec3 goal{-6, 0, 6};
        EXPECT_TRUE(a->SetDestination(goal));
        bool crossedAtTheWallEnd = true, turnedAlongMotion = true;
        Vec3 last = a->transform()->position();
        for (float t = 0.0f; t < 30.0f; t += kDt) {
            world.Step(kDt);
            Vec3 p = a->transform()->position();
            // A change of sign in z between two steps means that the wall's line was crossed. This
            // is only possible beyond the wall's end at x = 4, with the agent's radius kept off
            // it, less 0.1 of tolerance.
            if ((last.z < 0.0f) != (p.z < 0.0f) && p.x < 4.0f + a->radius - 0.1f) crossedAtTheWallEnd = false;
            // Slow steps are left out, as the agent may still be turning when it sets off. A
            // negative dot product means that it faces more than 90 degrees away from its motion.
            if (a->velocity().Length() > 1.0f && Dot(a->transform()->forward(), a->velocity().Normalized()) < 0.0f)
                turnedAlongMotion = false;
            last = p;
            if (!a->hasPath() && !a->pathPending() && a->velocity().Length() < 0.01f) break;
        }
        const Vec3 end = a->transform()->position();
        EXPECT_TRUE(crossedAtTheWallEnd) << "it went through the wall";
        EXPECT_TRUE(turnedAlongMotion);
        EXPECT_GT(end.z, 0.0f) << "it reached the far side";
        EXPECT_LE(Horizontal(end, goal), c.stoppingDistance + 0.06f);
        // With a stopping distance of 1.0 the two bounds accept an end between 0.7 and 1.06 from
        // the goal. With 0 this lower bound is negative and so holds for any end; the upper one
        // does the work.
        EXPECT_GE(Horizontal(end, goal), c.stoppingDistance - 0.3f) << "it stops at, not past, its stopping distance";
        EXPECT_FALSE(a->hasPath());
        EXPECT_NEAR(a->remainingDistance(), Horizontal(end, goal), 0.1f);
        EXPECT_NEAR(end.y, 0.0f, 0.15f) << "it stays on the floor";
        // An agent left standing near the goal would be in the way of the next case's agent, which
        // walks to the same point.
        world.Destroy(a->gameObject());
        world.Step(kDt);
    }
}

TEST_F(AgentTest, RemainingDistanceFollowsThePathAroundTheWall) {
    Bake();
    NavMeshAgent* a = Agent({-6, 0, -6});
    EXPECT_EQ(a->remainingDistance(), 0.0f);
    a->SetDestination({-6, 0, 6});
    world.Step(kDt);
    world.Step(kDt);
    // Around the wall's end at x = 4 is much longer than the 12 straight across.
    EXPECT_GT(a->remainingDistance(), 20.0f);
    // The straight legs from (-6, -6) to (4, 0) and back to (-6, 6) are about 11.7 each, 23.3
    // together. Keeping clear of the corner adds a little, for which 26 leaves room.
    EXPECT_LT(a->remainingDistance(), 26.0f);
    EXPECT_TRUE(a->hasPath());
    EXPECT_GT(a->velocity().Length(), 0.0f);
    EXPECT_LE(a->velocity().Length(), a->speed + 1e-3f);
}

TEST_F(AgentTest, AskingEveryFrameForTheSamePointWalksLikeAskingOnce) {
    Bake();
    NavMeshAgent* once = Agent({-6, 0, -6});
    once->SetDestination({6, 0, -6});
    // Both agents start at the same point, so they get separate worlds with equal meshes; in one
    // world they would steer around each other and their tracks would differ.
    World other;
    auto* s = other.CreateObject("Surface")->AddComponent<NavMeshSurface>();
    s->bakeOnStart = false;
    s->size = surface->size;
    ASSERT_TRUE(s->BuildNavMesh(Arena()));
    GameObject* go = other.CreateObject("Agent");
    go->transform()->SetPosition({-6, 0, -6});
    auto* every = go->AddComponent<NavMeshAgent>();
    for (int i = 0; i < 200; ++i) {
        // Moves of less than kRepathDistance change nothing.
        every->SetDestination(Vec3{6, 0, -6} + Vec3{0, 0, (i % 2) * 0.02f});
        world.Step(kDt);
        other.Step(kDt);
    }
    EXPECT_NEAR(Distance(once->transform()->position(), every->transform()->position()), 0.0f, 1e-4f);
}

TEST_F(AgentTest, FollowsAMovingDestination) {
    Bake();
    NavMeshAgent* a = Agent({-6, 0, -6});
    Vec3 goal{6, 0, -6};
    for (int i = 0; i < 400; ++i) {
        goal.z = -6.0f + 0.01f * static_cast<float>(i);  // creeps along at 0.5 units/s
        a->SetDestination(goal);
        world.Step(kDt);
    }
    // The last goal is at z = -6 + 0.01 * 399 = -2.01, still on the near side of the wall. The
    // agent may trail the moving point by up to 0.5.
    EXPECT_LT(Horizontal(a->transform()->position(), goal), 0.5f);
}

// A target that moves a little at a time (a runner chased): the end of the path slides along
// with it, no new path is planned, and the agent still ends where the target ended.
TEST_F(AgentTest, ADestinationMovedALittleManyTimesIsReachedWithoutPlanningAgain) {
    Bake();
    NavMeshAgent* a = Agent({-6, 0, -6});
    NavSystem& nav = NavSystem::Of(world);
    Vec3 goal{-6, 0, -2};
    a->SetDestination(goal);
    world.Step(kDt);
    // Counted after the first step, so that the plan for the first destination is not held against
    // the moves that follow.
    const int64_t planned = nav.pathRequests();
    // 150 moves of 0.06 (each more than kRepathDistance), across several polygons of the mesh.
    for (int i = 0; i < 150; ++i) {
        // 150 moves of 0.06 carry the goal 9 units, from x = -6 to x = 3, all at z = -2. It stays
        // on one side of the wall, so the path's end can slide the whole way.
        goal.x += 0.06f;
        a->SetDestination(goal);
        world.Step(kDt);
    }
    WalkUntilStopped(a);
    EXPECT_LT(Horizontal(a->transform()->position(), goal), 0.06f);
    EXPECT_LE(nav.pathRequests() - planned, 2) << "small moves plan no new path";
    // This shows that the moves were really taken as slides: a low count of path requests alone
    // would also fit moves that were ignored.
    EXPECT_GE(nav.retargets(), 140);
}

// Moves that the end of the path should not or cannot slide along plan a new path: far jumps
// (in the open and behind the wall), and a short move through a thin wall (the slide would
// stop at the wall, on the wrong side).
TEST_F(AgentTest, ADestinationThatJumpsOrCrossesAWallIsPlannedAfresh) {
    struct Case {
        const char* name;
        Vec3 first, jumped;
    };
    const Case cases[] = {
        {"far jump in the open", {-6, 0, -3}, {6, 0, -3}},
        {"far jump behind the wall", {-6, 0, -3}, {-6, 0, 6}},
        {"short move through the wall", {-6, 0, -0.45f}, {-6, 0, 0.45f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        auto* s = w.CreateObject("Surface")->AddComponent<NavMeshSurface>();
        s->bakeOnStart = false;
        s->size = {24, 10, 24};
        // The small radius keeps the points at z = -0.45 and z = 0.45 on the mesh: they are 0.425
        // from the wall's faces, well outside the strip cleared for the agent. The agent's own
        // radius is set to match.
        s->agentRadius = 0.1f;
        s->voxelSize = 0.1f;
        NavGeometry g;
        g.AddBox({0, -0.1f, 0}, Quat::Identity(), {10, 0.1f, 10});
        g.AddBox({-3, 1, 0}, Quat::Identity(), {7, 1, 0.025f});  // 5 cm thick, to x = 4
        ASSERT_TRUE(s->BuildNavMesh(g)) << s->bakeError();
        GameObject* go = w.CreateObject("Agent");
        go->transform()->SetPosition({-6, 0, -6});
        auto* a = go->AddComponent<NavMeshAgent>();
        a->radius = 0.1f;
        NavSystem& nav = NavSystem::Of(w);
        a->SetDestination(c.first);
        // Half a second gets the agent under way but not to its first point, so the jump hits an
        // agent that already has a path. The ASSERT below guards this.
        for (int i = 0; i < 25; ++i) w.Step(kDt);
        ASSERT_TRUE(a->hasPath()) << "still walking when the target moves";
        const int64_t planned = nav.pathRequests();
        a->SetDestination(c.jumped);
        w.Step(kDt);
        // One step after the jump exactly one more request is expected: none would mean that the
        // path's end was slid, more would mean repeated planning.
        EXPECT_EQ(nav.pathRequests(), planned + 1);
        for (float t = 0.0f; t < 30.0f && (a->hasPath() || a->pathPending()); t += kDt) w.Step(kDt);
        EXPECT_LT(Horizontal(go->transform()->position(), c.jumped), 0.1f) << "it reached the new point";
    }
}

TEST_F(AgentTest, OffTheMeshOrWithoutOneTheAgentStandsStill) {
    NavMeshAgent* early = Agent({-6, 0, -6});
    // SetDestination returns false without a mesh, yet the point is kept: this agent sets off
    // after Bake below without being asked again.
    EXPECT_FALSE(early->SetDestination({6, 0, -6})) << "no mesh yet";
    NavMeshAgent* away = Agent({40, 0, 40});
    // 8 units above the floor, though its x and z lie over it: being over the mesh is not enough,
    // the height has to fit too.
    NavMeshAgent* above = Agent({0, 8, -6});
    for (int i = 0; i < 20; ++i) world.Step(kDt);
    EXPECT_EQ(early->transform()->position(), Vec3(-6, 0, -6));
    EXPECT_FALSE(early->isOnNavMesh());

    Bake();
    away->SetDestination({6, 0, -6});
    above->SetDestination({6, 0, -6});
    for (int i = 0; i < 100; ++i) world.Step(kDt);
    // Compared exactly, not within a tolerance: an agent off the mesh must not be moved at all,
    // not even snapped to the nearest ground.
    EXPECT_EQ(away->transform()->position(), Vec3(40, 0, 40));
    EXPECT_EQ(above->transform()->position(), Vec3(0, 8, -6));
    EXPECT_FALSE(away->isOnNavMesh());
    EXPECT_EQ(away->velocity(), Vec3());
    EXPECT_TRUE(early->isOnNavMesh()) << "the kept destination is walked to once a mesh is baked";
    EXPECT_GT(early->transform()->position().x, -5.0f);

    // Carried onto the mesh by code, it walks from there.
    away->transform()->SetPosition({6, 0, 6});
    for (int i = 0; i < 20; ++i) world.Step(kDt);
    EXPECT_TRUE(away->isOnNavMesh());
    EXPECT_LT(away->transform()->position().z, 6.0f - 0.1f);
}

TEST_F(AgentTest, CodeMovesAndWarpsPutTheAgentWhereTheObjectIs) {
    Bake();
    NavMeshAgent* a = Agent({-6, 0, -6});
    world.Step(kDt);
    a->Warp({6, 0, 6});
    world.Step(kDt);
    EXPECT_LT(Horizontal(a->transform()->position(), {6, 0, 6}), 1e-3f);
    // Moved through the transform, without Warp and without a step before the new destination, so
    // the agent has to pick up the object's position by itself.
    a->transform()->SetPosition({-6, 0, 6});
    a->SetDestination({-6, 0, 3});
    WalkUntilStopped(a);
    EXPECT_LT(Horizontal(a->transform()->position(), {-6, 0, 3}), 0.06f) << "it walked from where code put it";
}

TEST_F(AgentTest, IsStoppedHoldsTheAgentAndKeepsItsDestination) {
    Bake();
    NavMeshAgent* a = Agent({-6, 0, -6});
    a->SetDestination({6, 0, -6});
    for (int i = 0; i < 50; ++i) world.Step(kDt);
    a->isStopped = true;
    // Two seconds let the agent brake first; the position to be held is read only after that.
    for (int i = 0; i < 100; ++i) world.Step(kDt);
    Vec3 held = a->transform()->position();
    for (int i = 0; i < 20; ++i) world.Step(kDt);
    EXPECT_LT(Distance(held, a->transform()->position()), 1e-3f);
    // Clearing the flag is enough to go on: no new SetDestination is made, so the old destination
    // must have survived the stop.
    a->isStopped = false;
    WalkUntilStopped(a);
    EXPECT_LT(Horizontal(a->transform()->position(), {6, 0, -6}), 0.06f);
}

TEST_F(AgentTest, RebakingKeepsAgentsWalkingToTheirDestinations) {
    Bake(false);
    NavMeshAgent* a = Agent({-6, 0, -6});
    a->SetDestination({-6, 0, 6});
    // After 0.6 s at 3.5 units/s it has covered at most about 2 of the 6 units to z = 0, so the
    // new wall lies ahead of it.
    for (int i = 0; i < 30; ++i) world.Step(kDt);
    Bake(true);  // a wall appears across the way
    WalkUntilStopped(a);
    EXPECT_LT(Horizontal(a->transform()->position(), {-6, 0, 6}), 0.06f);

    surface->SetEnabled(false);
    a->SetDestination({6, 0, 6});
    Vec3 before = a->transform()->position();
    // Disabling the surface takes the mesh away, so the new destination must not move the agent,
    // which is compared exactly.
    for (int i = 0; i < 50; ++i) world.Step(kDt);
    EXPECT_EQ(a->transform()->position(), before) << "no mesh: it stands still";
}

TEST(NavSceneTest, ReloadingASceneStartsAFreshCrowdOnAFreshMesh) {
    Time::fixedDeltaTime = kDt;
    World world;
    world.SetScenes({{"arena", [](World& w) {
                          auto* s = w.CreateObject("Surface")->AddComponent<NavMeshSurface>();
                          s->bakeOnStart = false;
                          s->size = {24, 10, 24};
                          // Baked before the agent is created, so that its SetDestination already
                          // finds a mesh.
                          s->BuildNavMesh(Arena());
                          GameObject* go = w.CreateObject("Agent");
                          go->transform()->SetPosition({-6, 0, -6});
                          go->AddComponent<NavMeshAgent>()->SetDestination({6, 0, -6});
                          return std::string();
                      }}});
    for (int load = 0; load < 2; ++load) {
        ASSERT_EQ(world.LoadSceneNow(0), "");
        // Fetched anew after each load rather than kept across it. A count of 1 on the second pass
        // shows that the first load's agent has left the crowd.
        NavSystem& nav = NavSystem::Of(world);
        EXPECT_EQ(nav.agentCount(), 1);
        ASSERT_NE(nav.mesh(), nullptr);
        for (int i = 0; i < 100; ++i) world.Step(kDt);
        auto* agent = world.FindObjectOfType<NavMeshAgent>();
        ASSERT_NE(agent, nullptr);
        EXPECT_GT(agent->transform()->position().x, -2.0f) << "load " << load;
    }
}

TEST_F(AgentTest, AgentsSteerAroundEachOther) {
    Bake(false);
    // The two start 12 apart and swap places along the same line, so they would meet head on at x
    // = 0 if neither gave way.
    NavMeshAgent* a = Agent({-6, 0, 0});
    NavMeshAgent* b = Agent({6, 0, 0});
    a->SetDestination({6, 0, 0});
    b->SetDestination({-6, 0, 0});
    float closest = 100.0f;
    for (int i = 0; i < 400; ++i) {
        world.Step(kDt);
        closest = std::min(closest, Horizontal(a->transform()->position(), b->transform()->position()));
    }
    // The factor 0.8 tolerates a slight overlap of the two circles, but not one agent walking
    // through the other.
    EXPECT_GT(closest, (a->radius + b->radius) * 0.8f);
    EXPECT_LT(Horizontal(a->transform()->position(), {6, 0, 0}), 0.5f);
    EXPECT_LT(Horizontal(b->transform()->position(), {-6, 0, 0}), 0.5f);
}

// Agents sent to one point cannot all stand on it: those held short of it stop and count as
// arrived, instead of keeping the path at no speed for ever (a patrol that never draws its
// next point).
TEST_F(AgentTest, AnAgentHeldShortOfItsGoalCountsAsArrived) {
    Bake(false);
    const Vec3 goal{0, 0, 5};
    std::vector<NavMeshAgent*> agents;
    for (float x : {-4.0f, -2.0f, 0.0f, 2.0f, 4.0f}) agents.push_back(Agent({x, 0, -5}));
    for (NavMeshAgent* a : agents) a->SetDestination(goal);
    for (int i = 0; i < 1000; ++i) world.Step(kDt);  // 20 s: 10 units at 3.5 units/s, with room to spare
    int heldShort = 0;
    for (NavMeshAgent* a : agents) {
        const float left = Horizontal(a->transform()->position(), goal);
        // The comparison adds 1 for each agent that stopped more than 0.2 from the goal; at least
        // 3 of the 5 must, or the crowding was not put to the test.
        heldShort += left > 0.2f;
        EXPECT_TRUE(a->hasArrived()) << "stands " << left << " from the goal at speed " << a->velocity().Length()
                                     << (a->hasPath() ? ", still on its path" : "");
        EXPECT_LT(left, 3.0f) << "it came as near as the others let it";
    }
    EXPECT_GE(heldShort, 3) << "the crowd kept most of them off the point";
    // A new destination sets a stopped agent walking again.
    agents[0]->SetDestination({-6, 0, -6});
    for (int i = 0; i < 600; ++i) world.Step(kDt);
    EXPECT_LT(Horizontal(agents[0]->transform()->position(), {-6, 0, -6}), 0.2f);
}

TEST_F(AgentTest, TurnsTowardsItsMotionAtItsAngularSpeed) {
    Bake(false);
    NavMeshAgent* a = Agent({0, 0, -6});
    a->angularSpeed = 90.0f;
    a->SetDestination({0, 0, -9});  // straight behind it
    Quat before = a->transform()->rotation();
    float maxTurn = 0.0f;
    // 0.8 s at 90 degrees a second is at most 72 degrees, so the half turn is still going on when
    // the loop ends.
    for (int i = 0; i < 40; ++i) {
        world.Step(kDt);
        Quat now = a->transform()->rotation();
        maxTurn = std::max(maxTurn, Angle(before, now));
        before = now;
    }
    // The limit for one step is 90 * 0.02 = 1.8 degrees. The check after it makes sure that the
    // agent turned at all, as standing still would pass this one.
    EXPECT_LE(maxTurn, 90.0f * kDt + 0.01f);
    EXPECT_GT(maxTurn, 0.0f);
}

}  // namespace
}  // namespace bz
