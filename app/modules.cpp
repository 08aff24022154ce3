#include "app/modules.h"

#include <mutex>

#include "engine/anim/anim_json.h"
#include "engine/anim/register.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/register.h"
#include "engine/fx/register.h"
#include "engine/io/asset_loaders.h"
#include "engine/io/scene_file_loader.h"
#include "engine/nav/register.h"
#include "engine/physics/physics.h"
#include "engine/physics/register.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/register.h"
#include "engine/slicing/register.h"
#include "engine/spline/register.h"
#include "engine/text/register.h"
#include "engine/ui/register.h"
#include "engine/ui/ui_system.h"
#include "game/progression/level_table.h"
#include "game/register.h"

namespace bz::app {

namespace {

// Which files under assets/ hold the assets that scene files name (engine/io/asset_loaders.h).
void RegisterAssetKinds() {
    AssetKindLoader materials;
    materials.table = "materials.json";
    materials.fromJson = [](const nlohmann::json& j, std::shared_ptr<Asset>& out) {
        auto m = std::make_shared<Material>();
        std::string problem = LoadMaterial(j, *m);
        if (problem.empty()) out = m;
        return problem;
    };
    // A changed materials.json recolours every renderer that shares the material.
    materials.replace = [](Asset& loaded, Asset& fresh) {
        const std::string name = loaded.name;
        static_cast<Material&>(loaded) = static_cast<Material&>(fresh);
        loaded.name = name;
    };
    RegisterAssetLoader(Material::kAssetKind, materials);
    AssetKindLoader meshes;
    meshes.folder = "meshes";
    meshes.extension = ".obj";
    meshes.fromFile = [](const std::filesystem::path& file, std::shared_ptr<Asset>& out) {
        Result<std::shared_ptr<Mesh>> m = Mesh::LoadObj(file.string());
        if (!m) return m.error().message();
        out = std::move(*m);
        return std::string();
    };
    RegisterAssetLoader(Mesh::kAssetKind, meshes);
    // Built-in shapes by name ("Box", "Sphere", ...), with their shadow stand-ins.
    RegisterBuiltinMeshes();
    AssetKindLoader clips;
    clips.folder = "clips";
    clips.fromJson = [](const nlohmann::json& j, std::shared_ptr<Asset>& out) {
        auto c = std::make_shared<AnimationClip>();
        std::string problem = LoadClip(j, *c);
        if (problem.empty()) out = c;
        return problem;
    };
    RegisterAssetLoader(AnimationClip::kAssetKind, clips);
    AssetKindLoader animators;
    animators.folder = "animators";
    animators.fromJson = [](const nlohmann::json& j, std::shared_ptr<Asset>& out) {
        auto a = std::make_shared<AnimatorController>();
        std::string problem = LoadAnimatorController(j, *a, [](std::string_view clip) {
            return std::static_pointer_cast<AnimationClip>(FindAssetWhileLoading(AnimationClip::kAssetKind, clip));
        });
        if (problem.empty()) out = a;
        return problem;
    };
    RegisterAssetLoader(AnimatorController::kAssetKind, animators);
    // Sounds are named by their file under sounds/, extension included ("coin.ogg"), so
    // WAV and Ogg Vorbis files sit side by side.
    AssetKindLoader sounds;
    sounds.folder = "sounds";
    sounds.extension = "";
    sounds.fromFile = [](const std::filesystem::path& file, std::shared_ptr<Asset>& out) {
        Result<std::shared_ptr<AudioClip>> clip = LoadAudioClip(file);
        if (!clip) return clip.error().problem;  // the loader names the file already
        out = std::move(*clip);
        return std::string();
    };
    // A changed sound file plays from its next start (a playing one finishes as it was).
    sounds.replace = [](Asset& loaded, Asset& fresh) {
        auto& clip = static_cast<AudioClip&>(loaded);
        auto& next = static_cast<AudioClip&>(fresh);
        clip.channels = next.channels;
        clip.sampleRate = next.sampleRate;
        clip.samples = std::move(next.samples);
        ++clip.revision;
    };
    RegisterAssetLoader(AudioClip::kAssetKind, sounds);
    RegisterSettingsFile("physics.json",
                         [](const std::filesystem::path& file) { return Physics::LoadLayerMatrix(file.string()); });
}

void RegisterEveryModule() {
    using namespace bz;
    RegisterAssetKinds();
    RegisterPhysicsTypes();
    RegisterNavTypes();
    RegisterAnimTypes();
    RegisterSplineTypes();
    RegisterTextTypes();
    RegisterUiTypes();
    RegisterRenderTypes();
    RegisterFxTypes();
    RegisterAudioTypes();
    RegisterSlicingTypes();
    game::RegisterGameTypes();
}

}  // namespace

void RegisterModuleTypes() {
    // The types and asset kinds once a process: levels starting on two threads both ask, and
    // registering writes the shared tables. The built-in meshes every time, as a fresh asset
    // registry (a test's Clear) needs them back; adding assets takes the registry's lock.
    static std::once_flag once;
    std::call_once(once, RegisterEveryModule);
    RegisterBuiltinMeshes();
}

void InstallModuleSystems(World& world) {
    // Layout and hit-testing run without a window too, so that scripted input can press
    // controls in a headless run.
    UiSystem::Of(world);
    // Silent until OpenSoundDevice: headless runs and tests never touch a sound device.
    AudioSystem::Of(world);
    // The level table (assets/levels.json) applied at every load of the level.
    game::LevelTableSystem::Of(world);
}

void OpenSoundDevice(World& world) { AudioSystem::Of(world).OpenOutput(AudioOutput::Device); }

void MuteSound(World& world) { AudioSystem::Of(world).SetMuted(true); }

namespace {

// The stand-in level until scene files exist: one root object, nothing else.
std::string BuildEmptyScene(World& world) {
    world.CreateObject("Scene");
    return {};
}

}  // namespace

Result<std::vector<SceneEntry>> BuildSceneList(const std::filesystem::path& assetsDir, bool assetsGiven) {
    std::error_code ec;
    if (assetsGiven || std::filesystem::exists(assetsDir / "scenes" / "index.json", ec)) {
        Result<std::vector<SceneEntry>> list = LoadSceneList(assetsDir);
        if (!list) return Error{assetsDir.string(), "", "", list.error().message()};
        return list;
    }
    return std::vector<SceneEntry>{{"Empty", BuildEmptyScene}};
}

std::vector<std::string> ValidateAssets(const std::filesystem::path& assetsDir) {
    auto loader = SceneFileLoader::Create(assetsDir);
    std::vector<std::string> problems = loader->ValidateAll();
    for (std::string& p : game::ValidateLevelTable(*loader)) problems.push_back(std::move(p));
    return problems;
}

std::vector<std::string> CheckLevelTable() {
    SceneFileLoader* loader = SceneFiles();
    return loader ? game::ValidateLevelTable(*loader) : std::vector<std::string>{};
}

}  // namespace bz::app
