/*
 * Fills a world with a fixed scene laid out along +z, in front of a camera that looks down the
 * road from behind. Mat and Prop do the repeated work: one makes a material, the other an object
 * with a placed mesh. The environment, sun and camera come first, then ground and road, loose
 * shapes, gate, coins and particles. Meshes and materials are shared pointers, so many props can
 * draw the same one.
 */
#include "tests/support/demos/render_demo.h"

#include <memory>

#include "engine/core/world.h"
#include "engine/fx/camera_shake.h"
#include "engine/fx/particle_burst.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_environment.h"
#include "engine/render/world_text.h"

namespace bz {

namespace {

std::shared_ptr<Material> Mat(unsigned hex, Shading s = Shading::Lit, float smooth = 0.25f) {
    auto m = std::make_shared<Material>(ColorRGBA::Hex(hex), s);
    m->smoothness = smooth;
    return m;
}

// Takes the mesh and material by value and moves them into the renderer, so a caller can pass a
// temporary or keep its own pointer for further props. The renderer is returned for extra
// settings.
MeshRenderer* Prop(World& world, const char* name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> mat,
                   const Vec3& pos, const Vec3& euler = {}, const Vec3& scale = Vec3::One()) {
    GameObject* go = world.CreateObject(name);
    go->transform()->SetLocalPosition(pos);
    go->transform()->SetLocalEulerAngles(euler);
    go->transform()->SetLocalScale(scale);
    auto* r = go->AddComponent<MeshRenderer>();
    r->mesh = std::move(mesh);
    r->SetSharedMaterial(std::move(mat));
    return r;
}

}  // namespace

void BuildRenderDemo(World& world) {
    GameObject* env = world.CreateObject("Environment");
    auto* e = env->AddComponent<RenderEnvironment>();
    // The camera stands at z = -9 and the last tile ends at z = 113, which is 122 units ahead.
    // That is past fogEnd, so the fog hides where the road stops.
    e->fogStart = 35.0f;
    e->fogEnd = 120.0f;

    GameObject* sun = world.CreateObject("Sun");
    sun->transform()->SetLocalEulerAngles({42.0f, 55.0f, 0.0f});
    auto* light = sun->AddComponent<DirectionalLight>();
    light->intensity = 0.85f;
    light->shadowDistance = 45.0f;

    GameObject* camObj = world.CreateObject("Main Camera");
    camObj->SetTag(Camera::kMainTag);
    // From 6.5 units up, a 24 degree downward pitch meets the road about 14.6 units ahead, near z
    // = 5.6, among the coloured shapes.
    camObj->transform()->SetLocalPosition({0.0f, 6.5f, -9.0f});
    camObj->transform()->SetLocalEulerAngles({24.0f, 0.0f, 0.0f});
    auto* cam = camObj->AddComponent<Camera>();
    cam->fieldOfView = 62.0f;
    camObj->AddComponent<CameraShake>();

    auto box = Mesh::Box();
    auto ground = Mat(0x8fd16a, Shading::Lit, 0.05f);
    // The tiles reach down to y = -0.5, so a ground at -0.6 stays clear of their undersides and
    // the two surfaces do not flicker against each other.
    Prop(world, "Ground", Mesh::Plane(200.0f, 400.0f), ground, {0.0f, -0.6f, 120.0f});

    // The road: tiles in two tones with kerbs, the way a runner's track reads from behind.
    auto tileA = Mat(0xf4f1fb, Shading::Lit, 0.3f);
    auto tileB = Mat(0xd2cbec, Shading::Lit, 0.3f);
    auto kerb = Mat(0xff5a7a, Shading::Lit, 0.35f);
    auto kerbWhite = Mat(0xffffff, Shading::Lit, 0.35f);
    for (int i = 0; i < 60; ++i) {
        // Tiles are 2 long and 2 apart, so they meet without gaps. They reach x = 2.5, where the
        // kerbs begin, and the kerbs top out at y = 0.3, above the road surface at y = 0. Parity
        // swaps the kerb colours, so left and right are out of step.
        float z = -6.0f + i * 2.0f;
        Prop(world, "Tile", box, i % 2 ? tileB : tileA, {0.0f, -0.25f, z}, {}, {5.0f, 0.5f, 2.0f});
        Prop(world, "KerbL", box, i % 2 ? kerb : kerbWhite, {-2.75f, -0.1f, z}, {}, {0.5f, 0.8f, 2.0f});
        Prop(world, "KerbR", box, i % 2 ? kerbWhite : kerb, {2.75f, -0.1f, z}, {}, {0.5f, 0.8f, 2.0f});
    }

    // Coloured primitives on the road.
    Prop(world, "RedBox", box, Mat(0xff3b3b, Shading::Lit, 0.4f), {-1.3f, 0.5f, 3.0f}, {0.0f, 20.0f, 0.0f});
    // The centre height is half the shape's height, here the radius 0.6, so it stands on the road
    // at y = 0. The cylinder, capsule and cone follow the same rule; the torus hovers.
    Prop(world, "Sphere", Mesh::Sphere(0.6f, 32, 20), Mat(0x3b8bff, Shading::Lit, 0.6f), {1.4f, 0.6f, 4.5f});
    Prop(world, "Cylinder", Mesh::Cylinder(0.45f, 1.4f, 32), Mat(0xffc61a, Shading::Lit, 0.4f), {-1.4f, 0.7f, 8.0f});
    Prop(world, "Capsule", Mesh::Capsule(0.4f, 1.6f, 32), Mat(0x9b5cff, Shading::Lit, 0.5f), {1.2f, 0.8f, 10.0f});
    Prop(world, "Cone", Mesh::Cone(0.55f, 1.2f, 32), Mat(0xff8a1f, Shading::Lit, 0.3f), {0.0f, 0.6f, 13.0f});
    Prop(world, "Torus", Mesh::Torus(0.6f, 0.2f, 40, 20), Mat(0x1fd1a5, Shading::Lit, 0.5f), {0.0f, 1.1f, 6.5f},
         {90.0f, 0.0f, 0.0f});

    // A gate: two posts and a see-through panel with its value above.
    auto post = Mat(0x2f6bff, Shading::Lit, 0.5f);
    Prop(world, "GatePostL", box, post, {-2.2f, 1.2f, 17.0f}, {}, {0.3f, 2.4f, 0.3f});
    Prop(world, "GatePostR", box, post, {2.2f, 1.2f, 17.0f}, {}, {0.3f, 2.4f, 0.3f});
    // Built without Mat, which takes no alpha; the 0.45 needs the Transparent shading to show.
    auto panel = std::make_shared<Material>(ColorRGBA(0.3f, 0.6f, 1.0f, 0.45f), Shading::Transparent);
    // The posts' inner faces are at x = 2.05 either side, so a width of 4.1 fills the gap exactly.
    Prop(world, "GatePanel", box, panel, {0.0f, 1.2f, 17.0f}, {}, {4.1f, 2.3f, 0.05f});
    GameObject* label = world.CreateObject("GateText");
    // The panel's near face is at z = 16.975; the text sits just in front of it, towards the
    // camera.
    label->transform()->SetLocalPosition({0.0f, 1.25f, 16.9f});
    auto* text = label->AddComponent<WorldText>();
    text->text = "+25";
    text->fontSize = 1.3f;
    text->color = ColorRGBA::White();

    // Glowing pickups.
    auto coin = Mat(0xffd23f, Shading::Emissive);
    // All five coins share this material, so the emission colour is set once for them all.
    coin->SetColor("_EmissionColor", ColorRGBA(0.25f, 0.18f, 0.0f));
    for (int i = 0; i < 5; ++i)
        Prop(world, "Coin", Mesh::Cylinder(0.35f, 0.1f, 24), coin, {1.6f, 0.55f, 20.0f + i * 1.5f}, {0.0f, 0.0f, 90.0f});

    GameObject* burst = world.CreateObject("Burst");
    burst->transform()->SetLocalPosition({0.4f, 0.3f, 1.5f});
    auto* p = burst->AddComponent<ParticleBurst>();
    p->count = 40;
    p->lifetime = 1.4f;
    p->startSpeed = 5.5f;
    p->spreadAngle = 40.0f;
    p->startSize = 0.45f;
    p->endSize = 0.1f;
    p->startColor = ColorRGBA::Hex(0xffd21a);
    p->endColor = ColorRGBA(1.0f, 0.32f, 0.08f, 0.0f);
    p->gravityModifier = 0.9f;
    // Longer than the 1.4 s lifetime, so one burst has faded out before the next begins.
    p->repeatSeconds = 1.6f;
    p->seed = 7;
}

}  // namespace bz
