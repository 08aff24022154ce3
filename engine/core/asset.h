// Shared, named resources: materials, meshes, fonts, animation clips, templates.
// Each asset class names its kind in kAssetKind; fields of type std::shared_ptr<A> are
// set in scene files by the asset's name.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace bz {

class Asset {
public:
    virtual ~Asset() = default;
    std::string name;
};

// Process-wide table of named assets, by kind. Adding and finding take a lock: levels
// loading on two threads add the same assets at once.
class AssetRegistry {
public:
    static AssetRegistry& Get();

    void Add(std::string_view kind, std::shared_ptr<Asset> asset);
    std::shared_ptr<Asset> Find(std::string_view kind, std::string_view name) const;
    template <class A>
    std::shared_ptr<A> Find(std::string_view name) const {
        return std::static_pointer_cast<A>(Find(A::kAssetKind, name));
    }
    template <class A>
    void Add(std::shared_ptr<A> asset) {
        Add(A::kAssetKind, std::move(asset));
    }
    // Every asset of a kind, by name (for tools on the one thread that loads: not locked).
    const std::map<std::string, std::shared_ptr<Asset>, std::less<>>* All(std::string_view kind) const;
    void Clear();

private:
    mutable std::mutex lock_;
    std::map<std::string, std::map<std::string, std::shared_ptr<Asset>, std::less<>>, std::less<>> byKind_;
};

}  // namespace bz
