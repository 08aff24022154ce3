/*
 * Keeps two process-wide registries, asset loaders by kind and settings readers by path, each in a
 * function-local static map that is built on first use, so code may register during static
 * initialisation in any order.
 */
#include "engine/io/asset_loaders.h"

namespace bz {

namespace {
std::map<std::string, AssetKindLoader, std::less<>>& Table() {
    static std::map<std::string, AssetKindLoader, std::less<>> table;
    return table;
}
}  // namespace

void RegisterAssetLoader(std::string kind, AssetKindLoader loader) { Table()[std::move(kind)] = std::move(loader); }

void UnregisterAssetLoader(std::string_view kind) {
    auto it = Table().find(kind);
    if (it != Table().end()) Table().erase(it);
}

// The pointer stays valid while other kinds come and go, since map nodes do not move, but not past
// UnregisterAssetLoader of this kind.
const AssetKindLoader* FindAssetLoader(std::string_view kind) {
    auto it = Table().find(kind);
    return it == Table().end() ? nullptr : &it->second;
}

const std::map<std::string, AssetKindLoader, std::less<>>& AssetLoaders() { return Table(); }

namespace {
std::map<std::string, SettingsFileReader, std::less<>>& SettingsTable() {
    static std::map<std::string, SettingsFileReader, std::less<>> table;
    return table;
}
}  // namespace

void RegisterSettingsFile(std::string relative, SettingsFileReader read) {
    SettingsTable()[std::move(relative)] = std::move(read);
}

const std::map<std::string, SettingsFileReader, std::less<>>& SettingsFiles() { return SettingsTable(); }

}  // namespace bz
