/*
 * Keeps a world's objects, components, routines and delayed calls alive and moves them through
 * each frame. A component passes through flags: Register lists it, Awake sets awoken_,
 * ActivateComponent sets live_ and queues its Start, and the frame hooks then reach it only while
 * it is both live and started. Destruction has two phases: hooks run and things are marked at
 * once, while ReleaseDestroyed later purges the raw pointer lists and then frees the memory. Scene
 * loads and copies run inside a batch, so Awake waits until the whole hierarchy exists. Hooks may
 * add components, routines or systems in mid-loop, which is why the loops go by index.
 */
#include "engine/core/world.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/type_info.h"

namespace bz {

namespace detail {
int64_t CurrentFrame() { return Time::frameCount; }
double CurrentTime() { return Time::time; }
}  // namespace detail

namespace {
// Reads fall back to a default-constructed T when no world is current on this thread, so the
// getters below always have a value to return.
template <class T>
const T& CurrentState() {
    static const T kDefaults;
    const T* s = World::CurrentState<T>();
    return s ? *s : kDefaults;
}
// Unlike a read, a write without a current world is dropped: there is no state to hold it.
template <class T, class Set>
void SetCurrentState(Set set) {
    if (T* s = World::CurrentState<T>()) set(*s);
}
}  // namespace

int Screen::width() { return CurrentState<ScreenState>().width; }
int Screen::height() { return CurrentState<ScreenState>().height; }
ScreenInsets Screen::safeInsets() { return CurrentState<ScreenState>().safeInsets; }
void Screen::SetSize(int width, int height) {
    SetCurrentState<ScreenState>([&](ScreenState& s) {
        s.width = width;
        s.height = height;
    });
}
void Screen::SetSafeInsets(ScreenInsets insets) {
    SetCurrentState<ScreenState>([&](ScreenState& s) { s.safeInsets = insets; });
}

bool Application::isFocused() { return CurrentState<ApplicationState>().isFocused; }
int Application::targetFrameRate() { return CurrentState<ApplicationState>().targetFrameRate; }
void Application::SetFocused(bool focused) {
    SetCurrentState<ApplicationState>([&](ApplicationState& s) { s.isFocused = focused; });
}
void Application::SetTargetFrameRate(int framesPerSecond) {
    SetCurrentState<ApplicationState>([&](ApplicationState& s) { s.targetFrameRate = framesPerSecond; });
}

namespace {
// Waits in seconds compare with a little slack so that n frames of 1/n s reach 1 s.
constexpr double kTimeSlack = 1e-6;
}  // namespace

World::World() {
    current_ = this;
    Time::time = 0.0;
    Time::timeScale = 1.0f;
    Time::unscaledTime = 0.0;
    Time::fixedTime = 0.0;
    Time::frameCount = 0;
}

// keepOnLoad_ is cleared first so that ClearScene takes the surviving objects too. Their OnDisable
// and OnDestroy hooks still find the systems in place, because systems_ is cleared last. current_
// is reset only if it still points here; another world may have become current since.
World::~World() {
    for (auto& go : objects_) go->keepOnLoad_ = false;
    ClearScene();
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    systems_.clear();
    if (current_ == this) current_ = nullptr;
}

// Links the new object straight into the parent's child list and takes over the parent's active
// state. An object made under an inactive parent therefore starts inactive in the hierarchy.
GameObject* World::CreateObject(std::string name, Transform* parent) {
    ObjectTable::Filling filling(objectTable_);
    auto owned = std::unique_ptr<GameObject>(new GameObject(this, std::move(name)));
    GameObject* go = owned.get();
    objects_.push_back(std::move(owned));
    if (parent) {
        go->transform_->parent_ = parent;
        parent->children_.push_back(go->transform_);
        go->activeInHierarchy_ = parent->gameObject()->activeInHierarchy();
    }
    return go;
}

// Every non-transform component joins all three hook lists; RunFrameHook later drops it from those
// its kind has no use for. Outside a batch Awake runs here, but only on an active object;
// otherwise it waits for Awaken. Awake may destroy the component or switch its object off, so both
// are tested again before activation.
void World::Register(Component* c) {
    if (c->isTransform_) return;
    components_.push_back(c);
    fixedUpdates_.push_back(c);
    updates_.push_back(c);
    lateUpdates_.push_back(c);
    if (batchDepth_ > 0) {
        pendingAwake_.push_back(c);
        return;
    }
    GameObject* go = c->gameObject_;
    if (!go->activeInHierarchy_) return;
    c->awoken_ = true;
    c->Awake();
    if (!c->destroyed() && go->activeInHierarchy_) ActivateComponent(c);
}

// Only the outermost EndBatch wakes anything. The depth is already 0 while the Awakes run, so an
// Instantiate called from one opens its own batch and wakes its copy before returning. The list is
// moved out first because such a nested batch fills pendingAwake_ again. Components of inactive
// objects are passed over here and wake when Awaken reaches them.
void World::EndBatch() {
    if (batchDepth_ <= 0 || --batchDepth_ > 0) return;
    std::vector<Component*> pending = std::move(pendingAwake_);
    pendingAwake_.clear();
    for (Component* c : pending) {
        if (c->destroyed() || c->awoken_ || !c->gameObject_->activeInHierarchy_) continue;
        c->awoken_ = true;
        c->Awake();
        if (!c->destroyed() && c->gameObject_->activeInHierarchy_) ActivateComponent(c);
    }
}

// Handles this one object, not its children. The size is read again on each pass because an Awake
// may add components to the same object.
void World::Awaken(GameObject* go) {
    for (size_t i = 0; i < go->components_.size(); ++i) {
        Component* c = go->components_[i].get();
        if (c->isTransform_ || c->destroyed()) continue;
        if (!c->awoken_) {
            if (batchDepth_ > 0) continue;  // EndBatch wakes it, in creation order
            c->awoken_ = true;
            c->Awake();
        }
        // Awake or a previous OnEnable may have switched the object off again; the remaining
        // components must then stay asleep.
        if (!go->activeInHierarchy_) return;
        ActivateComponent(c);
    }
}

// Goes live only when enabled, awake, not destroyed and on an active object, so a repeated call
// does nothing. live_ is set before OnEnable so that a component switched off inside its own
// OnEnable still gets the matching OnDisable. queuedStart_ keeps one entry in pendingStart_
// however often the component is toggled before its first frame.
void World::ActivateComponent(Component* c) {
    if (c->live_ || !c->enabled_ || !c->awoken_ || c->destroyed() || !c->gameObject_->activeInHierarchy_) return;
    c->live_ = true;
    if (!c->started_ && !c->queuedStart_) {
        c->queuedStart_ = true;
        pendingStart_.push_back(c);
    }
    c->OnEnable();
}

// Routines are stopped even if the component was not live. Clearing live_ before OnDisable
// prevents a second OnDisable from a nested call.
void World::DeactivateComponent(Component* c, bool stopRoutines) {
    if (stopRoutines) StopRoutinesOf(c);
    if (!c->live_) return;
    c->live_ = false;
    c->OnDisable();
}

// The order matters: OnDisable comes before OnDestroy, and the component is marked destroyed only
// after both, so its hooks still see it as existing. A component that never had Awake gets no
// OnDestroy.
void World::DestroyComponentHooks(Component* c) {
    if (c->destroyed()) return;
    if (c->live_) {
        c->live_ = false;
        c->OnDisable();
    }
    StopRoutinesOf(c);
    CancelInvokesOf(c);
    if (c->awoken_) c->OnDestroy();
    c->MarkDestroyed();
    c->gameObject_->ComponentsChanged();
    hasDestroyed_ = true;
}

void World::MarkDestroyedRecursive(GameObject* go) {
    if (go->destroyed()) return;
    // Children first would let a parent's OnDestroy see dead children; parents go first.
    for (size_t i = 0; i < go->components_.size(); ++i) {
        Component* c = go->components_[i].get();
        if (!c->isTransform_) DestroyComponentHooks(c);
    }
    go->MarkDestroyed();
    go->transform_->MarkDestroyed();
    go->activeInHierarchy_ = false;
    // A copy, because the OnDestroy hooks of the children may change the parent's child list
    // during the walk.
    std::vector<Transform*> children = go->transform_->children_;
    for (Transform* child : children) MarkDestroyedRecursive(child->gameObject());
    hasDestroyed_ = true;
}

void World::Destroy(GameObject* object) {
    if (!object || object->destroyed() || object->world_ != this) return;
    MarkDestroyedRecursive(object);
}

// A transform cannot go alone: destroying it destroys its whole object, children included.
void World::Destroy(Component* component) {
    if (!component || component->destroyed()) return;
    if (component->isTransform_) {
        Destroy(component->gameObject_);
        return;
    }
    DestroyComponentHooks(component);
}

void World::DestroyImmediate(Component* component) {
    if (!component || component->isTransform_) return;
    DestroyComponentHooks(component);
    auto& list = component->gameObject_->components_;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == component) {
            // Ownership moves to the graveyard instead of ending here, since components_ and the
            // hook lists still hold the raw pointer until ReleaseDestroyed purges them.
            graveyard_.push_back(std::move(*it));
            list.erase(it);
            break;
        }
    }
}

