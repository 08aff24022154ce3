/*
 * Fills the asset registry with the built-in shapes, then registers the text types and the render
 * module's enumerations and components. The mesh table pairs each name with a function that makes
 * the full shape and, for round shapes, a second that makes the coarser one kept as its
 * shadowProxy.
 */
#include "engine/render/register.h"

#include "engine/core/asset.h"
#include "engine/core/reflect.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_environment.h"
#include "engine/render/world_text.h"
#include "engine/text/register.h"

namespace bz {

void RegisterBuiltinMeshes() {
    AssetRegistry& reg = AssetRegistry::Get();
    // The round shapes cast their shadows from half as many segments (a quarter of the
    // triangles for the sphere): what a scene of many small round parts spends on its shadows.
    const struct {
        const char* name;
        // Plain function pointers, so the lambdas in the table can capture nothing.
        std::shared_ptr<Mesh> (*make)();
        // Null for Box and Plane, which then get no proxy.
        std::shared_ptr<Mesh> (*shadow)();
    } builtins[] = {
        {"Box", [] { return Mesh::Box(); }, nullptr},
        {"Plane", [] { return Mesh::Plane(); }, nullptr},
        {"Sphere", [] { return Mesh::Sphere(); }, [] { return Mesh::Sphere(0.5f, 12, 8); }},
        {"Cylinder", [] { return Mesh::Cylinder(); }, [] { return Mesh::Cylinder(0.5f, 2.0f, 12); }},
        {"Capsule", [] { return Mesh::Capsule(); }, [] { return Mesh::Capsule(0.5f, 2.0f, 12, 4); }},
        {"Cone", [] { return Mesh::Cone(); }, [] { return Mesh::Cone(0.5f, 1.0f, 12); }},
        {"Torus", [] { return Mesh::Torus(); }, [] { return Mesh::Torus(0.5f, 0.2f, 16, 8); }},
    };
    for (const auto& b : builtins) {
        // A mesh already registered under the name stays as it is, so a repeated call builds
        // nothing.
        if (reg.Find(Mesh::kAssetKind, b.name)) continue;
        auto m = b.make();
        m->name = b.name;
        // The radii and heights passed for the proxies repeat the default arguments in mesh.h.
        // Change both together, or a shape's shadow no longer fits it.
        if (b.shadow) m->shadowProxy = b.shadow();
        reg.Add<Mesh>(m);
    }
}

void RegisterRenderTypes() {
    RegisterBuiltinMeshes();
    RegisterTextTypes();
    RegisterEnum<Shading>("Shading", {{"Lit", Shading::Lit},
                                      {"Unlit", Shading::Unlit},
                                      {"Emissive", Shading::Emissive},
                                      {"Transparent", Shading::Transparent}});
    RegisterEnum<CameraClear>("CameraClear", {{"Sky", CameraClear::Sky},
                                              {"SolidColor", CameraClear::SolidColor},
                                              {"DepthOnly", CameraClear::DepthOnly}});
    RegisterType<MeshRenderer>("MeshRenderer");
    RegisterType<SkinnedMeshRenderer>("SkinnedMeshRenderer");
    RegisterType<Camera>("Camera");
    RegisterType<DirectionalLight>("DirectionalLight");
    RegisterType<RenderEnvironment>("RenderEnvironment");
    RegisterType<WorldText>("WorldText");
}

}  // namespace bz
