// Base of everything that lives in a scene or a template: game objects and components.
// Every object has a generation-checked id in a process-wide table, so that handles
// (Ref<T>) to a destroyed object read as none instead of dangling.
#pragma once

#include <cstdint>
#include <string>
#include <typeinfo>

namespace bz {

struct ObjectId {
    uint32_t index = 0;  // 0 means none
    uint32_t generation = 0;
    constexpr bool operator==(const ObjectId&) const = default;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId id() const { return id_; }
    // True from the moment Destroy was called on it (memory goes at the end of the frame).
    bool destroyed() const { return destroyed_; }

    // The object behind an id, or null when it was destroyed or never existed.
    static Object* Resolve(ObjectId id);

protected:
    friend class World;
    void MarkDestroyed() { destroyed_ = true; }

private:
    ObjectId id_;
    bool destroyed_ = false;
};

// Readable class name without namespaces ("GameManager" for game::GameManager).
std::string PrettyTypeName(const std::type_info& type);

}  // namespace bz
