// Components: the pieces of behaviour attached to a game object.
//
// Lifecycle, in order: Awake (creation step) and OnEnable when the object is (or first
// becomes) active; Start on the first frame after, before the first Update or FixedUpdate;
// then every frame FixedUpdate (per physics step), Update, LateUpdate; OnTriggerEnter /
// OnTriggerExit from physics; OnDisable when the component or its object is switched off;
// OnDestroy when it goes. Deactivating the object also stops the component's routines.
#pragma once

#include <cstdint>

#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace bz {

class Collider;
class GameObject;
class Transform;
class World;
struct TypeInfo;

class Component : public Object {
public:
    ~Component() override;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    World* world() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    // Enabled, on an object active in the hierarchy, and in a live scene.
    bool isActiveAndEnabled() const { return live_; }

    // The reflection entry of this component's class, or null when it has none.
    const TypeInfo* type() const { return type_; }
    // The class name ("GameManager").
    std::string typeName() const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInParent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;

    // Runs the routine's first step now; later steps run in later frames.
    RoutineHandle StartRoutine(Routine routine);
    // Drops the remaining steps; a stale or empty handle is ignored.
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();
    // True while the routine has steps left.
    bool IsRunning(RoutineHandle handle) const;

    // Calls the method of this name (from the class's reflection entry) after delay seconds.
    void Invoke(std::string_view method, float delaySeconds);
    void CancelInvoke(std::string_view method);
    void CancelInvoke();
    bool IsInvoking(std::string_view method) const;

protected:
    Component() = default;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // A kind of component without its own per-frame hook reaches these: they note it, and
    // the world stops calling that hook on it (so the frame costs only what has hooks).
    virtual void Update() { noHooks_ |= kNoUpdate; }
    virtual void FixedUpdate() { noHooks_ |= kNoFixedUpdate; }
    virtual void LateUpdate() { noHooks_ |= kNoLateUpdate; }
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationQuit() {}

private:
    friend class World;
    friend class GameObject;
    friend class PhysicsDispatch;
    friend class Transform;

    GameObject* gameObject_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool live_ = false;  // OnEnable ran and OnDisable has not
    bool started_ = false;
    bool queuedStart_ = false;
    bool isTransform_ = false;
    static constexpr uint8_t kNoFixedUpdate = 1, kNoUpdate = 2, kNoLateUpdate = 4;
    uint8_t noHooks_ = 0;  // the per-frame hooks this component's kind does not have
};

// Calls the trigger hooks; for the physics module, which owns contacts.
class PhysicsDispatch {
public:
    static void TriggerEnter(Component& c, Collider& other) { c.OnTriggerEnter(other); }
    static void TriggerExit(Component& c, Collider& other) { c.OnTriggerExit(other); }
};

}  // namespace bz
