/*
 * Checks materials on their own and as renderers use them. The first tests cover colours read and
 * written by name, copying, and the JSON form, where LoadMaterial returns an empty text on success
 * and otherwise an error naming the key. The later ones put one shared material on two renderers
 * and show when a renderer swaps it for an instance of its own: on the first call of material() or
 * materials(), or when SetMaterials is given a foreign one.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/world.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/register.h"

namespace bz {
namespace {

// The built-in names exist from the start, while an unknown name such as _Glow reads as black and
// exists only once it is set. _Color is the color field under another name, so a write by name
// shows in the field.
TEST(MaterialTest, NamedColoursAndDefaults) {
    Material m(ColorRGBA::Hex(0xff0000));
    EXPECT_TRUE(m.HasProperty("_Color"));
    EXPECT_TRUE(m.HasProperty("_Color2"));
    EXPECT_TRUE(m.HasProperty("_EmissionColor"));
    EXPECT_FALSE(m.HasProperty("_Glow"));
    EXPECT_EQ(m.GetColor("_Color"), ColorRGBA(1, 0, 0, 1));
    EXPECT_EQ(m.GetColor("_EmissionColor"), ColorRGBA::Black());
    EXPECT_EQ(m.GetColor("_Glow"), ColorRGBA::Black());
    m.SetColor("_Color", {0, 1, 0, 1});
    EXPECT_EQ(m.color, ColorRGBA(0, 1, 0, 1));
    m.SetColor("_Glow", {0.5f, 0.5f, 0.5f, 1});
    EXPECT_TRUE(m.HasProperty("_Glow"));
}

// Changes both a named colour and the plain field of the copy, since a copy that shared either
// would alter the original.
TEST(MaterialTest, CopiesAreIndependent) {
    Material a(ColorRGBA::White());
    a.SetColor("_Color2", {0, 0, 1, 1});
    Material b = a;
    b.SetColor("_Color2", {1, 0, 0, 1});
    b.color = ColorRGBA::Black();
    EXPECT_EQ(a.GetColor("_Color2"), ColorRGBA(0, 0, 1, 1));
    EXPECT_EQ(a.color, ColorRGBA::White());
}

// The last pair of hex digits is alpha: 80 is 128, so alpha is 128 / 255, about 0.502. A colour
// given as three numbers gets alpha 1.
TEST(MaterialTest, LoadsItsFileFormAndRoundTrips) {
    auto j = nlohmann::json::parse(R"({"name": "Gate", "shading": "Transparent", "color": "#3399ff80",
        "smoothness": 0.5, "colors": {"_EmissionColor": [0.2, 0.4, 0.6]}})");
    Material m;
    ASSERT_EQ(LoadMaterial(j, m), "");
    EXPECT_EQ(m.name, "Gate");
    EXPECT_EQ(m.shading, Shading::Transparent);
    EXPECT_NEAR(m.color.b, 1.0f, 1e-6f);
    EXPECT_NEAR(m.color.a, 128 / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(m.GetColor("_EmissionColor").g, 0.4f);
    EXPECT_EQ(m.GetColor("_EmissionColor").a, 1.0f);
    Material back;
    // Saving and loading again must also give no error, so what SaveMaterial writes has to satisfy
    // every check in LoadMaterial.
    ASSERT_EQ(LoadMaterial(SaveMaterial(m), back), "");
    EXPECT_EQ(back.color, m.color);
    EXPECT_EQ(back.shading, m.shading);
    EXPECT_EQ(back.GetColor("_EmissionColor"), m.GetColor("_EmissionColor"));
}

TEST(MaterialTest, FileErrorsNameTheKeyAndLeaveTheMaterialAlone) {
    struct Case {
        const char* json;
        const char* error;
    };
    // Apart from the cases about the name itself and the non-object, each one has a valid name, so
    // the error comes from the other key. 1e39 is a valid JSON number but above the largest float,
    // about 3.4e38.
    const Case cases[] = {
        {R"([1, 2])", "a material is an object {\"name\": ..., \"color\": ...}"},
        {R"({"color": [1, 0, 0]})", "name: missing"},
        {R"({"name": ""})", "name: expected a non-empty text"},
        {R"({"name": "A", "shading": "Shiny"})", "shading: expected one of Lit, Unlit, Emissive, Transparent"},
        {R"({"name": "A", "color": [1, 0]})", "color: expected [r, g, b] or [r, g, b, a]"},
        {R"({"name": "A", "color": "#12345"})", "color: expected \"#rrggbb\" or \"#rrggbbaa\""},
        {R"({"name": "A", "color": "#12345g"})", "color: \"#12345g\" is not a hex colour"},
        {R"({"name": "A", "color": [1, -1, 0]})", "color: colour channels must be 0 or more"},
        {R"({"name": "A", "color": [1e39, 0, 0]})", "color: colour channels must be within a float's range"},
        {R"({"name": "A", "smoothness": 2})", "smoothness: expected a number from 0 to 1"},
        {R"({"name": "A", "colors": {"_Color2": "red"}})", "colors: _Color2: expected \"#rrggbb\" or \"#rrggbbaa\""},
        {R"({"name": "A", "texture": "x.png"})", "texture: unknown key (name, shading, color, smoothness, colors)"},
    };
    for (const Case& c : cases) {
        // A new material with known values for each case: if loading wrote some keys before
        // meeting the bad one, the name or colour would no longer match.
        Material m(ColorRGBA::Hex(0x123456));
        m.name = "Before";
        EXPECT_EQ(LoadMaterial(nlohmann::json::parse(c.json), m), c.error) << c.json;
        EXPECT_EQ(m.name, "Before");
        EXPECT_EQ(m.color, ColorRGBA::Hex(0x123456));
    }
}

// Two renderers on separate objects hold the same Material pointer, so a change that leaks through
// the shared one is seen on the other renderer.
class RendererMaterialsTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterRenderTypes();
        world.MakeCurrent();
        shared = std::make_shared<Material>(ColorRGBA::White());
        shared->name = "Paint";
        // The reference binds to the array's slot, so the pointer assigned below is stored in
        // renderers.
        for (auto*& r : renderers) {
            r = world.CreateObject("Box")->AddComponent<MeshRenderer>();
            r->mesh = Mesh::Box();
            r->SetSharedMaterial(shared);
        }
    }
    World world;
    std::shared_ptr<Material> shared;
    MeshRenderer* renderers[2] = {};
};

TEST_F(RendererMaterialsTest, OwnInstancesTintOneRendererOnly) {
    // The first call puts an instance in this renderer's slot of sharedMaterials and returns it;
    // reading sharedMaterials directly, as below, makes none.
    renderers[0]->material()->SetColor("_Color", {1, 0, 0, 1});
    EXPECT_EQ(renderers[0]->sharedMaterials[0]->color, ColorRGBA(1, 0, 0, 1));
    EXPECT_EQ(renderers[1]->sharedMaterials[0]->color, ColorRGBA::White());
    EXPECT_EQ(shared->color, ColorRGBA::White());
    EXPECT_EQ(renderers[0]->sharedMaterials[0]->name, "Paint (Instance)");
    // The instance is made once: later reads give the same one.
    Material* first = renderers[0]->material();
    EXPECT_EQ(renderers[0]->materials()[0].get(), first);
}

TEST_F(RendererMaterialsTest, GivenBackInstancesStayOwnAndForeignOnesAreCopied) {
    // A copy of the list, so the push_back below does not reach the renderer until SetMaterials is
    // called.
    auto mats = renderers[0]->materials();
    auto inner = std::make_shared<Material>(ColorRGBA::Hex(0x00ff00));
    mats.push_back(inner);
    renderers[0]->SetMaterials(mats);
    const auto& now = renderers[0]->materials();
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0], mats[0]);  // its own instance kept
    EXPECT_NE(now[1], inner);    // a shared one becomes an instance
    // Blackening the renderer's instance must leave inner green, which proves that it was copied
    // and not just wrapped in another pointer.
    now[1]->color = ColorRGBA::Black();
    EXPECT_EQ(inner->color, ColorRGBA::Hex(0x00ff00));
}

// The copied object starts with the same look, blue, and only its own call of material() separates
// it: turning it yellow must leave the source blue.
TEST_F(RendererMaterialsTest, CopiedObjectGetsItsOwnInstancesOnFirstRead) {
    renderers[0]->material()->color = {0, 0, 1, 1};
    GameObject* copy = world.Instantiate(*renderers[0]->gameObject());
    auto* r = copy->GetComponent<MeshRenderer>();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->mesh, renderers[0]->mesh);
    EXPECT_EQ(r->sharedMaterials[0]->color, ColorRGBA(0, 0, 1, 1));
    r->material()->color = {1, 1, 0, 1};
    EXPECT_EQ(renderers[0]->material()->color, ColorRGBA(0, 0, 1, 1));
}

}  // namespace
}  // namespace bz
