// A node of the scene: a name, a layer, an active flag, a transform and components.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace bz {

struct TypeInfo;

class GameObject final : public Object {
public:
    ~GameObject() override;

    // A new, empty object in the current world (at the origin, active).
    static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);
    // The first active object with this name (or path "A/B") in the current world.
    static GameObject* Find(std::string_view nameOrPath);

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool value);

    Transform* transform() const { return transform_; }
    // The world that runs this object's hooks; null for objects of a template.
    World* world() const { return world_; }

    // Adds a component; on an active object of a live world its creation step runs now.
    template <class T>
    T* AddComponent() {
        std::unique_ptr<T> owned;
        {
            ObjectTable::Filling filling(table());
            owned = std::make_unique<T>();
        }
        T* raw = owned.get();
        Attach(std::move(owned));
        return raw;
    }
    Component* AddComponent(const TypeInfo& type);

    // The first live component that is a T. The answer (also "none") is remembered per
    // type until a component is added or goes, so the UI and game code asking every frame
    // pay no casts.
    template <class T>
    T* GetComponent() const {
        const void* key = &typeid(T);
        for (const Lookup& l : lookups_)
            if (l.type == key && l.revision == componentsRevision_) return static_cast<T*>(l.found);
        T* found = nullptr;
        for (const auto& c : components_)
            if (!c->destroyed())
                if (T* t = dynamic_cast<T*>(c.get())) {
                    found = t;
                    break;
                }
        Remember(key, const_cast<void*>(static_cast<const void*>(found)));
        return found;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (const auto& c : components_)
            if (!c->destroyed())
                if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    // This object, then its ancestors.
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = transform_; t; t = t->parent())
            if (T* c = t->gameObject()->GetComponent<T>()) return c;
        return nullptr;
    }
    // This object, then its descendants depth first; inactive ones only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_ && world_) return nullptr;
        if (T* c = GetComponent<T>()) return c;
        for (Transform* child : transform_->rawChildren()) {
            GameObject* go = child->gameObject();
            if (go->destroyed()) continue;
            if (T* c = go->GetComponentInChildren<T>(includeInactive)) return c;
        }
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_ && world_) return;
        GetComponents<T>(out);
        for (Transform* child : transform_->rawChildren())
            if (!child->gameObject()->destroyed()) child->gameObject()->GetComponentsInChildren<T>(out, includeInactive);
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Marks the object to survive scene loads.
    void DontDestroyOnLoad() { keepOnLoad_ = true; }
    bool keepsOnLoad() const { return keepOnLoad_; }

private:
    friend class World;
    friend class Transform;
    friend class Template;
    GameObject(World* world, std::string name);
    // The table of this object's id: its world's or its template's.
    ObjectTable& table() const;
    void Attach(std::unique_ptr<Component> c);
    void RefreshActive(bool parentActive);
    void Remember(const void* type, void* found) const;
    // A component was added or destroyed: forget every remembered lookup.
    void ComponentsChanged() { ++componentsRevision_; }

    struct Lookup {
        const void* type = nullptr;  // &typeid of the asked type
        void* found = nullptr;       // the answer, already cast to that type
        uint32_t revision = 0;
    };

    std::string name_;
    std::string tag_;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool keepOnLoad_ = false;
    World* world_ = nullptr;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    uint32_t componentsRevision_ = 1;
    mutable std::array<Lookup, 8> lookups_{};
    mutable uint8_t nextLookup_ = 0;
    size_t storeIndex_ = 0;  // place in its owner's store
};

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInParent() const {
    return gameObject_->GetComponentInParent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}

}  // namespace bz
