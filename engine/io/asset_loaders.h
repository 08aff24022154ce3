// How asset kinds other than templates are read from assets/: the render and anim modules
// (or the program that wires them) register a loader per kind, and the scene loader asks
// it when a file names an asset that is not loaded yet.
//
//   AssetKindLoader meshes;
//   meshes.folder = "meshes";        // "rock" is assets/meshes/rock.obj
//   meshes.extension = ".obj";
//   meshes.fromFile = ReadObjMesh;
//   RegisterAssetLoader("mesh", meshes);
// The program registers the engine's kinds (app/modules.cpp): materials from materials.json,
// meshes from meshes/*.obj, clips from clips/*.json, animator controllers from animators/*.json.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/asset.h"

namespace bz {

// Builds an asset from its description; returns the problem, empty on success (then out is set).
using AssetJsonLoader = std::function<std::string(const nlohmann::json& description, std::shared_ptr<Asset>& out)>;
// Builds an asset from a file inside assets/ (already checked to stay inside).
using AssetFileLoader = std::function<std::string(const std::filesystem::path& file, std::shared_ptr<Asset>& out)>;

struct AssetKindLoader {
    // A file under assets/ holding every asset of the kind: an object of name -> description,
    // or a list of descriptions that each carry a "name". Empty: none.
    std::string table;
    // A folder under assets/ with one file per asset, named after it ("clips/run.json" for
    // "run"; names may hold sub-folders). Empty: none.
    std::string folder;
    // Extension of the folder's files. ".json" files go to fromJson, others to fromFile.
    std::string extension = ".json";
    AssetJsonLoader fromJson;
    AssetFileLoader fromFile;
    // Gives a loaded asset the content of the same asset read again (hot reload), so that
    // everything holding it sees the change; both are of the kind's class. Empty: the kind
    // is read once, at start.
    std::function<void(Asset& loaded, Asset& fresh)> replace;
};

// Replaces any earlier loader of the kind.
void RegisterAssetLoader(std::string kind, AssetKindLoader loader);
void UnregisterAssetLoader(std::string_view kind);
const AssetKindLoader* FindAssetLoader(std::string_view kind);
const std::map<std::string, AssetKindLoader, std::less<>>& AssetLoaders();

// A project settings file under assets/ (the physics layer matrix): read when the scene list
// loads and checked by ValidateAll. The reader returns the problem, empty on success; a
// missing file is skipped.
using SettingsFileReader = std::function<std::string(const std::filesystem::path& file)>;
void RegisterSettingsFile(std::string relative, SettingsFileReader read);
const std::map<std::string, SettingsFileReader, std::less<>>& SettingsFiles();

// For a loader that names other assets (a controller's clips): the asset of that name from
// the same assets folder, loaded on first use. Null outside a loader's call or when there is
// no such asset.
std::shared_ptr<Asset> FindAssetWhileLoading(std::string_view kind, std::string_view name);

}  // namespace bz
