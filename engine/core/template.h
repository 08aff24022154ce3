// A template: a prepared hierarchy of objects kept outside the scene (no hooks run on
// it), copied into the scene with World::Instantiate. Its objects' ids live in its own
// table, so scene objects' Refs to them resolve whatever world is current.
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

    // The ids of this template's objects.
    const ObjectTable& objectTable() const { return objectTable_; }

private:
    // Declared first so that it goes last, after every object.
    ObjectTable objectTable_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    GameObject* root_ = nullptr;
};

}  // namespace bz
