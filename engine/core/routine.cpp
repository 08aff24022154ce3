#include "engine/core/routine.h"

#include <array>
#include <new>

namespace bz::detail {

namespace {

constexpr std::size_t kClassBytes = 64;  // frames are rounded up to a multiple of this
constexpr std::size_t kClasses = 32;     // so frames of up to 2 KiB are recycled

// A freed frame holds the link to the next free one of its class.
struct FreeFrame {
    FreeFrame* next;
};

// Per thread, so that worlds stepping on two threads never share a list; a thread's frames
// go back to the heap when it ends.
struct FreeLists {
    std::array<FreeFrame*, kClasses> heads{};
    ~FreeLists() {
        for (FreeFrame*& head : heads)
            while (FreeFrame* f = head) {
                head = f->next;
                ::operator delete(f);
            }
    }
};
thread_local FreeLists freeLists;

std::size_t ClassOf(std::size_t size) { return (size + kClassBytes - 1) / kClassBytes - 1; }

}  // namespace

void* AllocateRoutineFrame(std::size_t size) {
    const std::size_t c = ClassOf(size ? size : 1);
    if (c >= kClasses) return ::operator new(size);
    FreeFrame*& head = freeLists.heads[c];
    if (FreeFrame* f = head) {
        head = f->next;
        return f;
    }
    return ::operator new((c + 1) * kClassBytes);
}

void FreeRoutineFrame(void* frame, std::size_t size) noexcept {
    if (!frame) return;
    const std::size_t c = ClassOf(size ? size : 1);
    if (c >= kClasses) {
        ::operator delete(frame);
        return;
    }
    FreeFrame*& head = freeLists.heads[c];
    head = new (frame) FreeFrame{head};
}

}  // namespace bz::detail
