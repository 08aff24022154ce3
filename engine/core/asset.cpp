/*
 * Holds one process-wide table from kind to name to shared asset. Add, Find and Clear share one
 * lock; All hands out a pointer into the table without it.
 */
#include "engine/core/asset.h"

namespace bz {

AssetRegistry& AssetRegistry::Get() {
    static AssetRegistry registry;
    return registry;
}

void AssetRegistry::Add(std::string_view kind, std::shared_ptr<Asset> asset) {
    std::lock_guard<std::mutex> hold(lock_);
    auto& names = byKind_[std::string(kind)];
    // A name already present is overwritten; holders of the earlier asset keep it alive.
    names[asset->name] = std::move(asset);
}

std::shared_ptr<Asset> AssetRegistry::Find(std::string_view kind, std::string_view name) const {
    std::lock_guard<std::mutex> hold(lock_);
    auto k = byKind_.find(kind);
    if (k == byKind_.end()) return nullptr;
    auto n = k->second.find(name);
    return n == k->second.end() ? nullptr : n->second;
}

const std::map<std::string, std::shared_ptr<Asset>, std::less<>>* AssetRegistry::All(std::string_view kind) const {
    auto k = byKind_.find(kind);
    // Clear leaves this pointer dangling.
    return k == byKind_.end() ? nullptr : &k->second;
}

void AssetRegistry::Clear() {
    std::lock_guard<std::mutex> hold(lock_);
    byKind_.clear();
}

}  // namespace bz
