/*
 * Builds up a game object's components and carries active changes down the hierarchy. Both forms
 * of AddComponent end in Attach, which links the component to the object and then hands it to the
 * world, if there is one. SetActive changes the object's own flag; RefreshActive combines it with
 * the parent's state and repeats this for the children.
 */
#include "engine/core/game_object.h"

#include <cassert>

#include "engine/core/type_info.h"
#include "engine/core/world.h"

namespace bz {

GameObject::GameObject(World* world, std::string name) : name_(std::move(name)), world_(world) {
    auto t = std::make_unique<Transform>();
    transform_ = t.get();
    t->gameObject_ = this;
    components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name, Transform* parent) {
    return World::current()->CreateObject(std::move(name), parent);
}

GameObject* GameObject::Find(std::string_view nameOrPath) { return World::current()->Find(nameOrPath); }

ObjectTable& GameObject::table() const {
    // An object's table lives as long as the object: its world or template owns both.
    return *ObjectTable::Of(id());
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // Every way to add a component makes it while its object's table is being filled, so
    // that it goes with the object's world or template.
    assert(ObjectTable::Of(raw->id()) == &table());
    raw->gameObject_ = this;
    raw->type_ = TypeRegistry::Get().Find(std::type_index(typeid(*raw)));
    components_.push_back(std::move(c));
    // Goes before Register, since a hook run there may call GetComponent and must not get a
    // remembered "none".
    ComponentsChanged();
    if (world_) world_->Register(raw);
}

void GameObject::Remember(const void* type, void* found) const {
    // Slots are reused in turn: with eight, the ninth answer overwrites the first. The revision
    // stamp makes answers from before a component change miss.
    Lookup& slot = lookups_[nextLookup_];
    nextLookup_ = static_cast<uint8_t>((nextLookup_ + 1) % lookups_.size());
    slot = {type, found, componentsRevision_};
}

Component* GameObject::AddComponent(const TypeInfo& type) {
    if (!type.create) return nullptr;
    ObjectTable::Filling filling(table());
    auto c = type.create();
    Component* raw = c.get();
    Attach(std::move(c));
    return raw;
}

void GameObject::SetActive(bool value) {
    if (activeSelf_ == value) return;
    activeSelf_ = value;
    Transform* p = transform_->parent();
    RefreshActive(p ? p->gameObject()->activeInHierarchy() : true);
}

void GameObject::RefreshActive(bool parentActive) {
    bool now = parentActive && activeSelf_ && !destroyed();
    // Descendants depend on this object only through its effective state, so an unchanged one ends
    // the walk. A child whose own flag is off stays inactive when its parent comes on.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    if (world_) {
        if (now) {
            world_->Awaken(this);
        } else {
            for (auto& c : components_) world_->DeactivateComponent(c.get(), true);
        }
    }
    for (Transform* child : transform_->rawChildren()) child->gameObject()->RefreshActive(now);
}

}  // namespace bz
