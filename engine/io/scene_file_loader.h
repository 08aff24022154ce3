// Scene and template files: loads assets/scenes/index.json, the scene files it lists and
// assets/templates/*.json into the world through the reflection registry, and checks every
// file for the level designer (--validate). The format is described in engine/io/README.md.
//
// A file loads in one pass into a staging hierarchy: objects first, then fields (references
// resolve against the whole file), and only when every part is valid is it copied into the
// world, inside one batch so that creation hooks run after the whole scene is in place, in
// file order. A bad file changes nothing and gives one message:
//   templates/blue_portal.json: Frame/Label: multiplyText: no object at "Frame/Text"
#pragma once

#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/asset.h"
#include "engine/core/result.h"
#include "engine/core/template.h"
#include "engine/core/world.h"

namespace bz {

struct AssetKindLoader;

class SceneFileLoader : public std::enable_shared_from_this<SceneFileLoader> {
public:
    static std::shared_ptr<SceneFileLoader> Create(std::filesystem::path assetsDir);

    const std::filesystem::path& assetsDir() const { return assetsDir_; }

    // The scenes of scenes/index.json in build order; each entry's builder loads its file
    // (and keeps this loader alive); the error when the list is bad.
    Result<std::vector<SceneEntry>> LoadSceneList();
    // Loads a scene file (relative to assets/) into the world, after the world's current
    // objects. Returns the error, empty on success; on error the world is unchanged.
    std::string LoadScene(World& world, std::string_view file);
    // The same from text in memory; fileLabel names it in messages.
    std::string LoadSceneText(World& world, std::string_view text, std::string_view fileLabel);
    // A scene file as staged for loading (its top-level objects are the root's children), for
    // tools that check data against a scene without building it; null with problems added
    // when the file is bad.
    std::shared_ptr<Template> StagedScene(std::string_view file, std::vector<std::string>& problems) {
        return StageScene(file, problems);
    }

    // Loads templates/<name>.json once (later calls return the same copy); error or empty.
    std::string LoadTemplate(std::string_view name, std::shared_ptr<Template>* out = nullptr);

    // Every scene file (listed or not), every template, every asset a loader can read from a
    // table or folder, the layer table and the settings files: every problem found, each once.
    // Empty when all is valid.
    std::vector<std::string> ValidateAll();

    // Reads every registered settings file (asset_loaders.h); the problems, as messages.
    std::vector<std::string> LoadSettingsFiles();

    // Reading files again while the game runs (hot reload, the inspector's save). Each
    // changes nothing when the file is not valid and returns its problems as messages.
    //
    // The problems of text as the file it would be (a scene file, or templates/<name>.json),
    // without loading or keeping anything; empty when valid.
    std::vector<std::string> CheckFileText(std::string_view file, std::string_view text);
    // Reads templates/<name>.json again; when valid, the template already loaded takes the
    // new hierarchy in place (Template::TakeHierarchyOf), so copies made from then on are of
    // it. Templates that copied this one into themselves keep their copy.
    std::vector<std::string> ReloadTemplate(std::string_view name);
    // Reads a scene file again; when valid, the next load of the scene builds the new one.
    std::vector<std::string> ReloadScene(std::string_view file);
    // Reads an asset of another kind (a material of its table, a sound of its folder) again
    // into a new asset that nothing uses yet, for the caller to swap in; the loaded one stays
    // what the loader and the registry hand out. Null with problems set when not valid.
    std::shared_ptr<Asset> ReadAssetAgain(std::string_view kind, std::string_view name,
                                          std::vector<std::string>& problems);

    // The layer number of a name in layers.json.
    std::optional<int> FindLayer(std::string_view name);

    // What a reference to a named asset found.
    struct Lookup {
        std::shared_ptr<Asset> asset;
        std::string problem;  // about the reference itself ("no template \"x\""); the caller says where
        const std::vector<std::string>* brokenFile = nullptr;  // messages of the asset's own file when it is bad
    };
    // A named asset of a kind: templates from templates/, other kinds through their
    // registered loader (engine/io/asset_loaders.h), else from the AssetRegistry. Loaded
    // assets are kept here and added to the AssetRegistry.
    Lookup FindAsset(std::string_view kind, std::string_view name);
    // Runs the placement checks of every component of object and its descendants.
    static void CheckPlacements(const GameObject& object, const std::string& file, const std::string& path,
                                std::vector<std::string>& problems);

private:
    struct Cached {
        std::shared_ptr<Asset> asset;
        std::string problem;
        std::vector<std::string> brokenFile;
    };
    struct ParsedFile {
        std::unique_ptr<nlohmann::json> doc;
        std::string problem;  // full message when the file is missing or not JSON
    };

