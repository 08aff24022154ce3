#include "engine/render/register.h"

#include "engine/core/asset.h"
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
    const std::pair<const char*, std::shared_ptr<Mesh> (*)()> builtins[] = {
        {"Box", [] { return Mesh::Box(); }},           {"Plane", [] { return Mesh::Plane(); }},
        {"Sphere", [] { return Mesh::Sphere(); }},     {"Cylinder", [] { return Mesh::Cylinder(); }},
        {"Capsule", [] { return Mesh::Capsule(); }},   {"Cone", [] { return Mesh::Cone(); }},
        {"Torus", [] { return Mesh::Torus(); }},
    };
    for (const auto& [name, make] : builtins) {
        if (reg.Find(Mesh::kAssetKind, name)) continue;
        auto m = make();
        m->name = name;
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
