#include "engine/core/object.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace bz {

namespace detail {
std::atomic<ObjectTable*> objectTables[kMaxObjectTables];
}  // namespace detail

namespace {

// Numbers of tables, handed out and taken back under a lock (tables come and go with worlds
// and templates, never in a frame). Fresh numbers go first, then freed ones, oldest first: a
// number comes back only after every other has been used, so that a handle into a gone table
// would have to outlive billions of tables before its table's generation comes round again.
// Never destroyed: tables of cached templates and pools go after this file's statics at exit.
struct TableNumbers {
    std::mutex mutex;
    uint16_t generations[detail::kMaxObjectTables] = {};
    uint16_t freed[detail::kMaxObjectTables] = {};  // a ring, oldest at freedFirst
    uint32_t freedFirst = 0;
    uint32_t freedCount = 0;
    uint32_t next = 1;  // number 0 is never used, so that a zero id names no table
};

TableNumbers& Numbers() {
    static TableNumbers& numbers = *new TableNumbers;
    return numbers;
}

thread_local ObjectTable* filling = nullptr;

// The table of objects made on this thread outside any world or template.
ObjectTable& ThreadTable() {
    thread_local ObjectTable table;
    return table;
}

ObjectTable& TableForNewObjects() { return filling ? *filling : ThreadTable(); }

}  // namespace

ObjectTable::ObjectTable() : slots_(1) {
    TableNumbers& n = Numbers();
    std::lock_guard lock(n.mutex);
    uint32_t number;
    if (n.next < detail::kMaxObjectTables) {
        number = n.next++;
    } else if (n.freedCount > 0) {
        number = n.freed[n.freedFirst];
        n.freedFirst = (n.freedFirst + 1) % detail::kMaxObjectTables;
        --n.freedCount;
    } else {
        std::fprintf(stderr, "more than %zu object tables (worlds and templates) at once\n",
                     detail::kMaxObjectTables - 1);
        std::abort();
    }
    uint16_t& generation = n.generations[number];
    if (++generation == 0) generation = 1;  // generation 0 would match a default id's
    number_ = static_cast<uint16_t>(number);
    generation_ = generation;
    detail::objectTables[number].store(this, std::memory_order_release);
}

ObjectTable::~ObjectTable() {
    TableNumbers& n = Numbers();
    std::lock_guard lock(n.mutex);
    detail::objectTables[number_].store(nullptr, std::memory_order_release);
    n.freed[(n.freedFirst + n.freedCount) % detail::kMaxObjectTables] = number_;
    ++n.freedCount;
}

ObjectId ObjectTable::Add(Object* object) {
    uint32_t index;
    if (!freeList_.empty()) {
        index = freeList_.back();
        freeList_.pop_back();
    } else {
        index = static_cast<uint32_t>(slots_.size());
        slots_.push_back(Slot{});
    }
    slots_[index].object = object;
    return {index, slots_[index].generation, number_, generation_};
}

void ObjectTable::Remove(ObjectId id) {
    Slot& s = slots_[id.index];
    s.object = nullptr;
    ++s.generation;
    freeList_.push_back(id.index);
}

ObjectTable::Filling::Filling(ObjectTable& table) : previous_(filling) { filling = &table; }
ObjectTable::Filling::~Filling() { filling = previous_; }

Object::Object() : id_(TableForNewObjects().Add(this)) {}

Object::~Object() {
    // The table may be gone already (a thread's own at its exit): then there is nothing to free.
    if (ObjectTable* t = ObjectTable::Of(id_)) t->Remove(id_);
}

std::string PrettyTypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    // Drop template arguments' namespaces too: keep what follows the last "::" outside <>.
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '<') ++depth;
        if (name[i] == '>') --depth;
        if (depth == 0 && name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') start = i + 2;
    }
    return name.substr(start);
}

}  // namespace bz