    explicit SceneFileLoader(std::filesystem::path assetsDir);
    std::string Label(const std::filesystem::path& file) const;
    // Builds a scene file into a staging template (cached when valid); problems as messages.
    std::shared_ptr<Template> StageScene(std::string_view file, std::vector<std::string>& problems);
    std::shared_ptr<Template> StageSceneDoc(const nlohmann::json& doc, const std::string& label,
                                            std::vector<std::string>& problems);
    std::string Instantiate(World& world, const Template& staged);
    Cached LoadTemplateFile(std::string_view name);
    // Builds a template from its file's document; null when it has problems.
    std::shared_ptr<Template> BuildTemplate(std::string_view name, const std::string& relative, const nlohmann::json& doc,
                                            std::vector<std::string>& problems);
    Cached LoadKindAsset(std::string_view kind, std::string_view name);
    // The two places a kind's asset comes from: true when the place decided (the asset, or
    // its problem, is in result), false when it has no such asset.
    bool LoadFromTable(const AssetKindLoader& loader, std::string_view kind, std::string_view name, Cached& result);
    bool LoadFromFolder(const AssetKindLoader& loader, std::string_view kind, std::string_view name, Cached& result);
    // The parts of ValidateAll: the scene files, the templates, every kind's assets.
    void ValidateScenes(std::vector<std::string>& problems);
    void ValidateTemplates(std::vector<std::string>& problems);
    void ValidateAssetKinds(std::vector<std::string>& problems);
    void ValidateKindTable(const std::string& kind, const AssetKindLoader& loader, std::vector<std::string>& problems);
    // Every file under a folder with an extension, as asset names (relative, no extension);
    // what cannot be listed or is no regular file goes to problems.
    std::vector<std::string> FilesIn(const std::string& folder, const std::string& extension,
                                     std::vector<std::string>& problems) const;
    void KeepKindAsset(std::string_view kind, std::string_view name, size_t brokenBefore, const std::string& where,
                       std::string problem, std::shared_ptr<Asset> asset, Cached& result);
    const ParsedFile& Parse(std::string_view relative);
    void LoadLayers();

    std::filesystem::path assetsDir_;
    std::map<std::string, std::map<std::string, Cached, std::less<>>, std::less<>> cache_;
    std::map<std::string, ParsedFile, std::less<>> parsed_;
    std::map<std::string, std::shared_ptr<Template>, std::less<>> stagedScenes_;
    std::vector<std::string> loadingTemplates_;
    std::vector<std::string> loadingAssets_;  // "kind:name" of other kinds being loaded
    bool layersLoaded_ = false;
    std::map<std::string, int, std::less<>> layers_;
    std::string layersProblem_;
    // Problems of broken files met by FindAssetWhileLoading inside an asset loader.
    std::vector<std::string> brokenWhileLoading_;

    friend class FileBuilder;
    friend std::shared_ptr<Asset> FindAssetWhileLoading(std::string_view kind, std::string_view name);
};

// An exception's message for a designer: without the JSON library's "[json.exception...] ".
std::string ExceptionText(const std::exception& e);

// The process-wide loader (made by LoadSceneList, or null before).
SceneFileLoader* SceneFiles();
// Makes the process-wide loader for assetsDir, reads the settings files and returns the
// scene list, or the first problem of either.
Result<std::vector<SceneEntry>> LoadSceneList(const std::filesystem::path& assetsDir);
// A template by name through the process-wide loader; error or empty.
std::string LoadTemplate(std::string_view name);
// Every problem of every file under assetsDir (a fresh loader, so nothing is reused).
std::vector<std::string> ValidateAll(const std::filesystem::path& assetsDir);

}  // namespace bz
