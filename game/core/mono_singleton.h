// Base of the scene managers: one instance of T per scene, reached from anywhere through
// T::instance(). The accessor finds the scene's instance on demand, or makes a temporary
// one when the scene lacks it; the base creation step registers the first instance,
// removes later duplicates and runs T's one-time Init.
//
// A manager with a creation step of its own overrides Awake without calling the base's:
// it is then registered, checked for duplicates and initialised only on first use of
// instance(). Class-wide state is per T and survives scene loads; a registered instance
// whose object was destroyed reads as none (Ref), so a new scene's manager is found anew.
#pragma once

#include <cstdlib>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/type_info.h"
#include "engine/core/world.h"
#include "engine/services/log.h"

namespace game {

template <class T>
class MonoSingleton : public bz::Component {
public:
    // A scene holds one; `--validate` names a second.
    static constexpr bool kOnePerScene = true;

    static T* instance();
    static bool isTemporaryInstance() { return isTemporaryInstance_; }

    // When still true at the end of the creation step, the object survives scene loads.
    // Every manager's Init sets it to false.
    static inline thread_local bool persistOnSceneLoad = true;

    // One-time set-up of T, at most once per thread, by the creation step or the accessor.
    virtual void Init() {}

protected:
    void Awake() override;
    void OnApplicationQuit() override { m_Instance.reset(); }

private:
    static std::string ClassName();

    // Per thread, as the world that game code talks to (World::current()): a level on
    // another thread has managers of its own.
    static inline thread_local bz::Ref<T> m_Instance;
    static inline thread_local bool isTemporaryInstance_ = false;
    static inline thread_local bool _isInitialized = false;
};

template <class T>
std::string MonoSingleton<T>::ClassName() {
    const bz::TypeInfo* info = bz::TypeRegistry::Get().Find<T>();
    return info ? info->name : bz::PrettyTypeName(typeid(T));
}

template <class T>
T* MonoSingleton<T>::instance() {
    if (T* existing = m_Instance.get()) return existing;
    bz::World* world = bz::World::current();
    if (world) m_Instance = world->FindObjectOfType<T>();
    if (!m_Instance) {
        const std::string name = ClassName();
        bz::Log::Warning("No instance of " + name + ", a temporary one is created.");
        isTemporaryInstance_ = true;
        if (world) {
            bz::GameObject* holder = world->CreateObject("Temp Instance of " + name);
            // Adding the component runs its creation step at once.
            T* made = holder->AddComponent<T>();
            m_Instance = made && !made->destroyed() ? made : nullptr;
        }
        if (!m_Instance) {
            // Callers rely on getting an instance; there is nothing sane to hand them.
            bz::Log::Error("Problem during the creation of " + name);
            std::abort();
        }
    }
    if (!_isInitialized) {
        _isInitialized = true;
        m_Instance->Init();
    }
    return m_Instance.get();
}

template <class T>
void MonoSingleton<T>::Awake() {
    T* self = static_cast<T*>(this);
    if (!m_Instance) {
        m_Instance = self;
    } else if (m_Instance.get() != self) {
        bz::Log::Error("Another instance of " + typeName() + " is already exist! Destroying self...");
        world()->DestroyImmediate(this);
        return;
    }
    if (_isInitialized) return;
    _isInitialized = true;
    m_Instance->Init();
    if (persistOnSceneLoad) gameObject()->DontDestroyOnLoad();
}

}  // namespace game
