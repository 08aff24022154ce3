// Transforms never hold a value that is not finite: every setter refuses NaN and infinity,
// keeps the old value and reports the object, the field and the caller's source line.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/template.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"

namespace bz::test {
namespace {

// Lives outside the fixture because the reporter lambda captures nothing and must still reach it.
std::vector<std::string>& Reports() {
    static std::vector<std::string> reports;
    return reports;
}

class TransformGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        Reports().clear();
        Transform::SetRefusalReporter([](const std::string& m) { Reports().push_back(m); });
    }
    // The reporter is static state of Transform, so it would otherwise stay installed for tests
    // that run after this fixture.
    void TearDown() override { Transform::SetRefusalReporter(nullptr); }
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST_F(TransformGuardTest, EverySetterRefusesNonFiniteValuesAndKeepsTheOldOne) {
    // One bad write: what names it in failure traces, field is the word expected after "refused"
    // in the report, write makes the call.
    struct Case {
        const char* what;
        const char* field;
        std::function<void(Transform&)> write;
    };
    const std::vector<Case> cases = {
        {"SetPosition NaN", "position", [](Transform& t) { t.SetPosition({kNaN, 0, 0}); }},
        {"SetPosition inf", "position", [](Transform& t) { t.SetPosition({0, kInf, 0}); }},
        {"SetLocalPosition -inf", "position", [](Transform& t) { t.SetLocalPosition({0, 0, -kInf}); }},
        {"Translate inf", "position", [](Transform& t) { t.Translate({kInf, 0, 0}); }},
        // Finite in world space, but beyond float range once the parent's scale is undone.
        {"SetPosition overflows into local space", "position",
         [](Transform& t) { t.SetPosition({3e38f, 0, 0}); }},
        {"SetRotation NaN", "rotation", [](Transform& t) { t.SetRotation({kNaN, 0, 0, 1}); }},
        {"SetLocalRotation inf", "rotation", [](Transform& t) { t.SetLocalRotation({0, kInf, 0, 1}); }},
        {"SetEulerAngles NaN", "rotation", [](Transform& t) { t.SetEulerAngles({0, kNaN, 0}); }},
        {"SetLocalEulerAngles inf", "rotation", [](Transform& t) { t.SetLocalEulerAngles({kInf, 0, 0}); }},
        {"Rotate NaN", "rotation", [](Transform& t) { t.Rotate({0, 0, kNaN}); }},
        {"LookAt NaN", "look-at point", [](Transform& t) { t.LookAt({kNaN, 0, 5}); }},
        {"SetPositionAndRotation NaN", "position",
         [](Transform& t) { t.SetPositionAndRotation({kNaN, 0, 0}, Quat::Identity()); }},
        {"SetLocalScale NaN", "scale", [](Transform& t) { t.SetLocalScale({1, kNaN, 1}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp clears the list once per test, but each case expects exactly one report of its
        // own.
        Reports().clear();
        World world;
        GameObject* holder = world.CreateObject("Road");
        // Undoing the parent's scale divides by 0.5, so the finite 3e38 becomes 6e38, above the
        // float limit of about 3.4e38, and the local value would be infinite.
        holder->transform()->SetLocalScale({0.5f, 0.5f, 0.5f});
        GameObject* runner = world.CreateObject("Runner", holder->transform());
        Transform& t = *runner->transform();
        // Values other than the defaults, so that a refused write which reset the transform would
        // show up as well.
        t.SetLocalPosition({1, 2, 3});
        t.SetLocalEulerAngles({0, 30, 0});
        const Vec3 position = t.position();
        const Quat rotation = t.rotation();
        const Vec3 scale = t.localScale();
        // The counter is static and runs on across cases, so only its growth is compared.
        const uint64_t refusedBefore = Transform::refusedWrites();

        c.write(t);

        // Compared exactly: a refusal must leave all three parts alone. For SetPositionAndRotation
        // with a bad position this means that the valid identity rotation is dropped too and the
        // 30 degree turn stays.
        EXPECT_EQ(t.position(), position);
        EXPECT_EQ(t.rotation(), rotation);
        EXPECT_EQ(t.localScale(), scale);
        EXPECT_TRUE(Finite(t.position()));
        EXPECT_EQ(Transform::refusedWrites(), refusedBefore + 1);
        ASSERT_EQ(Reports().size(), 1u);
        const std::string& m = Reports().front();
        // The object is named by its path from the top, parent first.
        EXPECT_NE(m.find("\"Road/Runner\""), std::string::npos) << m;
        EXPECT_NE(m.find(std::string("refused ") + c.field), std::string::npos) << m;
        // The caller's line is this file's, not the transform's own.
        EXPECT_NE(m.find("core/transform_test.cpp:"), std::string::npos) << m;
    }
}

TEST_F(TransformGuardTest, FiniteValuesStillGoThroughAndInstantiateRefusesABadPlace) {
    World world;
    GameObject* o = world.CreateObject("Crate");
    o->transform()->SetPosition({1e30f, -2, 3});
    // A zero scale on one axis is finite and so is accepted.
    o->transform()->SetLocalScale({0, 2, 2});
    EXPECT_EQ(o->transform()->position(), (Vec3{1e30f, -2, 3}));
    EXPECT_TRUE(Reports().empty());

    GameObject* copy = world.Instantiate(*o, Vec3{kNaN, 0, 0}, Quat::Identity());
    ASSERT_NE(copy, nullptr);
    // The copy is still made, at the origin rather than at the crate's own (1e30, -2, 3).
    EXPECT_EQ(copy->transform()->position(), Vec3{});
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_NE(Reports().front().find("core/transform_test.cpp:"), std::string::npos) << Reports().front();

    GameObject* placed = world.Instantiate(*o, Vec3{4, 5, 6}, Quat::Identity());
    EXPECT_EQ(placed->transform()->position(), (Vec3{4, 5, 6}));
    // Still the one report from the bad place; the good one added none.
    EXPECT_EQ(Reports().size(), 1u);
}

// The scene loader hands a file's objects over from their holder in one pass.
TEST(TransformTest, DetachChildrenMakesTopLevelObjectsThatKeepTheirLocalValues) {
    World world;
    GameObject* holder = world.CreateObject("holder");
    // Children created under an inactive holder are inactive in the hierarchy even though their
    // own flags are set, which the detach has to undo.
    holder->SetActive(false);
    std::vector<GameObject*> children;
    for (int i = 0; i < 3; ++i) {
        children.push_back(world.CreateObject("c" + std::to_string(i), holder->transform()));
        children.back()->transform()->SetLocalPosition({static_cast<float>(i), 1, 0});
    }
    children[2]->SetActive(false);
    holder->transform()->DetachChildren();
    EXPECT_EQ(holder->transform()->childCount(), 0);
    for (int i = 0; i < 3; ++i) {
        Transform* t = children[static_cast<size_t>(i)]->transform();
        EXPECT_EQ(t->parent(), nullptr);
        // The holder has the default transform, so world and local values agree and the kept local
        // value can be read through position.
        EXPECT_EQ(t->position(), (Vec3{static_cast<float>(i), 1, 0}));
    }
    // Out from under an inactive holder, each is as active as it is itself.
    EXPECT_TRUE(children[0]->activeInHierarchy());
    EXPECT_TRUE(children[1]->activeInHierarchy());
    EXPECT_FALSE(children[2]->activeInHierarchy());
    EXPECT_EQ(world.Find("c1"), children[1]);
}

}  // namespace
}  // namespace bz::test

namespace bz::test {
namespace {

// A chain root > a > b > c (each 1 along x of its parent), read, then changed in the orders
// an animator and code use: every transform below a change reads its new place and a new
// stamp, every transform above or beside it keeps its stamp.
TEST(TransformTest, ChangesReachEveryTransformBelowWhateverWasReadBefore) {
    World world;
    Transform* chain[4];
    for (int i = 0; i < 4; ++i) {
        GameObject* go = world.CreateObject("t" + std::to_string(i), i ? chain[i - 1] : nullptr);
        chain[i] = go->transform();
        chain[i]->SetLocalPosition({1.0f, 0.0f, 0.0f});
    }
    Transform* side = world.CreateObject("side", chain[1])->transform();
    struct Step {
        const char* what;
        std::function<void()> change;
        int firstChanged;  // index in the chain; the side object hangs under chain[1]
        float tipX;        // where chain[3] ends up
    };
    const Step steps[] = {
        {"the root moves", [&] { chain[0]->SetLocalPosition({2.0f, 0.0f, 0.0f}); }, 0, 5.0f},
        {"a middle one moves", [&] { chain[2]->SetLocalPosition({3.0f, 0.0f, 0.0f}); }, 2, 7.0f},
        // Root first, then a child while the chain is already dirty: both reach the tip.
        {"root then child",
         [&] {
             chain[0]->SetLocalPosition({0.0f, 0.0f, 0.0f});
             chain[1]->SetLocalPosition({2.0f, 0.0f, 0.0f});
         },
         0, 6.0f},
        // The tip read in between, then its grandparent turned a half turn about y.
        {"read, then a grandparent turns",
         [&] {
             (void)chain[3]->position();
             chain[1]->SetLocalRotation(Quat::Euler({0.0f, 180.0f, 0.0f}));
         },
         1, -2.0f},
        {"the tip alone", [&] { chain[3]->SetLocalPosition({2.0f, 0.0f, 0.0f}); }, 3, -3.0f},
    };
    for (const Step& s : steps) {
        uint64_t before[4];
        for (int i = 0; i < 4; ++i) before[i] = chain[i]->changeStamp();
        const uint64_t sideBefore = side->changeStamp();
        (void)chain[3]->position();
        s.change();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(chain[i]->changeStamp() != before[i], i >= s.firstChanged) << s.what << ": t" << i;
        EXPECT_EQ(side->changeStamp() != sideBefore, s.firstChanged <= 1) << s.what << ": side";
        EXPECT_NEAR(chain[3]->position().x, s.tipX, 1e-4f) << s.what;
    }
}

}  // namespace
}  // namespace bz::test
