/*
 * Checks that poses, component lookups, handles and reflected fields give right answers straight
 * after a change. Each test builds its own World on the stack, so objects don't pass from one test
 * to the next; the type registry is shared, and two tests register Spy in it, so registering a
 * type twice has to work. Several tests look both before and after World::Step, because a
 * destroyed object must vanish from lookups at once, while the step that follows must not disturb
 * the answers.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "spy.h"

#include "engine/core/reflect.h"

namespace bz::test {
namespace {

// Compares each axis on its own, since rotations leave small rounding errors. The Euler angle
// checks pass a looser 1e-3, as degrees are larger numbers.
void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(TransformTest, WorldValuesFollowTheParentChain) {
    World world;
    GameObject* parent = world.CreateObject("p");
    GameObject* child = world.CreateObject("c", parent->transform());
    parent->transform()->SetPosition({1, 0, 0});
    parent->transform()->SetEulerAngles({0, 90, 0});
    parent->transform()->SetLocalScale({2, 2, 2});
    child->transform()->SetLocalPosition({0, 0, 1});
    // Yaw 90 turns +z towards +x; scale 2 doubles the offset.
    ExpectNear(child->transform()->position(), {3, 0, 0});
    ExpectNear(child->transform()->forward(), {1, 0, 0});
    // Setting a world position has to undo the parent: (1,0,4) less (1,0,0) is (0,0,4), turning
    // back by 90 gives (-4,0,0), and halving for the scale gives (-2,0,0).
    child->transform()->SetPosition({1, 0, 4});
    ExpectNear(child->transform()->localPosition(), {-2, 0, 0});
}

TEST(TransformTest, ReparentingKeepsTheWorldPoseOrTheLocalOne) {
    World world;
    GameObject* a = world.CreateObject("a");
    GameObject* b = world.CreateObject("b");
    a->transform()->SetPosition({5, 0, 0});
    a->transform()->SetEulerAngles({0, 180, 0});
    b->transform()->SetPosition({1, 2, 3});
    b->transform()->SetParent(a->transform(), true);
    ExpectNear(b->transform()->position(), {1, 2, 3});
    // The offset from a is (-4,2,3); undoing a's half turn flips x and z, which gives (4,2,-3).
    ExpectNear(b->transform()->localPosition(), {4, 2, -3});
    b->transform()->SetParent(nullptr, true);
    ExpectNear(b->transform()->position(), {1, 2, 3});
    // With false the local numbers stay and the world pose moves: local (1,2,3) turned by 180 is
    // (-1,2,-3), plus a's (5,0,0) is (4,2,-3).
    b->transform()->SetParent(a->transform(), false);
    ExpectNear(b->transform()->position(), {4, 2, -3});
    a->transform()->SetParent(b->transform());  // would be a cycle: refused
    EXPECT_EQ(a->transform()->parent(), nullptr);
}

TEST(TransformTest, LookAtTurnsForwardTowardsThePoint) {
    World world;
    Transform* t = world.CreateObject("t")->transform();
    t->SetPosition({0, 0, 0});
    t->LookAt({10, 0, 0});
    ExpectNear(t->forward(), {1, 0, 0});
    ExpectNear(t->eulerAngles(), {0, 90, 0}, 1e-3f);
    // Equal parts down and forward make 45 degrees, and looking down counts as positive pitch.
    t->LookAt({0, -5, 5});
    ExpectNear(t->eulerAngles(), {45, 0, 0}, 1e-3f);
}

TEST(ObjectTest, LookupOnSelfAncestorsAndDescendants) {
    World world;
    Spy* root = AddSpy(world, "root");
    GameObject* mid = world.CreateObject("mid", root->transform());
    Spy* leaf = AddSpy(world, "leaf", mid->transform());
    // The search starts at the object itself and then climbs: mid has no Spy and gets root's,
    // while leaf finds its own first.
    EXPECT_EQ(mid->GetComponentInParent<Spy>(), root);
    EXPECT_EQ(leaf->GetComponentInParent<Spy>(), leaf);
    EXPECT_EQ(mid->GetComponentInChildren<Spy>(), leaf);
    leaf->gameObject()->SetActive(false);
    EXPECT_EQ(mid->GetComponentInChildren<Spy>(), nullptr);
    EXPECT_EQ(mid->GetComponentInChildren<Spy>(true), leaf);
    EXPECT_EQ(root->transform()->Find("mid/leaf"), leaf->transform());
}

// Lookups are remembered per type; adding or destroying a component must show at once,
// "none" answers included.
TEST(ObjectTest, RememberedLookupsFollowAddedAndDestroyedComponents) {
    // Never registered by name, so typed adding and lookup must work without the registry.
    struct Other : Component {};
    World world;
    GameObject* go = world.CreateObject("a");
    EXPECT_EQ(go->GetComponent<Spy>(), nullptr);
    EXPECT_EQ(go->GetComponent<Other>(), nullptr);
    Spy* first = go->AddComponent<Spy>();
    EXPECT_EQ(go->GetComponent<Spy>(), first);
    Spy* second = go->AddComponent<Spy>();
    EXPECT_EQ(go->GetComponent<Spy>(), first);
    // No step runs before the next check: the lookup must drop the remembered first and move on to
    // second straight away.
    world.Destroy(first);
    EXPECT_EQ(go->GetComponent<Spy>(), second);
    world.DestroyImmediate(second);
    EXPECT_EQ(go->GetComponent<Spy>(), nullptr);
    // More types asked than the object remembers: every answer stays right.
    Other* other = go->AddComponent<Other>();
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(go->GetComponent<Other>(), other);
        EXPECT_EQ(go->GetComponent<Spy>(), nullptr);
        EXPECT_EQ(go->GetComponent<Transform>(), go->transform());
        // Asking for the base type matches any component, and the transform comes first.
        EXPECT_EQ(go->GetComponent<Component>(), go->transform());
        EXPECT_EQ(static_cast<const GameObject*>(go)->GetComponent<const Other>(), other);
    }
    world.Step(0.02f);
    EXPECT_EQ(go->GetComponent<Spy>(), nullptr);
    EXPECT_EQ(go->GetComponent<Other>(), other);
}

TEST(ObjectTest, SceneSearchSeesActiveObjectsOnly) {
    World world;
    Spy* a = AddSpy(world, "a");
    Spy* b = AddSpy(world, "b");
    a->gameObject()->SetActive(false);
    EXPECT_EQ(world.FindObjectOfType<Spy>(), b);
    EXPECT_EQ(world.Find("a"), nullptr);
    EXPECT_EQ(world.Find("b"), b->gameObject());
    // Destroying the object also hides its components from searches before any step has run.
    world.Destroy(b->gameObject());
    EXPECT_EQ(world.FindObjectOfType<Spy>(), nullptr);
}

TEST(ObjectTest, RefsReadAsNoneAfterDestructionEvenWhenMemoryIsReused) {
    World world;
    Ref<GameObject> stale;
    {
        GameObject* go = world.CreateObject("x");
        stale = go;
        world.Destroy(go);
        // Lets the destruction finish before y is made, so that y may take over what x used.
        world.Step(0.02f);
    }
    GameObject* fresh = world.CreateObject("y");
    EXPECT_FALSE(stale);
    EXPECT_TRUE(Ref<GameObject>(fresh));
    EXPECT_NE(stale.id(), Ref<GameObject>(fresh).id());
}

TEST(ObjectTest, DestroyedChildrenDisappearFromTheHierarchyAtOnce) {
    World world;
    GameObject* holder = world.CreateObject("holder");
    for (int i = 0; i < 3; ++i) world.CreateObject("t", holder->transform());
    EXPECT_EQ(holder->transform()->childCount(), 3);
    // Counts down because every Destroy shortens the list at once. Counting up, removing child 0
    // of 3 would shift the others, and index 1 would then skip one.
    for (int i = holder->transform()->childCount() - 1; i >= 0; --i)
        world.Destroy(holder->transform()->GetChild(i)->gameObject());
    EXPECT_EQ(holder->transform()->childCount(), 0);
    world.CreateObject("new", holder->transform());
    EXPECT_EQ(holder->transform()->childCount(), 1);
    world.Step(0.02f);
    EXPECT_EQ(holder->transform()->childCount(), 1);
    // The stored list must have shrunk too: after the step the three destroyed entries are gone
    // and only "new" remains.
    EXPECT_EQ(holder->transform()->rawChildren().size(), 1u);
}

TEST(ReflectionTest, FieldsMethodsAndRangesAreRegistered) {
    RegisterType<Spy>("Spy");
    const TypeInfo* t = TypeRegistry::Get().Find("Spy");
    ASSERT_NE(t, nullptr);
    const FieldInfo* f = t->FindField("counter");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->kind, FieldKind::Int);
    EXPECT_EQ(*f->options.max, 100);
    EXPECT_NE(t->FindMethod("Ping"), nullptr);
    EXPECT_EQ(t->FindMethod("Nope"), nullptr);
    World world;
    // Adding by TypeInfo yields no static Spy type; the cast holds because t was looked up as Spy.
    Spy* s = static_cast<Spy*>(world.CreateObject("s")->AddComponent(*t));
    EXPECT_EQ(f->write(*s), 0);
}

}  // namespace
}  // namespace bz::test

namespace bz::test {
namespace {

// Finds no object and no asset, which is enough here because the fields read are plain numbers.
class NoContext final : public LoadContext {
public:
    GameObject* FindObject(std::string_view) override { return nullptr; }
    std::shared_ptr<Asset> FindAsset(std::string_view, std::string_view, std::string&) override { return nullptr; }
};

TEST(ReflectionTest, NumbersOutsideTheFieldTypeAreRefusedNotWrapped) {
    RegisterType<Spy>("Spy");
    World world;
    Spy* s = world.CreateObject("s")->AddComponent<Spy>();
    const FieldInfo* counter = s->type()->FindField("counter");
    NoContext ctx;
    struct Case {
        const char* json;
        std::string problem;
    };
    // Cut to 32 bits, the first value would become -1 and the second 0, and that 0 would slip
    // through the 0 to 100 range, so the width has to be checked before the range. The accepted
    // value comes last, so the check after the loop can see it stored.
    const Case cases[] = {
        {"18446744073709551615", "expected a 32-bit whole number"},
        {"4294967296", "expected a 32-bit whole number"},
        {"-1", "-1 is outside 0 to 100"},
        {"1.5", "expected a whole number"},
        {"100", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // An empty string means the value was accepted.
        EXPECT_EQ(counter->read(*s, nlohmann::json::parse(c.json), ctx), c.problem);
    }
    EXPECT_EQ(s->counter, 100);
    Vec3 v;
    // 1e39 fits a double but is beyond the largest float, about 3.4e38, so narrowing it unchecked
    // would not keep a finite value.
    EXPECT_NE(FieldCodec<Vec3>::Read(v, nlohmann::json::parse("[1e39, 0, 0]"), ctx, {}), "");
    float f = 0;
    EXPECT_NE(FieldCodec<float>::Read(f, nlohmann::json::parse("-1e39"), ctx, {}), "");
    WorldBoundaries b;
    EXPECT_NE(FieldCodec<WorldBoundaries>::Read(b, nlohmann::json::parse(R"({"xMin": 1e40})"), ctx, {}), "");
}

// A designer field's unit is part of its reflection (for an inspector) and of the range
// problem a file gets.
TEST(ReflectionTest, UnitsAreShownWithTheRangeTheyBelongTo) {
    struct Timed : Component {
        float delay = 1.0f;
        float speed = 2.0f;
        static void Reflect(TypeBuilder<Timed>& t) {
            t.Field("delay", &Timed::delay, Range(0, 3, "s")).Field("speed", &Timed::speed, Unit("units/s"));
        }
    };
    RegisterType<Timed>("Timed");
    World world;
    Timed* c = world.CreateObject("t")->AddComponent<Timed>();
    NoContext ctx;
    const FieldInfo* delay = c->type()->FindField("delay");
    const FieldInfo* speed = c->type()->FindField("speed");
    ASSERT_TRUE(delay && speed);
    EXPECT_EQ(delay->options.unit, "s");
    EXPECT_EQ(speed->options.unit, "units/s");
    // A unit alone sets no limits, which is why -4 is accepted below while delay refuses 5.
    EXPECT_FALSE(speed->options.min.has_value());
    EXPECT_EQ(delay->read(*c, nlohmann::json::parse("5"), ctx), "5 s is outside 0 to 3 s");
    EXPECT_EQ(speed->read(*c, nlohmann::json::parse("-4"), ctx), "");
    EXPECT_EQ(c->speed, -4.0f);
}

}  // namespace
}  // namespace bz::test
