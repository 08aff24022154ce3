/*
 * Checks two helpers of the inspector on small hand-made inputs. FilterTree turns a world's
 * objects into indented rows, keeping the parents of a match so that it can be placed, and
 * RayBoxDistance tells how far along a ray a box is hit, if at all.
 */
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/inspect/pick.h"
#include "engine/inspect/tree_filter.h"

namespace bz::inspect {
namespace {

TEST(TreeFilterTest, ListsMatchesWithTheirAncestors) {
    World world;
    world.MakeCurrent();
    GameObject* managers = world.CreateObject("Managers");
    GameObject* enemy = world.CreateObject("EnemyManager", managers->transform());
    GameObject* game = world.CreateObject("GameManager", managers->transform());
    GameObject* road = world.CreateObject("Road");
    GameObject* hidden = world.CreateObject("HiddenEnemy", road->transform());
    hidden->SetActive(false);
    hidden->SetLayer(9);
    (void)game;

    // A filter is a text, an active-only flag and a layer, with -1 for any layer. Case does not
    // matter in the text. With the flag set, the inactive HiddenEnemy goes, and Road with it,
    // since it was listed only as a parent.
    struct Case {
        TreeFilter filter;
        std::vector<std::string> rows;  // name:depth, * when it matches
    } cases[] = {
        {{}, {"Managers:0*", "EnemyManager:1*", "GameManager:1*", "Road:0*", "HiddenEnemy:1*"}},
        {{"enemy", false, -1}, {"Managers:0", "EnemyManager:1*", "Road:0", "HiddenEnemy:1*"}},
        {{"ENEMYman", false, -1}, {"Managers:0", "EnemyManager:1*"}},
        {{"enemy", true, -1}, {"Managers:0", "EnemyManager:1*"}},
        {{"", false, 9}, {"Road:0", "HiddenEnemy:1*"}},
        {{"nothing", false, -1}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const TreeRow& r : FilterTree(TopLevel(world.AllObjects()), c.filter))
            got.push_back(r.object->name() + ":" + std::to_string(r.depth) + (r.matches ? "*" : ""));
        EXPECT_EQ(got, c.rows) << "filter \"" << c.filter.text << "\" active " << c.filter.activeOnly << " layer "
                               << c.filter.layer;
    }
    (void)enemy;
}

TEST(PickTest, RayBoxDistance) {
    // The box spans z from 4 to 6, so a ray from z 0 along z enters at 4. From x -5 along x it
    // meets the face at -1, again after 4. A start inside gives 0.
    Bounds box;
    box.SetMinMax({-1, -1, 4}, {1, 1, 6});
    struct Case {
        Vec3 origin, direction;
        std::optional<float> distance;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 1}, 4.0f},     // straight in
        {{0, 0, 5}, {0, 0, 1}, 0.0f},     // from inside
        {{0, 0, 10}, {0, 0, 1}, {}},      // box behind
        {{0, 3, 0}, {0, 0, 1}, {}},       // passes above
        {{0, 0.5f, 0}, {0, 0, 1}, 4.0f},  // parallel to two faces, inside their slab
        {{-5, 0, 5}, {1, 0, 0}, 4.0f},    // from the side
    };
    for (const Case& c : cases) {
        auto d = RayBoxDistance({c.origin, c.direction}, box);
        // Stops on a mismatch, so when d has a value the expected distance has one too.
        ASSERT_EQ(d.has_value(), c.distance.has_value()) << c.origin.x << "," << c.origin.y << "," << c.origin.z;
        if (d) {
            EXPECT_FLOAT_EQ(*d, *c.distance);
        }
    }
}

}  // namespace
}  // namespace bz::inspect
