// Weak, generation-checked handle to a game object or component. Reads as none once its
// target is destroyed; never dangles. Keep these, not raw pointers, across frames.
#pragma once

#include <type_traits>

#include "engine/core/object.h"

namespace bz {

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : id_(p ? p->id() : ObjectId{}) {}
    Ref(T& p) : id_(p.id()) {}
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& o) : id_(o.id()) {}

    T* get() const {
        Object* o = Object::Resolve(id_);
        return o ? static_cast<T*>(o) : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    operator T*() const { return get(); }

    ObjectId id() const { return id_; }
    // Same target (or both none), whether or not it is still alive.
    bool operator==(const Ref& o) const { return id_ == o.id_; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    void reset() { id_ = {}; }

private:
    ObjectId id_;
};

}  // namespace bz