void World::StopRoutinesOf(Component* c) {
    for (auto& r : routines_)
        if (r.owner == c) r.stopped = true;
}

void World::CancelInvokesOf(Component* c) {
    for (auto& d : delayed_)
        if (d.owner == c) d.cancelled = true;
}

// The raw pointer lists must be purged before the objects and the graveyard are freed, because the
// purge itself asks each component whether it is destroyed.
void World::ReleaseDestroyed() {
    // Finished or stopped routines lose their frames here and after each routine step.
    std::erase_if(routines_, [](ScheduledRoutine& r) {
        // A running routine is still on the call stack, and destroying a coroutine that is not
        // suspended is undefined behaviour. It stays listed for a later pass.
        if (!r.stopped || r.running) return false;
        if (r.handle) r.handle.destroy();
        return true;
    });
    std::erase_if(delayed_, [](const DelayedCall& d) { return d.cancelled; });
    if (!hasDestroyed_ && graveyard_.empty()) return;
    hasDestroyed_ = false;
    auto dead = [](Component* c) { return c->destroyed(); };
    std::erase_if(components_, dead);
    for (auto* list : {&fixedUpdates_, &updates_, &lateUpdates_}) std::erase_if(*list, dead);
    std::erase_if(pendingStart_, dead);
    std::erase_if(pendingAwake_, dead);
    for (auto& go : objects_) {
        if (go->destroyed()) {
            Transform* parent = go->transform_->parent_;
            // Only a surviving parent needs its child list repaired; a destroyed one is freed
            // along with it.
            if (parent && !parent->gameObject()->destroyed()) {
                auto& sib = parent->children_;
                sib.erase(std::remove(sib.begin(), sib.end(), go->transform_), sib.end());
            }
        } else {
            auto& list = go->components_;
            for (size_t i = 0; i < list.size();) {
                if (list[i]->destroyed()) {
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                } else {
                    ++i;
                }
            }
        }
    }
    std::erase_if(objects_, [](const std::unique_ptr<GameObject>& go) { return go->destroyed(); });
    graveyard_.clear();
}

