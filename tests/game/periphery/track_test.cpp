// TrackCreator laying pieces along open and looped paths, and TrackDriver running them
// around: the even step, the wrap of the progress in both directions and past whole laps.
#include <cmath>
#include <string>
#include <vector>

#include "game/periphery/track_creator.h"
#include "game/periphery/track_driver.h"
#include "tests/game/game_fixture.h"

namespace game::test {
namespace {

// Compares each axis on its own, so eps bounds the error of a component and not the distance. A
// failure is reported at these lines, and a caller's SCOPED_TRACE tells which case it was.
void ExpectNear(const bz::Vec3& a, const bz::Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

std::shared_ptr<bz::Template> Piece(const std::string& name) {
    auto t = std::make_shared<bz::Template>();
    t->name = name;
    t->root()->SetName(name);
    // A scale other than 1 shows whether a laid copy keeps the size of its template.
    t->root()->transform()->SetLocalScale({0.5f, 0.5f, 0.5f});
    return t;
}

// One straight segment along +x from 0 to 3 with even handles: the point at t is x = 3t.
std::vector<bz::Vec3> StraightPath() { return {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}; }

// A closed loop of four segments: a circle of radius 1 about the origin in the y-z plane,
// run forward along the bottom (-y, towards +z), up the front, back along the top.
std::vector<bz::Vec3> LoopAroundOrigin() {
    // The handle length for a quarter circle drawn as one cubic curve, about 4/3 * (sqrt(2) - 1);
    // the curve strays from radius 1 by less than 0.03 percent.
    const float k = 0.5523f;
    // Neighbouring segments share their end points, so there are 4 * 3 + 1 = 13 points, the last
    // repeating the first to close the loop.
    return {{0, -1, 0}, {0, -1, k}, {0, -k, 1}, {0, 0, 1}, {0, k, 1},   {0, 1, k},  {0, 1, 0},
            {0, 1, -k}, {0, k, -1}, {0, 0, -1}, {0, -k, -1}, {0, -1, -k}, {0, -1, 0}};
}

class TrackTest : public GameTest {
protected:
    bz::BezierSpline* Path(bz::GameObject* on, std::vector<bz::Vec3> points, bool loop) {
        auto* path = on->AddComponent<bz::BezierSpline>();
        path->points = std::move(points);
        path->loop = loop;
        return path;
    }
};

TEST_F(TrackTest, CreatorLaysEachPassOfThePiecesEvenlyWithBothEndsOfAnOpenPath) {
    struct Case {
        const char* what;
        int templates;
        int frequency;
        bool loop;
        int laid;
        float step;  // of the path between pieces
    };
    // An open path with n pieces has n - 1 gaps, so eight pieces lie 1/7 apart and the last
    // reaches the end. A loop has n gaps, as its end is its start, so they lie 1/8 apart. A single
    // piece on an open path has no gap to divide by and lies at 0.
    const Case cases[] = {
        {"4 pieces twice, open", 4, 2, false, 8, 1.0f / 7.0f},
        {"4 pieces twice, looped", 4, 2, true, 8, 1.0f / 8.0f},
        {"one piece once, open", 1, 1, false, 1, 1.0f},
        {"two pieces, open", 2, 1, false, 2, 1.0f},
        {"three times one piece, looped", 1, 3, true, 3, 1.0f / 3.0f},
        {"frequency 0", 4, 0, false, 0, 0.0f},
        {"negative frequency", 2, -1, true, 0, 0.0f},
        {"no items", 0, 3, false, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A world for each case keeps the pieces of earlier cases out of the counts.
        bz::World w;
        w.MakeCurrent();
        bz::GameObject* holder = w.CreateObject("Creator");
        auto* path = Path(holder, c.loop ? LoopAroundOrigin() : StraightPath(), c.loop);
        auto* creator = holder->AddComponent<TrackCreator>();
        creator->bezierSpline = path;
        creator->frequency = c.frequency;
        creator->lookForward = false;
        for (int i = 0; i < c.templates; ++i) creator->items.push_back(Piece("P" + std::to_string(i)));
        w.Step(kDt);
        ASSERT_EQ(static_cast<int>(creator->laid().size()), c.laid);
        EXPECT_EQ(holder->transform()->childCount(), c.laid);
        for (int b = 0; b < c.laid; ++b) {
            bz::Transform* piece = creator->laid()[static_cast<size_t>(b)].get();
            ASSERT_NE(piece, nullptr);
            EXPECT_EQ(piece->parent(), holder->transform());
            // The templates repeat in order: with four of them, piece 5 is P1 again.
            EXPECT_EQ(piece->gameObject()->name(), "P" + std::to_string(b % c.templates)) << b;
            ExpectNear(piece->position(), path->GetPoint(static_cast<float>(b) * c.step));
            if (!c.loop) {
                // On the straight path the place can be worked out without the spline: piece 1 of
                // 8 lies at x = 3/7 and piece 7 at 3.
                EXPECT_NEAR(piece->position().x, 3.0f * static_cast<float>(b) * c.step, 1e-4f) << b;
            }
            // The copy keeps its size in the world.
            ExpectNear(piece->lossyScale(), {0.5f, 0.5f, 0.5f});
        }
        if (!c.loop && c.laid > 1) {
            EXPECT_NEAR(creator->laid().back()->position().x, 3.0f, 1e-4f);
        }
        w.Step(kDt);
        EXPECT_EQ(holder->transform()->childCount(), c.laid) << "pieces are laid on the first frame only";
    }
    // The last case's world is gone by now, so the fixture's world has to become the current one
    // again.
    world.MakeCurrent();
}

TEST_F(TrackTest, CreatorTurnsPiecesLikeItselfOrAlongThePathFacingOutwards) {
    bz::GameObject* holder = Obj("Creator");
    // Moved and turned off the origin, so that a mix-up of local and world space would show.
    holder->transform()->SetPosition({5, 2, 0});
    holder->transform()->SetRotation(bz::Quat::Euler(0, 90, 0));
    auto* path = Path(holder, LoopAroundOrigin(), true);
    auto* straight = Obj("Straight");
    auto* creator = holder->AddComponent<TrackCreator>();
    creator->bezierSpline = path;
    // lookForward is left at its default, and the check of the forward axis below relies on that
    // being on.
    creator->frequency = 8;
    creator->items = {Piece("Shoe")};
    auto* flat = straight->AddComponent<TrackCreator>();
    flat->bezierSpline = Path(straight, StraightPath(), false);
    flat->lookForward = false;
    flat->items = {Piece("Cone"), Piece("Post")};
    straight->transform()->SetRotation(bz::Quat::Euler(0, 30, 0));
    Step();
    ASSERT_EQ(creator->laid().size(), 8u);
    for (size_t b = 0; b < 8; ++b) {
        SCOPED_TRACE(b);
        bz::Transform* piece = creator->laid()[b].get();
        const float t = static_cast<float>(b) / 8.0f;
        ExpectNear(piece->forward(), path->GetDirection(t), 1e-3f);
        // The loop runs round the holder, so the line from the holder to a piece points outwards.
        const bz::Vec3 outwards = (piece->position() - holder->transform()->position()).Normalized();
        ExpectNear(piece->up(), outwards, 1e-2f);
    }
    for (const auto& piece : flat->laid())
        EXPECT_LT(bz::Angle(piece->rotation(), straight->transform()->rotation()), 0.05f);
}

TEST_F(TrackTest, CreatorWithoutAPathOrWithMissingTemplatesLaysWhatItCan) {
    auto* noPath = Obj("NoPath")->AddComponent<TrackCreator>();
    noPath->items = {Piece("A")};
    bz::GameObject* holder = Obj("Gaps");
    auto* gaps = holder->AddComponent<TrackCreator>();
    gaps->bezierSpline = Path(holder, StraightPath(), false);
    // The null entry leaves no hole in the laid list: B, third in items, is laid second.
    gaps->items = {Piece("A"), nullptr, Piece("B")};
    Step();
    EXPECT_TRUE(noPath->laid().empty());
    ASSERT_EQ(gaps->laid().size(), 2u);
    EXPECT_EQ(gaps->laid()[1]->gameObject()->name(), "B");
}

class DriverTest : public TrackTest {
protected:
    // A further call in the same test leaves the earlier track in the world and points driver at
    // the new one, so the checks see the newest.
    TrackDriver* MakeDriver(int pieces, bool loop) {
        bz::GameObject* holder = Obj("Track");
        driver = holder->AddComponent<TrackDriver>();
        driver->bezierSpline = Path(holder, loop ? LoopAroundOrigin() : StraightPath(), loop);
        for (int i = 0; i < pieces; ++i) driver->items.push_back(Obj("Shoe" + std::to_string(i), holder)->transform());
        return driver;
    }
    TrackDriver* driver = nullptr;
};

TEST_F(DriverTest, ProgressWrapsInBothDirectionsAndPastWholeLapsButKeepsOne) {
    struct Case {
        const char* what;
        float speed;
        std::vector<float> progress;  // after each frame of a quarter second, from 1
    };
    // The engine caps a frame at a third of a second, so a quarter lap a frame is a speed
    // of 1 over a quarter second rather than 0.25 over a whole one.
    const Case cases[] = {
        {"a quarter forward", 1.0f, {0.25f, 0.5f, 0.75f, 1.0f, 0.25f}},
        {"a quarter back", -1.0f, {0.75f, 0.5f, 0.25f, 0.0f, 0.75f}},
        {"two and a half laps a frame", 10.0f, {0.5f, 0.0f, 0.5f}},
        {"three and three quarter laps back", -15.0f, {0.25f, 0.5f, 0.75f}},
        {"standing still", 0.0f, {1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeDriver(3, true);
        driver->speed = c.speed;
        for (size_t f = 0; f < c.progress.size(); ++f) {
            // Each frame adds speed * 0.25 and wraps what falls outside 0 to 1. From 1, a quarter
            // forward gives 1.25 and so 0.25, while landing on exactly 1 stays 1. At speed 10, 0.5
            // + 2.5 = 3 becomes 0; at -15, 1 - 3.75 = -2.75 becomes 0.25.
            Step(1, 0.25f);
            EXPECT_NEAR(driver->progress, c.progress[f], 1e-5f) << "frame " << f;
        }
    }
}

TEST_F(DriverTest, PiecesSpreadFromTheProgressByTheStepOfTheirPath) {
    // Four pieces lie 1/4 apart on the loop and 1/3 apart on the open path. Past 1 a piece starts
    // over: on the loop 0.5 + 3/4 = 1.25 becomes 0.25, and on the open path 0.5 + 3/3 = 1.5
    // becomes 0.5, so its first and last pieces share one place.
    struct Case {
        bool loop;
        std::vector<float> at;  // path parameter of each piece after the frame
    };
    // From progress 0.4, a frame of 0.1 brings piece 0 to 0.5.
    const Case cases[] = {
        {true, {0.5f, 0.75f, 1.0f, 0.25f}},
        {false, {0.5f, 0.5f + 1.0f / 3.0f, 0.5f + 2.0f / 3.0f - 1.0f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loop ? "looped" : "open");
        MakeDriver(4, c.loop);
        driver->progress = 0.4f;
        driver->speed = 1.0f;
        Step(1, 0.1f);
        const bz::BezierSpline* path = driver->bezierSpline.get();
        for (size_t i = 0; i < c.at.size(); ++i) {
            bz::Transform* piece = driver->items[i].get();
            ExpectNear(piece->position(), path->GetPoint(c.at[i]));
            ExpectNear(piece->forward(), path->GetDirection(c.at[i]), 1e-3f);
        }
    }
}

TEST_F(DriverTest, StandingTrackLeavesItsPiecesAndLostPiecesAreSkipped) {
    MakeDriver(3, true);
    bz::Transform* first = driver->items[0].get();
    // Put off the path by hand: the driver's speed is still at its default of 0, and a standing
    // frame must not pull the piece back.
    first->SetPosition({7, 7, 7});
    Step();
    ExpectNear(first->position(), {7, 7, 7});
    // The lost piece keeps its slot, so the step stays 1/3 and piece 2 still lies two steps on, at
    // 0.25 + 2/3 = 0.9167.
    bz::Destroy(driver->items[1]->gameObject());
    driver->speed = 1.0f;
    driver->lookForward = false;
    // The path sits on the same object and turns with it, so the expected points are read from the
    // path after the turn.
    driver->transform()->SetRotation(bz::Quat::Euler(0, 0, 30));
    Step(1, 0.25f);
    ExpectNear(first->position(), driver->bezierSpline->GetPoint(0.25f));
    EXPECT_LT(bz::Angle(first->rotation(), driver->transform()->rotation()), 0.05f);
    ExpectNear(driver->items[2]->position(), driver->bezierSpline->GetPoint(0.25f + 2.0f / 3.0f));
}

}  // namespace
}  // namespace game::test
