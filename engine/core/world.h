// The world: the loaded scene's objects, the frame loop, routines, delayed calls and the
// scene list. One frame, in this order:
//   1. input (systems' PollInput)
//   2. Start of components that became enabled since the last frame
//   3. physics: the frame time (capped at Time::maximumDeltaTime) is accumulated; each
//      fixed step runs FixedUpdate hooks, then the systems' PhysicsStep
//   4. Update
//   5. due delayed calls, then routines waiting for a frame or for seconds
//   6. LateUpdate
//   7. rendering (systems' Render)
//   8. routines waiting for the end of the frame
//   9. destroyed objects are released; a requested scene load happens
// Within steps 1, 3 and 7 the systems run in their SystemOrder, never in the order a scene
// happened to make them.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/call_site.h"
#include "engine/core/game_object.h"
#include "engine/core/routine.h"
#include "engine/core/template.h"
#include "engine/core/time.h"

namespace bz {

// Each system's fixed place in the frame. Within a step of the frame, systems run in this
// order (lower first):
//   input step:   Input reads this frame's events, then Ui hit-tests the pointer
//   physics step: Navigation moves the crowd's agents, then Physics pushes moved bodies
//                 (agents' kinematic bodies follow them in the same step), simulates,
//                 pulls and reports triggers
//   render step:  Ui lays out and builds its draw lists, Audio places the listener and
//                 sources, Render draws cameras and then the UI
enum class SystemOrder : int { Input = 0, Ui = 1, Navigation = 2, Physics = 3, Audio = 4, Render = 5 };

// An engine module hooked into the frame (physics, input, rendering...).
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    // Where the system runs within each step of the frame.
    virtual SystemOrder order() const = 0;
    virtual void PollInput() {}
    virtual void PhysicsStep(float /*dt*/) {}
    virtual void Render() {}
    // After the old scene's objects are gone, before the new scene is built.
    virtual void OnSceneUnloaded() {}
    // After a scene is built (its creation steps have run), before its first frame.
    virtual void OnSceneLoaded() {}
};

// Builds one scene into the world; returns an error text, empty on success.
using SceneBuilder = std::function<std::string(World&)>;

