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
    const ObjectTable& objectTable() const { return *objectTable_; }

    // Takes fresh's hierarchy in place of this one's (a template file changed on disk):
    // copies made from now on are of the new hierarchy, and whatever holds this template
    // keeps holding it. The old objects go with fresh; handles to them read as none then.
    void TakeHierarchyOf(Template& fresh);

private:
    // Declared first so that it goes last, after every object; held by pointer so that a
    // hierarchy and the table of its ids change hands together.
    std::unique_ptr<ObjectTable> objectTable_ = std::make_unique<ObjectTable>();
    std::vector<std::unique_ptr<GameObject>> objects_;
    GameObject* root_ = nullptr;
};

}  // namespace bz