// Runs the routine at once up to its first wait, within the caller's own call. A routine that
// finishes in that stretch gives up its frame here, yet the caller still receives an id. An empty
// routine gives an empty handle.
RoutineHandle World::Start(Component* owner, Routine r) {
    Routine::Handle h = r.Release();
    if (!h) return {};
    uint64_t id = nextRoutineId_++;
    routines_.push_back({id, h, owner, true, false});
    size_t index = routines_.size() - 1;
    h.resume();
    // Entries are only erased between frame steps, so the index still holds.
    ScheduledRoutine& entry = routines_[index];
    entry.running = false;
    if (h.done()) {
        h.destroy();
        entry.handle = {};
        entry.stopped = true;
    }
    return {id};
}

// The count is fixed up front, so routines started by a resumed one are not visited in this pass,
// and each entry is resumed at most once. A routine that waits for the end of the frame again
// therefore continues in the next frame.
void World::ResumeDue(WaitKind kind) {
    size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        ScheduledRoutine& r = routines_[i];
        if (r.stopped || !r.handle) continue;
        auto& p = r.handle.promise();
        bool due = false;
        if (kind == WaitKind::EndOfFrame) {
            due = p.wait == WaitKind::EndOfFrame;
        } else if (p.waitFrame < frame_) {
            // Waits made in this frame are not due yet, whatever their kind. The slack covers
            // rounding: 100 frames of 0.01f add up to about 0.99999998, which still ends a wait of
            // 1 s.
            due = p.wait == WaitKind::NextFrame || (p.wait == WaitKind::Seconds && Time::time + kTimeSlack >= p.wakeTime);
        }
        if (!due) continue;
        Routine::Handle h = r.handle;
        r.running = true;
        h.resume();
        // Looked up again by index, because the resumed code may have started routines and moved
        // the vector's storage, leaving r dangling.
        ScheduledRoutine& after = routines_[i];
        after.running = false;
        if (h.done()) {
            h.destroy();
            after.handle = {};
            after.stopped = true;
        }
    }
    std::erase_if(routines_, [](ScheduledRoutine& r) {
        if (!r.stopped || r.running) return false;
        if (r.handle) r.handle.destroy();
        return true;
    });
}

