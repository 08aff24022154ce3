#include "app/modules.h"

#if BUZZLINE_HAS_ENGINE_PHYSICS && __has_include("engine/physics/register.h")
#include "engine/physics/register.h"
#define BZ_REGISTER_PHYSICS 1
#endif
#if BUZZLINE_HAS_ENGINE_NAV && __has_include("engine/nav/register.h")
#include "engine/nav/register.h"
#define BZ_REGISTER_NAV 1
#endif
#if BUZZLINE_HAS_ENGINE_ANIM && __has_include("engine/anim/register.h")
#include "engine/anim/register.h"
#define BZ_REGISTER_ANIM 1
#endif
#if BUZZLINE_HAS_ENGINE_SPLINE && __has_include("engine/spline/register.h")
#include "engine/spline/register.h"
#define BZ_REGISTER_SPLINE 1
#endif
#if BUZZLINE_HAS_ENGINE_TEXT && __has_include("engine/text/register.h")
#include "engine/text/register.h"
#define BZ_REGISTER_TEXT 1
#endif
#if BUZZLINE_HAS_ENGINE_UI && __has_include("engine/ui/register.h")
#include "engine/ui/register.h"
#define BZ_REGISTER_UI 1
#endif
#if BUZZLINE_HAS_ENGINE_RENDER && __has_include("engine/render/register.h")
#include "engine/render/register.h"
#define BZ_REGISTER_RENDER 1
#endif
#if BUZZLINE_HAS_ENGINE_FX && __has_include("engine/fx/register.h")
#include "engine/fx/register.h"
#define BZ_REGISTER_FX 1
#endif
#if BUZZLINE_HAS_ENGINE_AUDIO && __has_include("engine/audio/register.h")
#include "engine/audio/audio_system.h"
#include "engine/audio/register.h"
#define BZ_REGISTER_AUDIO 1
#endif
#if BUZZLINE_HAS_ENGINE_SLICING && __has_include("engine/slicing/register.h")
#include "engine/slicing/register.h"
#define BZ_REGISTER_SLICING 1
#endif
#if BUZZLINE_HAS_ENGINE_IO && __has_include("engine/io/register.h")
#include "engine/io/register.h"
#define BZ_REGISTER_IO 1
#endif
#if BUZZLINE_HAS_GAME && __has_include("game/register.h")
#include "game/register.h"
#define BZ_REGISTER_GAME 1
#endif
#if BUZZLINE_HAS_ENGINE_UI && __has_include("engine/ui/ui_system.h")
#include "engine/ui/ui_system.h"
#define BZ_UI_SYSTEM 1
#endif
#if BUZZLINE_HAS_ENGINE_IO && __has_include("engine/io/scene_file_loader.h")
#include "engine/io/scene_file_loader.h"
#define BZ_SCENE_FILES 1
#endif
#ifdef BZ_SCENE_FILES
#include "engine/io/asset_loaders.h"
#ifdef BZ_REGISTER_RENDER
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#endif
#ifdef BZ_REGISTER_ANIM
#include "engine/anim/anim_json.h"
#endif
#ifdef BZ_REGISTER_PHYSICS
#include "engine/physics/physics.h"
#endif
#endif
#if BUZZLINE_HAS_ENGINE_RENDER && __has_include("engine/platform/window_platform.h")
#include "engine/platform/window_platform.h"
#define BZ_WINDOW 1
#define BZ_SCREENSHOTS 1
#endif
#if BUZZLINE_HAS_GAME && __has_include("game/autoplay.h")
#include "game/autoplay.h"
#define BZ_AUTOPLAY 1
#endif

