// Time-sliced routines as C++20 coroutines.
//
//   Routine Blink() { while (true) { Toggle(); co_await WaitForSeconds{0.5f}; } }
//   handle = StartRoutine(Blink());   // the first step runs inside this call
//
// A routine belongs to the component that started it and stops with it (deactivation of
// its object, destruction). Waits resume in the frame's routine step (after the per-frame
// hooks), or after rendering for EndOfFrame, and always on a later frame than the one in
// which the wait began.
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>

namespace bz {

namespace detail {
// Coroutine frames by size class, recycled on the thread that freed them (a world runs on
// one thread); frames larger than the biggest class go to the heap.
void* AllocateRoutineFrame(std::size_t size);
void FreeRoutineFrame(void* frame, std::size_t size) noexcept;
}  // namespace detail

class Component;

enum class WaitKind : uint8_t { None, NextFrame, Seconds, EndOfFrame };

class Routine {
public:
    struct promise_type {
        // Frames come from the engine's routine frame pool (routine.cpp), so a routine
        // started every frame (a field-of-view kick, a flash) costs no heap allocation.
        static void* operator new(std::size_t size) { return detail::AllocateRoutineFrame(size); }
        static void operator delete(void* frame, std::size_t size) noexcept { detail::FreeRoutineFrame(frame, size); }

        WaitKind wait = WaitKind::None;
        double wakeTime = 0.0;   // for Seconds, in Time::time
        int64_t waitFrame = 0;   // frame in which the wait began
        Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = o.handle_;
            o.handle_ = {};
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    // Hands the coroutine frame over to the scheduler.
    Handle Release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

private:
    Handle handle_;
};

// Handle of a started routine; stale once the routine ended or was stopped.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

namespace detail {
int64_t CurrentFrame();
double CurrentTime();
}  // namespace detail

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = WaitKind::NextFrame;
        h.promise().waitFrame = detail::CurrentFrame();
    }
    void await_resume() const noexcept {}
};

struct WaitForSeconds {
    float seconds = 0.0f;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = WaitKind::Seconds;
        h.promise().waitFrame = detail::CurrentFrame();
        h.promise().wakeTime = detail::CurrentTime() + seconds;
    }
    void await_resume() const noexcept {}
};

struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = WaitKind::EndOfFrame;
        h.promise().waitFrame = detail::CurrentFrame();
    }
    void await_resume() const noexcept {}
};

}  // namespace bz
