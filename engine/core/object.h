// Base of everything that lives in a scene or a template: game objects and components.
// Every object has a generation-checked id, so that handles (Ref<T>) to a destroyed object
// read as none instead of dangling. Ids live in tables owned by what owns the objects: each
// World has one, each Template has one, and each thread has its own for objects made outside
// both (bare objects of tests). An id names its table, so a handle resolves wherever its
// target lives (a scene's prefab field names a template's root), whichever world is current,
// and reads as none once the table has gone with its world or template. Two worlds on two
// threads share nothing here but the list of tables, whose lookup is one atomic load.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

namespace bz {

struct ObjectId {
    uint32_t index = 0;  // slot in its table; 0 means none
    uint32_t generation = 0;
    uint16_t table = 0;  // the table's place in the process's list of tables
    uint16_t tableGeneration = 0;
    constexpr bool operator==(const ObjectId&) const = default;
};

class Object;

// The ids of one owner's objects: slots with generations, reused through a free list. Only
// the thread that runs the owner makes and destroys objects in it.
class ObjectTable {
public:
    ObjectTable();
    // Ids of objects still listed read as none from now on.
    ~ObjectTable();
    ObjectTable(const ObjectTable&) = delete;
    ObjectTable& operator=(const ObjectTable&) = delete;

    // The table an id belongs to, or null when that table is gone.
    static ObjectTable* Of(ObjectId id);
    size_t liveObjects() const { return slots_.size() - 1 - freeList_.size(); }

    // While one is open, objects made on this thread take their ids from the given table
    // (the world or template that is filling itself); they nest.
    class Filling {
    public:
        explicit Filling(ObjectTable& table);
        ~Filling();
        Filling(const Filling&) = delete;
        Filling& operator=(const Filling&) = delete;

    private:
        ObjectTable* previous_;
    };

private:
    friend class Object;
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 1;
    };
    ObjectId Add(Object* object);
    void Remove(ObjectId id);
    Object* Find(ObjectId id) const;

    std::vector<Slot> slots_;  // slot 0 is never used, so that a zero index means none
    std::vector<uint32_t> freeList_;
    uint16_t number_ = 0;  // place in the list of tables
    uint16_t generation_ = 0;
};

namespace detail {
// The process's list of tables, by number; null where none is. Never destroyed, so ids
// resolve (as none) even while statics go at exit.
inline constexpr size_t kMaxObjectTables = 1u << 16;
extern std::atomic<ObjectTable*> objectTables[kMaxObjectTables];
}  // namespace detail

class Object {
public:
    // Takes an id in the table being filled on this thread, or the thread's own.
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId id() const { return id_; }
    // True from the moment Destroy was called on it (memory goes at the end of the frame).
    bool destroyed() const { return destroyed_; }

    // The object behind an id, or null when it was destroyed, never existed or its table
    // (world, template) is gone.
    static Object* Resolve(ObjectId id) {
        const ObjectTable* t = ObjectTable::Of(id);
        return t ? t->Find(id) : nullptr;
    }

protected:
    friend class World;
    void MarkDestroyed() { destroyed_ = true; }

private:
    friend class ObjectTable;
    ObjectId id_;
    bool destroyed_ = false;
};

inline ObjectTable* ObjectTable::Of(ObjectId id) {
    ObjectTable* t = detail::objectTables[id.table].load(std::memory_order_acquire);
    return t && t->generation_ == id.tableGeneration ? t : nullptr;
}

inline Object* ObjectTable::Find(ObjectId id) const {
    if (id.index == 0 || id.index >= slots_.size()) return nullptr;
    const Slot& s = slots_[id.index];
    if (s.generation != id.generation || !s.object || s.object->destroyed_) return nullptr;
    return s.object;
}

// Readable class name without namespaces ("GameManager" for game::GameManager).
std::string PrettyTypeName(const std::type_info& type);

}  // namespace bz
