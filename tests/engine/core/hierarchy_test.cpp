// What a parent hands down to its children beyond position and rotation (scale, the active
// state), what a copy keeps of its original, and what an inactive or disabled component
// still receives: the guarantees the game's saws, pools and panels are built on.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "spy.h"

#include "engine/core/template.h"

namespace bz::test {
namespace {

using Lines = std::vector<std::string>;

void ExpectNear(const Vec3& actual, const Vec3& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

// A grandparent and a parent with their own scale, and a child under them: every way of
// reading the child's place in the world goes through both scales.
TEST(HierarchyTest, EveryAncestorsScaleReachesTheChildInEveryConversion) {
    struct Case {
        const char* what;
        Vec3 topScale, parentScale, childScale;
        Vec3 parentYaw;  // degrees
        Vec3 local;      // the child's local position
        Vec3 worldPosition, worldScale;
    };
    const Case cases[] = {
        {"no scale", {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {}, {1, 2, 3}, {1, 2, 3}, {1, 1, 1}},
        {"the grandparent's scale", {2, 3, 4}, {1, 1, 1}, {1, 1, 1}, {}, {1, 1, 1}, {2, 3, 4}, {2, 3, 4}},
        {"both ancestors' scales multiply", {2, 2, 2}, {3, 1, 0.5f}, {1, 1, 1}, {}, {1, 1, 1}, {6, 2, 1}, {6, 2, 1}},
        {"the child's own scale does not move it", {2, 2, 2}, {1, 1, 1}, {0.25f, 4, 1}, {}, {1, 0, 0}, {2, 0, 0},
         {0.5f, 8, 2}},
        // Yaw 90 turns +z towards +x; the parent's x scale applies before its turn.
        {"scaled, then turned", {1, 1, 1}, {1, 1, 3}, {1, 1, 1}, {0, 90, 0}, {0, 0, 1}, {3, 0, 0}, {1, 1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world;
        Transform* top = world.CreateObject("top")->transform();
        Transform* parent = world.CreateObject("parent", top)->transform();
        Transform* child = world.CreateObject("child", parent)->transform();
        top->SetLocalScale(c.topScale);
        parent->SetLocalScale(c.parentScale);
        parent->SetLocalEulerAngles(c.parentYaw);
        child->SetLocalScale(c.childScale);
        child->SetLocalPosition(c.local);

        ExpectNear(child->position(), c.worldPosition, "position");
        ExpectNear(child->lossyScale(), c.worldScale, "lossyScale");
        ExpectNear(parent->TransformPoint(c.local), c.worldPosition, "TransformPoint");
        ExpectNear(parent->TransformVector(c.local), c.worldPosition, "TransformVector (the parents sit at 0)");
        ExpectNear(parent->InverseTransformPoint(c.worldPosition), c.local, "InverseTransformPoint");
        ExpectNear(child->localToWorldMatrix().MultiplyPoint({0, 0, 0}), c.worldPosition, "localToWorldMatrix");

        // Reparented to the top while keeping its place, the child keeps its world scale too.
        child->SetParent(top, true);
        ExpectNear(child->lossyScale(), c.worldScale, "lossyScale after SetParent(keepWorld)");
        ExpectNear(child->position(), c.worldPosition, "position after SetParent(keepWorld)");
    }
}

// A child read once and then left alone still follows every later change of an ancestor.
TEST(HierarchyTest, AChildReadBeforeItsAncestorChangesFollowsTheChange) {
    World world;
    Transform* top = world.CreateObject("top")->transform();
    Transform* parent = world.CreateObject("parent", top)->transform();
    Transform* child = world.CreateObject("child", parent)->transform();
    child->SetLocalPosition({1, 0, 0});
    ExpectNear(child->position(), {1, 0, 0}, "before");
    top->SetLocalPosition({0, 5, 0});
    ExpectNear(child->position(), {1, 5, 0}, "the grandparent moved");
    top->SetLocalScale({2, 2, 2});
    ExpectNear(child->position(), {2, 5, 0}, "the grandparent grew");
    ExpectNear(child->lossyScale(), {2, 2, 2}, "the grandparent grew");
    parent->SetLocalEulerAngles({0, 0, 90});
    ExpectNear(child->position(), {0, 7, 0}, "the parent turned");
}

// The active state comes down from the parent however a child gets there: made under it,
// moved under it, or moved out from under it.
TEST(HierarchyTest, AChildIsActiveOnlyWhileEveryAncestorIs) {
    enum class How { MadeUnder, MovedUnder, MovedOut };
    struct Case {
        const char* what;
        How how;
        bool parentActive;
        bool active;  // the child's activeInHierarchy afterwards
        Lines hooks;  // what the child's spy received
    };
    const Case cases[] = {
        {"made under an inactive parent", How::MadeUnder, false, false, {}},
        {"made under an active parent", How::MadeUnder, true, true, {"c.Awake", "c.OnEnable"}},
        {"moved under an inactive parent", How::MovedUnder, false, false, {"c.Awake", "c.OnEnable", "c.OnDisable"}},
        {"moved under an active parent", How::MovedUnder, true, true, {"c.Awake", "c.OnEnable"}},
        {"moved out from under an inactive parent", How::MovedOut, false, true, {"c.Awake", "c.OnEnable"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Journal().clear();
        World world;
        GameObject* parent = world.CreateObject("p");
        parent->SetActive(c.parentActive);
        Spy* child = nullptr;
        if (c.how == How::MadeUnder) {
            child = AddSpy(world, "c", parent->transform());
        } else if (c.how == How::MovedUnder) {
            child = AddSpy(world, "c");
            child->transform()->SetParent(parent->transform());
        } else {
            child = AddSpy(world, "c", parent->transform());
            child->transform()->SetParent(nullptr);
        }
        EXPECT_EQ(child->gameObject()->activeInHierarchy(), c.active);
        EXPECT_TRUE(child->gameObject()->activeSelf());
        world.Step(0.02f);
        Lines expected = c.hooks;
        if (c.active) expected.insert(expected.end(), {"c.Start", "c.Update", "c.LateUpdate"});
        std::erase(Journal(), std::string("c.FixedUpdate"));
        EXPECT_EQ(Journal(), expected);
    }
}

// A copy is its original as it stands: tag, layer, the active flags of each object, local
// scale, and the enabled flag of each component.
TEST(HierarchyTest, ACopyKeepsEveryObjectsTagScaleActiveFlagAndDisabledComponents) {
    RegisterType<Spy>("Spy");
    World world;
    Template prefab;
    GameObject* root = prefab.root();
    root->SetTag("Enemy");
    root->SetLayer(7);
    root->transform()->SetLocalScale({2, 3, 4});
    GameObject* hidden = prefab.CreateObject("Hidden", root->transform());
    hidden->SetActive(false);
    GameObject* visible = prefab.CreateObject("Visible", root->transform());
    visible->transform()->SetLocalScale({0.5f, 0.5f, 0.5f});
    Spy* off = visible->AddComponent<Spy>();
    off->label = "off";
    off->SetEnabled(false);

    Journal().clear();
    GameObject* copy = world.Instantiate(prefab, Vec3{}, Quat::Identity());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->tag(), "Enemy");
    EXPECT_EQ(copy->layer(), 7);
    ExpectNear(copy->transform()->localScale(), {2, 3, 4}, "the root's scale");
    GameObject* hiddenCopy = copy->transform()->Find("Hidden")->gameObject();
    GameObject* visibleCopy = copy->transform()->Find("Visible")->gameObject();
    EXPECT_FALSE(hiddenCopy->activeSelf());
    EXPECT_FALSE(hiddenCopy->activeInHierarchy());
    EXPECT_TRUE(visibleCopy->activeInHierarchy());
    ExpectNear(visibleCopy->transform()->localScale(), {0.5f, 0.5f, 0.5f}, "a child's scale");
    ExpectNear(visibleCopy->transform()->lossyScale(), {1, 1.5f, 2}, "a child's world scale");
    Spy* offCopy = visibleCopy->GetComponent<Spy>();
    ASSERT_NE(offCopy, nullptr);
    EXPECT_FALSE(offCopy->enabled());
    world.Step(0.02f);
    EXPECT_EQ(Journal(), (Lines{"off.Awake"})) << "a disabled copy wakes but is never enabled or updated";
    hiddenCopy->SetActive(true);
    EXPECT_TRUE(hiddenCopy->activeInHierarchy());
}

// What a component receives while its object is inactive or it is disabled: no per-frame
// hook, no quit, no OnEnable when its object comes back, and no OnDestroy if it never woke;
// finding by name, path or type passes it over.
TEST(HierarchyTest, InactiveObjectsAndDisabledComponentsReceiveNothing) {
    struct Case {
        const char* what;
        void (*act)(World&, Spy&);
        Lines hooks;
    };
    const Case cases[] = {
        {"a frame while inactive", [](World& w, Spy& s) { s.gameObject()->SetActive(false); w.Step(0.02f); },
         {"s.OnDisable"}},
        {"quit while inactive", [](World& w, Spy& s) { s.gameObject()->SetActive(false); w.Quit(); }, {"s.OnDisable"}},
        {"quit while disabled", [](World& w, Spy& s) { s.SetEnabled(false); w.Quit(); }, {"s.OnDisable"}},
        {"its object comes back while it is disabled",
         [](World& w, Spy& s) {
             s.SetEnabled(false);
             s.gameObject()->SetActive(false);
             s.gameObject()->SetActive(true);
             w.Step(0.02f);
         },
         {"s.OnDisable"}},
        {"destroyed while it never woke",
         [](World& w, Spy& s) {
             GameObject* asleep = w.CreateObject("asleep");
             asleep->SetActive(false);
             Spy* never = asleep->AddComponent<Spy>();
             never->label = "never";
             w.Destroy(asleep);
             w.Destroy(s.gameObject());
         },
         {"s.OnDisable", "s.OnDestroy"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world;
        Spy* s = AddSpy(world, "s");
        world.Step(0.02f);
        Journal().clear();
        c.act(world, *s);
        EXPECT_EQ(Journal(), c.hooks);
    }
}

// By type both ways: the template and the one by type description (a button's binding
// that names a kind and no object calls the first active one).
TEST(HierarchyTest, FindingPassesOverInactiveObjects) {
    World world;
    Spy* top = AddSpy(world, "Panel");
    Spy* child = AddSpy(world, "Play", top->transform());
    const TypeInfo* spyType = TypeRegistry::Get().Find<Spy>();
    ASSERT_NE(spyType, nullptr);
    EXPECT_EQ(world.Find("Panel/Play"), child->gameObject());
    EXPECT_EQ(world.FindObjectOfType<Spy>(), top);
    EXPECT_EQ(world.FindObjectOfType(*spyType), top);
    child->gameObject()->SetActive(false);
    EXPECT_EQ(world.Find("Panel/Play"), nullptr) << "an inactive child by path";
    top->gameObject()->SetActive(false);
    child->gameObject()->SetActive(true);
    EXPECT_EQ(world.Find("Panel"), nullptr) << "an inactive object by name";
    EXPECT_EQ(world.Find("Panel/Play"), nullptr) << "a child of an inactive object by path";
    EXPECT_EQ(world.FindObjectOfType<Spy>(), nullptr) << "by type, every one inactive";
    EXPECT_EQ(world.FindObjectOfType(*spyType), nullptr) << "by type description, every one inactive";
    Spy* other = AddSpy(world, "Other");
    EXPECT_EQ(world.FindObjectOfType<Spy>(), other) << "by type, the active one";
    EXPECT_EQ(world.FindObjectOfType(*spyType), other) << "by type description, the active one";
}

// Game time stops with a time scale of 0 (the pause), the unscaled time the pause panels
// animate by keeps going.
TEST(HierarchyTest, UnscaledTimeRunsAtEveryTimeScale) {
    struct Case {
        float timeScale;
        double time, unscaledTime;  // after 10 frames of 0.1 s
    };
    const Case cases[] = {{1.0f, 1.0, 1.0}, {0.5f, 0.5, 1.0}, {0.0f, 0.0, 1.0}, {2.0f, 2.0, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeScale);
        World world;
        Time::timeScale = c.timeScale;
        for (int i = 0; i < 10; ++i) world.Step(0.1f);
        EXPECT_NEAR(Time::time, c.time, 1e-5);
        EXPECT_NEAR(Time::unscaledTime, c.unscaledTime, 1e-5);
        EXPECT_NEAR(Time::unscaledDeltaTime, 0.1, 1e-6);
    }
    Time::timeScale = 1.0f;
}

}  // namespace
}  // namespace bz::test