// Calls added by a called method lie beyond n and wait for the next frame, even with no delay. An
// entry is marked cancelled before its method runs, so it fires once, and the name is copied
// because the method may grow delayed_.
void World::RunDelayedCalls() {
    size_t n = delayed_.size();
    for (size_t i = 0; i < n; ++i) {
        if (delayed_[i].cancelled) continue;
        Component* owner = delayed_[i].owner;
        if (owner->destroyed()) {
            delayed_[i].cancelled = true;
            continue;
        }
        if (Time::time + kTimeSlack < delayed_[i].due) continue;
        delayed_[i].cancelled = true;
        std::string method = delayed_[i].method;
        if (owner->type_)
            if (const MethodInfo* m = owner->type_->FindMethod(method)) m->call(*owner);
    }
    std::erase_if(delayed_, [](const DelayedCall& d) { return d.cancelled; });
}

// Components that go live during a Start land in the emptied pendingStart_ and start in the next
// frame. One that was disabled while waiting is skipped with queuedStart_ cleared, so enabling it
// later queues it again.
void World::RunStarts() {
    if (pendingStart_.empty()) return;
    std::vector<Component*> batch = std::move(pendingStart_);
    pendingStart_.clear();
    for (Component* c : batch) {
        c->queuedStart_ = false;
        if (c->destroyed() || !c->live_ || c->started_) continue;
        c->started_ = true;
        c->Start();
    }
}

template <class Hook>
void World::RunHook(Hook hook) {
    size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (c->live_ && c->started_) hook(c);
    }
}

// The noHooks_ bit is read after the call because the call itself is what reveals a missing hook.
// Removal waits until the loop ends, as erasing inside it would shift the entries still to be
// visited.
template <class Hook>
void World::RunFrameHook(std::vector<Component*>& list, uint8_t missing, Hook hook) {
    size_t n = list.size();
    bool drop = false;
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (!c->live_ || !c->started_) continue;
        hook(c);
        drop |= (c->noHooks_ & missing) != 0;
    }
    if (drop) std::erase_if(list, [missing](Component* c) { return (c->noHooks_ & missing) != 0; });
}

// upper_bound puts a system after those of equal order. With orders 0 and 3 present, a new 1 goes
// between them, and a second 3 goes last.
void World::InsertSystem(std::unique_ptr<WorldSystem> system) {
    SystemOrder order = system->order();
    auto at = std::upper_bound(systems_.begin(), systems_.end(), order,
                               [](SystemOrder o, const std::unique_ptr<WorldSystem>& s) { return o < s->order(); });
    systems_.insert(at, std::move(system));
}

template <class Call>
void World::RunSystems(Call call) {
    // A hook may add a system (the first effect of its kind): one placed after the running
    // system still runs in this step, one placed before it waits for the next.
    for (size_t i = 0; i < systems_.size(); ++i) {
        WorldSystem* running = systems_[i].get();
        size_t count = systems_.size();
        call(*running);
        // An insertion before the running system shifts it up. If it ran at index 2 and one was
        // added at index 1, i moves on to 3, so the running system is not called twice.
        if (systems_.size() != count)
            while (systems_[i].get() != running) ++i;
    }
}