namespace bz::app {

namespace {

// Which files under assets/ hold the assets that scene files name (engine/io/asset_loaders.h).
[[maybe_unused]] void RegisterAssetKinds() {
#ifdef BZ_SCENE_FILES
#ifdef BZ_REGISTER_RENDER
    AssetKindLoader materials;
    materials.table = "materials.json";
    materials.fromJson = [](const nlohmann::json& j, std::shared_ptr<Asset>& out) {
        auto m = std::make_shared<Material>();
        std::string problem = LoadMaterial(j, *m);
        if (problem.empty()) out = m;
        return problem;
    };
    RegisterAssetLoader(Material::kAssetKind, materials);
    AssetKindLoader meshes;
    meshes.folder = "meshes";
    meshes.extension = ".obj";
    meshes.fromFile = [](const std::filesystem::path& file, std::shared_ptr<Asset>& out) {
        std::string error;
        auto m = Mesh::LoadObj(file.string(), &error);
        if (!m) return error.empty() ? std::string("not a readable OBJ file") : error;
        out = m;
        return std::string();
    };
    RegisterAssetLoader(Mesh::kAssetKind, meshes);
    // Built-in shapes by name, unless the render module has named them already.
    std::pair<const char*, std::shared_ptr<Mesh> (*)()> shapes[] = {
        {"Box", [] { return Mesh::Box(); }},         {"Plane", [] { return Mesh::Plane(); }},
        {"Sphere", [] { return Mesh::Sphere(); }},   {"Cylinder", [] { return Mesh::Cylinder(); }},
        {"Capsule", [] { return Mesh::Capsule(); }}, {"Cone", [] { return Mesh::Cone(); }},
        {"Torus", [] { return Mesh::Torus(); }}};
    for (auto& [name, make] : shapes) {
        if (AssetRegistry::Get().Find(Mesh::kAssetKind, name)) continue;
        auto m = make();
        m->name = name;
        AssetRegistry::Get().Add<Mesh>(m);
    }
#endif
#ifdef BZ_REGISTER_ANIM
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
#endif
#ifdef BZ_REGISTER_AUDIO
    // Sounds are named by their file under sounds/, extension included ("coin.wav"), so
    // WAV and Ogg Vorbis files sit side by side.
    AssetKindLoader sounds;
    sounds.folder = "sounds";
    sounds.extension = "";
    sounds.fromFile = [](const std::filesystem::path& file, std::shared_ptr<Asset>& out) {
        std::string error;
        auto clip = LoadAudioClip(file, error);
        if (!clip) {
            // The loader names the file already; keep only the problem.
            const std::string prefix = file.generic_string() + ": ";
            return error.rfind(prefix, 0) == 0 ? error.substr(prefix.size()) : error;
        }
        out = clip;
        return std::string();
    };
    RegisterAssetLoader(AudioClip::kAssetKind, sounds);
#endif
#ifdef BZ_REGISTER_PHYSICS
    RegisterSettingsFile("physics.json",
                         [](const std::filesystem::path& file) { return Physics::LoadLayerMatrix(file.string()); });
#endif
#endif
}

}  // namespace

void RegisterModuleTypes() {
    using namespace bz;
    RegisterAssetKinds();
#ifdef BZ_REGISTER_PHYSICS
    RegisterPhysicsTypes();
#endif
#ifdef BZ_REGISTER_NAV
    RegisterNavTypes();
#endif
#ifdef BZ_REGISTER_ANIM
    RegisterAnimTypes();
#endif
#ifdef BZ_REGISTER_SPLINE
    RegisterSplineTypes();
#endif
#ifdef BZ_REGISTER_TEXT
    RegisterTextTypes();
#endif
#ifdef BZ_REGISTER_UI
    RegisterUiTypes();
#endif
#ifdef BZ_REGISTER_RENDER
    RegisterRenderTypes();
#endif
#ifdef BZ_REGISTER_FX
    RegisterFxTypes();
#endif
#ifdef BZ_REGISTER_AUDIO
    RegisterAudioTypes();
#endif
#ifdef BZ_REGISTER_SLICING
    RegisterSlicingTypes();
#endif
#ifdef BZ_REGISTER_IO
    RegisterIoTypes();
#endif
#ifdef BZ_REGISTER_GAME
    game::RegisterGameTypes();
#endif
}

void InstallModuleSystems([[maybe_unused]] World& world) {
#ifdef BZ_UI_SYSTEM
    // Layout and hit-testing run without a window too, so that scripted input can press
    // controls in a headless run.
    UiSystem::Of(world);
#endif
#ifdef BZ_REGISTER_AUDIO
    // Silent until OpenSoundDevice: headless runs and tests never touch a sound device.
    AudioSystem::Of(world);
#endif
}

void OpenSoundDevice([[maybe_unused]] World& world) {
#ifdef BZ_REGISTER_AUDIO
    AudioSystem::Of(world).OpenOutput(AudioOutput::Device);
#endif
}

void MuteSound([[maybe_unused]] World& world) {
#ifdef BZ_REGISTER_AUDIO
    AudioSystem::Of(world).SetMuted(true);
#endif
}

namespace {

// The stand-in level until scene files exist: one root object, nothing else.
std::string BuildEmptyScene(World& world) {
    world.CreateObject("Scene");
    return {};
}

}  // namespace

SceneList BuildSceneList([[maybe_unused]] const std::filesystem::path& assetsDir, bool assetsGiven) {
    SceneList list;
#ifdef BZ_SCENE_FILES
    std::error_code ec;
    if (assetsGiven || std::filesystem::exists(assetsDir / "scenes" / "index.json", ec)) {
        list.scenes = LoadSceneList(assetsDir, list.error);
        if (!list.error.empty()) list.error = assetsDir.string() + ": " + list.error;
        return list;
    }
#endif
    list.scenes.push_back({"Empty", BuildEmptyScene});
    return list;
}

std::vector<std::string> ValidateAssets([[maybe_unused]] const std::filesystem::path& assetsDir) {
#ifdef BZ_SCENE_FILES
    return ValidateAll(assetsDir);
#else
    return {};
#endif
}

bool HasSceneFiles() {
#ifdef BZ_SCENE_FILES
    return true;
#else
    return false;
#endif
}

bool HasScreenshots() {
#ifdef BZ_SCREENSHOTS
    return true;
#else
    return false;
#endif
}

bool HasAutoplay() {
#ifdef BZ_AUTOPLAY
    return true;
#else
    return false;
#endif
}

std::unique_ptr<Platform> CreateWindow([[maybe_unused]] World& world, [[maybe_unused]] RunLimits limits,
                                       std::string& error) {
#ifdef BZ_WINDOW
    return CreateWindowPlatform(world, WindowOptions{}, limits, error);
#else
    error = "this build has no window yet; run with --headless";
    return nullptr;
#endif
}

std::string TakeScreenshot([[maybe_unused]] World& world, [[maybe_unused]] const std::filesystem::path& file,
                           [[maybe_unused]] int width, [[maybe_unused]] int height) {
#ifdef BZ_SCREENSHOTS
    return RenderScreenshot(world, file, width, height);
#else
    return "this build has no renderer";
#endif
}

void StartAutoplay([[maybe_unused]] World& world) {
#ifdef BZ_AUTOPLAY
    EnableAutoplay(world);
#endif
}

}  // namespace bz::app
