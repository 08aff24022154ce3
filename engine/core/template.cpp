/*
 * Builds a template's objects outside any scene, the first one made becoming the root that later
 * ones hang under, and trades whole hierarchies between templates.
 */
#include "engine/core/template.h"

namespace bz {

Template::Template() = default;
Template::~Template() {
    // Children before parents is not needed: nothing runs hooks on template objects.
    objects_.clear();
}

GameObject* Template::root() {
    if (!root_) root_ = CreateObject(name.empty() ? "Template" : name);
    return root_;
}

GameObject* Template::CreateObject(std::string objectName, Transform* parent) {
    ObjectTable::Filling filling(*objectTable_);
    auto owned = std::unique_ptr<GameObject>(new GameObject(nullptr, std::move(objectName)));
    GameObject* go = owned.get();
    objects_.push_back(std::move(owned));
    // With no root yet, parent stays null and the new object becomes the root below. Passing false
    // keeps its local values as they are.
    if (!parent && root_) parent = root_->transform();
    if (parent) go->transform()->SetParent(parent, false);
    if (!root_) root_ = go;
    return go;
}

void Template::TakeHierarchyOf(Template& fresh) {
    std::swap(objectTable_, fresh.objectTable_);
    std::swap(objects_, fresh.objects_);
    std::swap(root_, fresh.root_);
}

}  // namespace bz