struct SceneEntry {
    std::string name;
    SceneBuilder build;
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world that game code talks to on this thread (the last one made current on it; the
    // newest by default). Each thread has its own, so worlds on two threads never meet.
    static World* current() { return current_; }
    void MakeCurrent() { current_ = this; }

    GameObject* CreateObject(std::string name = "GameObject", Transform* parent = nullptr);

    // Copies a template (or any object's hierarchy) into the scene. References inside the
    // copied hierarchy point into the copy. Creation steps run once the whole copy exists.
    // A position or rotation that is not finite is refused as a transform refuses it: the copy
    // stays at the origin, unrotated.
    GameObject* Instantiate(const GameObject& original, const Vec3& position, const Quat& rotation,
                            CallSite from = {});
    GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
    GameObject* Instantiate(const Template& t, const Vec3& position, const Quat& rotation,
                            CallSite from = {});
    GameObject* Instantiate(const Template& t, Transform* parent = nullptr);

    // Counts as gone at once; memory is released at the end of the frame.
    void Destroy(GameObject* object);
    void Destroy(Component* component);
    // Removes the component now (it can no longer be found); memory still goes at frame end.
    void DestroyImmediate(Component* component);

    // Active objects only, in creation order.
    GameObject* Find(std::string_view nameOrPath) const;
    template <class T>
    T* FindObjectOfType() const {
        for (Component* c : components_)
            if (c && !c->destroyed() && c->gameObject()->activeInHierarchy())
                if (T* t = dynamic_cast<T*>(c)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType() const {
        std::vector<T*> out;
        for (Component* c : components_)
            if (c && !c->destroyed() && c->gameObject()->activeInHierarchy())
                if (T* t = dynamic_cast<T*>(c)) out.push_back(t);
        return out;
    }
    Component* FindObjectOfType(const TypeInfo& type) const;

    // The enabled components of one kind on active objects of this world (cameras,
    // renderers, canvases...), in enabling order. The components keep it themselves, from
    // OnEnable and OnDisable (Enable / Disable below), so every world has its own lists.
    template <class T>
    std::vector<T*>& EnabledList() {
        const size_t index = EnabledListIndex<T>();
        if (index >= enabledLists_.size()) enabledLists_.resize(index + 1);
        if (!enabledLists_[index]) enabledLists_[index] = std::make_unique<TypedList<T>>();
        return static_cast<TypedList<T>*>(enabledLists_[index].get())->items;
    }
    template <class T>
    void Enable(T* c) {
        EnabledList<T>().push_back(c);
    }
    template <class T>
    void Disable(T* c) {
        std::erase(EnabledList<T>(), c);
    }
    // What an engine module keeps for this world alone (the input's state, the physics
    // settings...): made with T's defaults at the first use, gone with the world. The
    // module's static calls read the current world's.
    template <class T>
    T& State() {
        const size_t index = StateIndex<T>();
        if (index >= states_.size()) states_.resize(index + 1);
        if (!states_[index]) states_[index] = std::make_unique<Held<T>>();
        return static_cast<Held<T>*>(states_[index].get())->value;
    }
    // The current world's State<T>(), or none when no world is current on this thread.
    template <class T>
    static T* CurrentState() {
        return current_ ? &current_->State<T>() : nullptr;
    }
    // The ids of this world's objects.
    const ObjectTable& objectTable() const { return objectTable_; }
    // Every live object, in creation order.
    std::vector<GameObject*> AllObjects() const;
    size_t objectCount() const { return objects_.size(); }

    // Runs one frame of frameSeconds.
    void Step(float frameSeconds);
    int64_t frame() const { return frame_; }

    // The world owns its systems; they outlive every object of the world. A system takes
    // its place by its order(), after those of the same order.
    template <class S, class... Args>
    S* AddSystem(Args&&... args) {
        auto owned = std::make_unique<S>(std::forward<Args>(args)...);
        S* raw = owned.get();
        InsertSystem(std::move(owned));
        return raw;
    }
    template <class S>
    S* FindSystem() const {
        for (const auto& s : systems_)
            if (S* t = dynamic_cast<S*>(s.get())) return t;
        return nullptr;
    }

    // Scene list in build order.
    void SetScenes(std::vector<SceneEntry> scenes) { scenes_ = std::move(scenes); }
    int sceneCount() const { return static_cast<int>(scenes_.size()); }
    int activeSceneIndex() const { return activeScene_; }
    // Replaces the current scene at the end of this frame.
    void LoadScene(int index);
    // Replaces the current scene now (start-up and tests); returns an error text, or empty.
    std::string LoadSceneNow(int index);
    // The error of the last scene load requested with LoadScene, or empty.
    const std::string& lastSceneError() const { return lastSceneError_; }
    // Destroys every object not marked to survive loads, and releases them.
    void ClearScene();

    // How many components the world still calls each per-frame hook on (physics step,
    // frame, after frame): a component leaves a hook's list at its first call when its kind
    // has no such hook. For tests and benchmarks.
    struct FrameHookCounts {
        size_t fixedUpdate = 0, update = 0, lateUpdate = 0;
    };
    FrameHookCounts frameHookCounts() const { return {fixedUpdates_.size(), updates_.size(), lateUpdates_.size()}; }

    // Sends OnApplicationQuit to every live component.
    void Quit();
    bool quitRequested() const { return quitRequested_; }
    void RequestQuit() { quitRequested_ = true; }

    // Creation steps of objects made inside a batch wait for its end, then run in order.
    void BeginBatch() { ++batchDepth_; }
    void EndBatch();

private:
    friend class GameObject;
    friend class Component;

    struct ScheduledRoutine {
        uint64_t id = 0;
        Routine::Handle handle;
        Component* owner = nullptr;
        bool running = false;
        bool stopped = false;
    };
    struct DelayedCall {
        Component* owner = nullptr;
        std::string method;
        double due = 0.0;
        bool cancelled = false;
    };

    void Register(Component* c);
    void Awaken(GameObject* go);
    void ActivateComponent(Component* c);
    void DeactivateComponent(Component* c, bool stopRoutines);
    void DestroyComponentHooks(Component* c);
    void MarkDestroyedRecursive(GameObject* go);
    void ReleaseDestroyed();
    void StopRoutinesOf(Component* c);
    void CancelInvokesOf(Component* c);
    RoutineHandle Start(Component* owner, Routine r);
    void ResumeDue(WaitKind kind);
    void RunDelayedCalls();
    void RunStarts();
    GameObject* CloneHierarchy(const GameObject& original, Transform* parent);
    template <class Hook>
    void RunHook(Hook hook);
    // Runs a per-frame hook on the live, started components of its list, and drops from the
    // list those whose kind turned out not to have it.
    template <class Hook>
    void RunFrameHook(std::vector<Component*>& list, uint8_t missing, Hook hook);
    void InsertSystem(std::unique_ptr<WorldSystem> system);
    template <class Call>
    void RunSystems(Call call);

    struct ListBase {
        virtual ~ListBase() = default;
    };
    template <class T>
    struct TypedList final : ListBase {
        std::vector<T*> items;
    };
    static size_t NextEnabledListIndex() {
        static std::atomic<size_t> next = 0;  // worlds on two threads may meet a kind first at once
        return next++;
    }
    template <class T>
    static size_t EnabledListIndex() {
        static const size_t index = NextEnabledListIndex();
        return index;
    }

    template <class T>
    struct Held final : ListBase {
        T value{};
    };
    static size_t NextStateIndex() {
        static std::atomic<size_t> next = 0;
        return next++;
    }
    template <class T>
    static size_t StateIndex() {
        static const size_t index = NextStateIndex();
        return index;
    }

    static inline thread_local World* current_ = nullptr;

    // Ids of this world's objects; declared first so that it goes last, after every object.
    ObjectTable objectTable_;
    // Modules' state of this world (State<T>); next, so that it outlives every object too.
    std::vector<std::unique_ptr<ListBase>> states_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> components_;  // non-transform components, creation order
    // The components that may have each per-frame hook, creation order: every component
    // until its first call shows its kind has none.
    std::vector<Component*> fixedUpdates_, updates_, lateUpdates_;
    std::vector<Component*> pendingStart_;
    std::vector<Component*> pendingAwake_;
    std::vector<std::unique_ptr<Component>> graveyard_;
    std::vector<ScheduledRoutine> routines_;
    std::vector<DelayedCall> delayed_;
    std::vector<std::unique_ptr<WorldSystem>> systems_;  // sorted by order(), stable
    std::vector<SceneEntry> scenes_;
    std::vector<std::unique_ptr<ListBase>> enabledLists_;
    uint64_t nextRoutineId_ = 1;
    int64_t frame_ = 0;
    double accumulator_ = 0.0;
    int batchDepth_ = 0;
    int activeScene_ = -1;
    int requestedScene_ = -1;
    std::string lastSceneError_;
    bool hasDestroyed_ = false;
    bool quitRequested_ = false;
};

// Shorthands for game code: they act on the current world.
inline GameObject* Instantiate(const Template& t, const Vec3& p, const Quat& r,
                               CallSite from = {}) {
    return World::current()->Instantiate(t, p, r, from);
}
inline GameObject* Instantiate(const Template& t, Transform* parent = nullptr) {
    return World::current()->Instantiate(t, parent);
}
inline void Destroy(GameObject* o) {
    if (o) World::current()->Destroy(o);
}
inline void Destroy(Component* c) {
    if (c) World::current()->Destroy(c);
}
template <class T>
T* FindObjectOfType() {
    return World::current()->FindObjectOfType<T>();
}

}  // namespace bz
