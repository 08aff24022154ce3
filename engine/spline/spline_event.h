// A list of listeners to one kind of change, for the spline and its curves.
//
// Subscribe returns a Subscription that removes its listener when it is reset or
// destroyed, so a listener that goes away first never gets called, and a subscription
// that outlives its event (a curve removed with its node) is simply inert. Listeners may
// subscribe or unsubscribe while the event is being raised; those added during a raise
// are first called on the next one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace bz {

namespace detail {

template <class... Args>
struct ListenerList {
    struct Entry {
        uint64_t token = 0;
        std::function<void(Args...)> callback;
    };
    std::vector<Entry> entries;
    uint64_t nextToken = 1;
    int raising = 0;
    bool hasDead = false;

    void Remove(uint64_t token) {
        for (auto& e : entries)
            if (e.token == token) {
                e.token = 0;
                e.callback = nullptr;
                hasDead = true;
            }
        Compact();
    }
    void Compact() {
        if (raising > 0 || !hasDead) return;
        std::erase_if(entries, [](const Entry& e) { return e.token == 0; });
        hasDead = false;
    }
};

}  // namespace detail

// Keeps one listener subscribed; move-only. Reset() or destruction unsubscribes.
class Subscription {
public:
    Subscription() = default;
    Subscription(std::function<void()> unsubscribe) : unsubscribe_(std::move(unsubscribe)) {}
    Subscription(Subscription&& o) noexcept : unsubscribe_(std::exchange(o.unsubscribe_, nullptr)) {}
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            Reset();
            unsubscribe_ = std::exchange(o.unsubscribe_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }

    void Reset() {
        if (auto f = std::exchange(unsubscribe_, nullptr)) f();
    }
    explicit operator bool() const { return unsubscribe_ != nullptr; }

private:
    std::function<void()> unsubscribe_;
};

template <class... Args>
class SplineEvent {
public:
    SplineEvent() = default;
    // A copied owner (a spline copied from a template) starts with no listeners.
    SplineEvent(const SplineEvent&) : list_(std::make_shared<List>()) {}
    SplineEvent& operator=(const SplineEvent&) { return *this; }

    [[nodiscard]] Subscription Subscribe(std::function<void(Args...)> callback) {
        uint64_t token = list_->nextToken++;
        list_->entries.push_back({token, std::move(callback)});
        std::weak_ptr<List> weak = list_;
        return Subscription([weak, token] {
            if (auto l = weak.lock()) l->Remove(token);
        });
    }

    void Raise(Args... args) {
        // Holding the list keeps it alive if a listener destroys the event's owner.
        std::shared_ptr<List> keep = list_;
        ++keep->raising;
        size_t count = keep->entries.size();
        for (size_t i = 0; i < count; ++i) {
            if (keep->entries[i].token == 0) continue;
            auto callback = keep->entries[i].callback;
            callback(args...);
        }
        --keep->raising;
        keep->Compact();
    }

    size_t listenerCount() const {
        size_t n = 0;
        for (const auto& e : list_->entries) n += e.token != 0;
        return n;
    }

private:
    using List = detail::ListenerList<Args...>;
    std::shared_ptr<List> list_ = std::make_shared<List>();
};

}  // namespace bz
