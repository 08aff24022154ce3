/*
 * Checks ray and sphere queries against small scenes, the reading of the layer matrix from JSON,
 * and the type registry. The query tests place boxes and call Physics without stepping the world,
 * so results rest on the colliders' current transforms. The matrix tests write text to a temporary
 * file and load it into the current world, where an empty return string means success. The
 * registry test needs no world.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/core/type_info.h"
#include "physics_fixture.h"

namespace bz::test {
namespace {

class QueryTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        // The front faces lie half the depth before the centres: 5 - 0.5 = 4.5 here and 9.5 for
        // far.
        near = StaticBox("Near", {0.0f, 0.0f, 5.0f}, {2.0f, 2.0f, 1.0f});
        far = StaticBox("Far", {0.0f, 0.0f, 10.0f}, {2.0f, 2.0f, 1.0f});
        near->SetLayer(3);
        far->SetLayer(4);
    }
    GameObject* near = nullptr;
    GameObject* far = nullptr;
};

TEST_F(QueryTest, RaycastFindsTheClosestInTheMaskAndRange) {
    RaycastHit hit;
    // The direction has length 2, yet the distance must come back as 4.5 world units, not as a
    // multiple of the direction.
    ASSERT_TRUE(Physics::Raycast({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 2.0f}, 100.0f, hit));
    EXPECT_EQ(hit.collider->gameObject(), near);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);

    ASSERT_TRUE(Physics::Raycast({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, hit, 100.0f, 1 << 4));
    EXPECT_EQ(hit.collider->gameObject(), far);
    EXPECT_FALSE(Physics::Raycast({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 4.0f)) << "out of range";
    EXPECT_FALSE(Physics::Raycast({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}));
    EXPECT_FALSE(Physics::Raycast({0.0f, 0.0f, 0.0f}, {}, 100.0f)) << "no direction, no hit";
}

TEST_F(QueryTest, RaycastSeesNewAndMovedCollidersBeforeAnyStep) {
    GameObject* closer = StaticBox("Closer", {0.0f, 0.0f, 2.0f}, {2.0f, 2.0f, 1.0f});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({}, {0.0f, 0.0f, 1.0f}, 100.0f, hit));
    EXPECT_EQ(hit.collider->gameObject(), closer);
    // Its front face was at 1.5; at 20 it lies behind near, so an answer from the old pose would
    // still name closer.
    closer->transform()->SetPosition({0.0f, 0.0f, 20.0f});
    ASSERT_TRUE(Physics::Raycast({}, {0.0f, 0.0f, 1.0f}, 100.0f, hit));
    EXPECT_EQ(hit.collider->gameObject(), near);
}

TEST_F(QueryTest, RaycastNamesThePartOfACompoundBody) {
    GameObject* body = Object("Body", {5.0f, 0.0f, 0.0f});
    Box(body, {1.0f, 1.0f, 1.0f});
    Rigidbody* rb = Body(body, true);
    // The part has no Rigidbody of its own and belongs to its parent's, so a hit reports the
    // part's collider but the parent's body.
    GameObject* part = Object("Part", {5.0f, 3.0f, 0.0f}, body->transform());
    Box(part, {1.0f, 1.0f, 1.0f});
    part->SetLayer(7);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0.0f, 3.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 100.0f, hit));
    EXPECT_EQ(hit.collider->gameObject(), part);
    EXPECT_EQ(hit.rigidbody(), rb);
    // At y 3 the ray meets only the part, whose box spans 2.5 to 3.5, so masking out layer 7
    // leaves nothing. The next ray, at y 0, still hits the parent with the same mask: layers are
    // tested per collider, not per body.
    EXPECT_FALSE(Physics::Raycast({0.0f, 3.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 100.0f, ~(1 << 7)));
    ASSERT_TRUE(Physics::Raycast({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 100.0f, hit, ~(1 << 7)));
    EXPECT_EQ(hit.collider->gameObject(), body);
}

TEST_F(QueryTest, OverlapSphereByLayer) {
    GameObject* trigger = StaticBox("Zone", {0.0f, 0.0f, 7.0f}, {1.0f, 1.0f, 1.0f}, true);
    trigger->SetLayer(3);
    std::vector<Collider*> found;
    // The zone spans z 6.5 to 7.5 and touches the centre, while near ends at 5.5 and far starts at
    // 9.5, both 2.0 away and within 2.1.
    EXPECT_EQ(Physics::OverlapSphere({0.0f, 0.0f, 7.5f}, 2.1f, Physics::kAllLayers, found), 3);
    EXPECT_EQ(Physics::OverlapSphere({0.0f, 0.0f, 7.5f}, 2.1f, 1 << 3, found), 2);
    for (Collider* c : found) EXPECT_NE(c->gameObject(), far);
    Physics::SetQueriesHitTriggers(false);
    EXPECT_EQ(Physics::OverlapSphere({0.0f, 0.0f, 7.5f}, 2.1f, 1 << 3, found), 1);
    Physics::SetQueriesHitTriggers(true);
    EXPECT_EQ(Physics::OverlapSphere({0.0f, 0.0f, 7.5f}, 0.4f, Physics::kAllLayers, found), 1);
    EXPECT_EQ(found[0]->gameObject(), trigger);
    // The list still holds the zone from the call above, so finding it empty shows that it is
    // cleared even when nothing is hit.
    EXPECT_EQ(Physics::OverlapSphere({0.0f, 50.0f, 0.0f}, 1.0f, Physics::kAllLayers, found), 0);
    EXPECT_TRUE(found.empty());
}

class LayerMatrixFileTest : public ::testing::Test {
protected:
    void TearDown() override { std::filesystem::remove(path); }
    std::string Load(const std::string& text) {
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before it is loaded.
        std::ofstream(path) << text;
        return Physics::LoadLayerMatrix(path);
    }
    // The process id keeps test processes that run at once from sharing a file.
    std::string path =
        (std::filesystem::temp_directory_path() / ("physics_" + std::to_string(::getpid()) + ".json")).string();
    World world;  // whose matrix the files are read into
};

TEST_F(LayerMatrixFileTest, ReadsIgnoredPairs) {
    // One pair must work in both orders, and a layer paired with itself stops meeting its own
    // kind.
    EXPECT_EQ(Load(R"({"ignore": [[6, 11], [28, 28]]})"), "");
    EXPECT_FALSE(Physics::GetLayerCollision(6, 11));
    EXPECT_FALSE(Physics::GetLayerCollision(11, 6));
    EXPECT_FALSE(Physics::GetLayerCollision(28, 28));
    EXPECT_TRUE(Physics::GetLayerCollision(6, 6));
    EXPECT_EQ(Load(R"({})"), "") << "an empty file resets to every layer meeting";
    EXPECT_TRUE(Physics::GetLayerCollision(6, 11));
    EXPECT_EQ(Physics::LoadLayerMatrix("/nonexistent/physics.json"), "");
}

TEST_F(LayerMatrixFileTest, BadFilesNameTheProblemAndChangeNothing) {
    // Sets a known state that a rejected file must leave alone: had a load cleared the matrix
    // before checking the text, layers 1 and 2 would meet again.
    ASSERT_EQ(Load(R"({"ignore": [[1, 2]]})"), "");
    std::string name = std::filesystem::path(path).filename().string();
    struct Case {
        const char* text;
        std::string message;
    } cases[] = {
        {"{oops", name + ": not valid JSON"},
        {"[]", name + ": expected an object {\"ignore\": [[a, b], ...]}"},
        {R"({"ignore": 3})", name + ": ignore: expected a list of layer pairs [[a, b], ...]"},
        {R"({"ignore": [[1, 2], [3]]})", name + ": ignore[1]: expected a pair of layer numbers [a, b]"},
        {R"({"ignore": [[1, 40]]})", name + ": ignore[0]: layer 40 is not in 0..31"},
        {R"({"ignore": [[18446744073709551615, 2]]})",
         name + ": ignore[0]: layer 18446744073709551615 is not in 0..31"},
        {R"({"ignore": [["a", 1]]})", name + ": ignore[0]: expected a pair of layer numbers [a, b]"},
        {R"({"collide": []})", name + ": collide: unknown setting (only \"ignore\")"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Load(c.text), c.message) << c.text;
        EXPECT_FALSE(Physics::GetLayerCollision(1, 2)) << "kept after " << c.text;
        EXPECT_TRUE(Physics::GetLayerCollision(3, 4));
    }
}

TEST(PhysicsRegistry, TypesAndFieldsForSceneFiles) {
    RegisterPhysicsTypes();
    // The second call must do no harm, as the fixture registers again before each of its tests.
    RegisterPhysicsTypes();
    const TypeRegistry& r = TypeRegistry::Get();
    struct Case {
        const char* type;
        const char* field;
    } cases[] = {{"Rigidbody", "mass"},
                 {"Rigidbody", "isKinematic"},
                 {"Rigidbody", "useGravity"},
                 {"Rigidbody", "constraints"},
                 {"Rigidbody", "drag"},
                 {"BoxCollider", "size"},
                 {"BoxCollider", "center"},
                 {"BoxCollider", "isTrigger"},
                 {"SphereCollider", "radius"},
                 {"CapsuleCollider", "height"},
                 {"CapsuleCollider", "direction"},
                 {"CharacterJoint", "connectedBody"},
                 {"CharacterJoint", "twistLimit"},
                 {"FixedJoint", "connectedBody"}};
    for (const Case& c : cases) {
        const TypeInfo* t = r.Find(c.type);
        ASSERT_NE(t, nullptr) << c.type;
        EXPECT_NE(t->FindField(c.field), nullptr) << c.type << "." << c.field;
    }
    const EnumInfo* e = r.FindEnum(std::type_index(typeid(RigidbodyConstraints)));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->ValueOf("FreezeRotation"), static_cast<int>(RigidbodyConstraints::FreezeRotation));
    EXPECT_EQ(r.Find("Collider")->create, nullptr) << "the base is abstract";
    EXPECT_EQ(r.Find("Joint")->create, nullptr);
}

}  // namespace
}  // namespace bz::test