// Negative frame times count as 0 and long ones are capped. Unscaled time ignores timeScale: a
// frame of 0.04 s at scale 0.5 advances time by 0.02 s and unscaledTime by 0.04 s. At scale 0
// Update still runs, but waits in seconds make no progress.
void World::Step(float frameSeconds) {
    const float unscaled = std::clamp(frameSeconds, 0.0f, Time::maximumDeltaTime);
    const float dt = unscaled * std::max(0.0f, Time::timeScale);
    ++frame_;
    Time::frameCount = frame_;
    Time::unscaledDeltaTime = unscaled;
    Time::unscaledTime += unscaled;
    Time::time += dt;
    Time::deltaTime = dt;

    RunSystems([](WorldSystem& s) { s.PollInput(); });
    RunStarts();

    accumulator_ += dt;
    const float fixed = Time::fixedDeltaTime;
    // Whole fixed steps are taken and the rest is carried over. With a step of 0.02 and 0.05
    // accumulated, two steps run, at time - 0.03 and time - 0.01, and 0.01 remains. The 1e-7 keeps
    // a rounding shortfall from delaying a step by a frame, and a step of 0 or less turns physics
    // off instead of looping forever.
    while (fixed > 0.0f && accumulator_ + 1e-7 >= fixed) {
        accumulator_ -= fixed;
        Time::fixedTime = Time::time - accumulator_;
        Time::deltaTime = fixed;
        Time::inFixedStep = true;
        RunFrameHook(fixedUpdates_, Component::kNoFixedUpdate, [](Component* c) { c->FixedUpdate(); });
        RunSystems([fixed](WorldSystem& s) { s.PhysicsStep(fixed); });
        Time::inFixedStep = false;
    }
    // The fixed steps replaced deltaTime with their own length; Update and later hooks need the
    // frame's value.
    Time::deltaTime = dt;

    RunFrameHook(updates_, Component::kNoUpdate, [](Component* c) { c->Update(); });
    RunDelayedCalls();
    ResumeDue(WaitKind::NextFrame);
    RunFrameHook(lateUpdates_, Component::kNoLateUpdate, [](Component* c) { c->LateUpdate(); });
    RunSystems([](WorldSystem& s) { s.Render(); });
    ResumeDue(WaitKind::EndOfFrame);
    ReleaseDestroyed();
    if (requestedScene_ >= 0) {
        int scene = requestedScene_;
        // Cleared before the load, so that a LoadScene call made by the new scene's Awake is kept
        // for the end of the next frame.
        requestedScene_ = -1;
        lastSceneError_ = LoadSceneNow(scene);
    }
}

// Only notes the request; the last valid one in a frame wins, and an index outside the list is
// ignored.
void World::LoadScene(int index) {
    if (index >= 0 && index < sceneCount()) requestedScene_ = index;
}

// A bad index returns before anything is cleared, so the current scene stays. If the builder
// reports an error, the batch is still closed and the systems are still told, leaving whatever was
// built in place.
std::string World::LoadSceneNow(int index) {
    if (index < 0 || index >= sceneCount())
        return "no scene " + std::to_string(index) + " (the list has " + std::to_string(sceneCount()) + ")";
    ClearScene();
    RunSystems([](WorldSystem& s) { s.OnSceneUnloaded(); });
    activeScene_ = index;
    BeginBatch();
    std::string error = scenes_[static_cast<size_t>(index)].build(*this);
    EndBatch();
    RunSystems([](WorldSystem& s) { s.OnSceneLoaded(); });
    return error;
}

// Only roots are tested for keepOnLoad_, so a marked child under an unmarked root goes with it.
// The roots are collected first because destroy hooks may create objects and change objects_
// during the walk.
void World::ClearScene() {
    std::vector<GameObject*> roots;
    for (auto& go : objects_)
        if (!go->transform_->parent_ && !go->keepOnLoad_ && !go->destroyed()) roots.push_back(go.get());
    for (GameObject* go : roots) Destroy(go);
    for (auto& d : delayed_)
        if (d.owner->destroyed()) d.cancelled = true;
    ReleaseDestroyed();
}

void World::Quit() {
    RunHook([](Component* c) { c->OnApplicationQuit(); });
    // Components that never reached their first frame are told too.
    for (Component* c : components_)
        if (c->live_ && !c->started_) c->OnApplicationQuit();
}

// For "Player/HpCanvas" the first part may match an object at any depth, not just a root, and the
// rest is looked up below it. If one "Player" has no active match, the search goes on to the next
// object of that name.
GameObject* World::Find(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (const auto& go : objects_) {
        if (go->destroyed() || !go->activeInHierarchy_ || go->name_ != first) continue;
        if (slash == std::string_view::npos) return go.get();
        Transform* t = go->transform_->Find(path.substr(slash + 1));
        if (t && t->gameObject()->activeInHierarchy_) return t->gameObject();
    }
    return nullptr;
}

// Matches derived classes through IsA and includes disabled components, as only the object must be
// active. A component without type information is never found.
Component* World::FindObjectOfType(const TypeInfo& type) const {
    for (Component* c : components_)
        if (!c->destroyed() && c->gameObject_->activeInHierarchy_ && c->type_ && c->type_->IsA(type)) return c;
    return nullptr;
}

