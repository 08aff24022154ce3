// A template: a prepared hierarchy of objects kept outside the scene (no hooks run on
// it), copied into the scene with World::Instantiate.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/game_object.h"

namespace bz {

class Template : public Asset {
public:
    static constexpr const char* kAssetKind = "template";

    Template();
    ~Template() override;

    // The hierarchy's root; made on first use.
    GameObject* root();
    const GameObject* root() const { return root_; }
    // A new object of this template (under parent, or the root when parent is null and the
    // root exists already).
    GameObject* CreateObject(std::string name, Transform* parent = nullptr);

private:
    std::vector<std::unique_ptr<GameObject>> objects_;
    GameObject* root_ = nullptr;
};

}  // namespace bz