// Leaves out objects destroyed in this frame, which objectCount() still counts until they are
// released.
std::vector<GameObject*> World::AllObjects() const {
    std::vector<GameObject*> out;
    out.reserve(objects_.size());
    for (const auto& go : objects_)
        if (!go->destroyed()) out.push_back(go.get());
    return out;
}

namespace {

class HierarchyMap final : public CopyMap {
public:
    std::unordered_map<Object*, Object*> map;
    Object* Map(Object* original) const override {
        auto it = map.find(original);
        return it == map.end() ? original : it->second;
    }
};

}  // namespace

// Works in two passes: first every object and component is created and entered in the map, then
// the fields are copied. A field may refer to something further down the tree, whose copy would
// not exist yet in a single pass. Callers keep a batch open so that no Awake sees a component
// before its fields are filled.
GameObject* World::CloneHierarchy(const GameObject& original, Transform* parent) {
    ObjectTable::Filling filling(objectTable_);
    HierarchyMap map;
    std::vector<std::pair<const Component*, Component*>> pairs;
    auto cloneOne = [&](auto& self, const GameObject& src, Transform* under) -> GameObject* {
        GameObject* go = CreateObject(src.name_, under);
        go->layer_ = src.layer_;
        go->tag_ = src.tag_;
        go->activeSelf_ = src.activeSelf_;
        go->activeInHierarchy_ = src.activeSelf_ && (!under || under->gameObject()->activeInHierarchy_);
        go->transform_->localPosition_ = src.transform_->localPosition_;
        go->transform_->localRotation_ = src.transform_->localRotation_;
        go->transform_->localScale_ = src.transform_->localScale_;
        go->transform_->MarkDirty();
        map.map[const_cast<GameObject*>(&src)] = go;
        map.map[src.transform_] = go->transform_;
        for (const auto& c : src.components_) {
            // The transform already came with the new object. A component with no type information
            // or no factory, such as an abstract class, cannot be created and is left out.
            if (c->isTransform_ || c->destroyed() || !c->type_ || !c->type_->create) continue;
            auto copy = c->type_->create();
            Component* raw = copy.get();
            // Set before Attach, so that activation sees the right value and a disabled original
            // gives a copy that gets no OnEnable.
            raw->enabled_ = c->enabled_;
            go->Attach(std::move(copy));
            map.map[c.get()] = raw;
            pairs.emplace_back(c.get(), raw);
        }
        for (Transform* child : src.transform_->children_)
            if (!child->gameObject()->destroyed()) self(self, *child->gameObject(), go->transform_);
        return go;
    };
    GameObject* root = cloneOne(cloneOne, original, parent);
    std::vector<const FieldInfo*> fields;
    // Copies registered fields only, inherited ones included; other members keep what the factory
    // gave them.
    for (auto& [from, to] : pairs) {
        fields.clear();
        from->type_->AllFields(fields);
        for (const FieldInfo* f : fields) f->copy(*from, *to, map);
    }
    return root;
}

GameObject* World::Instantiate(const GameObject& original, const Vec3& position, const Quat& rotation,
                               CallSite from) {
    BeginBatch();
    GameObject* root = CloneHierarchy(original, nullptr);
    // The clone carries the original's own position and rotation. They are reset first so that a
    // refused value leaves the copy at the origin rather than where the original stands.
    root->transform_->SetLocalPosition(Vec3{}, from);
    root->transform_->SetLocalRotation(Quat::Identity(), from);
    root->transform_->SetLocalPosition(position, from);
    root->transform_->SetLocalRotation(rotation, from);
    EndBatch();
    return root;
}

// Keeps the original's local position, rotation and scale, now relative to the new parent.
GameObject* World::Instantiate(const GameObject& original, Transform* parent) {
    BeginBatch();
    GameObject* root = CloneHierarchy(original, parent);
    EndBatch();
    return root;
}

// A template without a root makes nothing and gives null, so callers must check the result.
GameObject* World::Instantiate(const Template& t, const Vec3& position, const Quat& rotation,
                               CallSite from) {
    if (!t.root()) return nullptr;
    return Instantiate(*t.root(), position, rotation, from);
}

GameObject* World::Instantiate(const Template& t, Transform* parent) {
    if (!t.root()) return nullptr;
    return Instantiate(*t.root(), parent);
}

}  // namespace bz
