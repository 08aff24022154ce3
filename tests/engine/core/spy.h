// A component that records every hook it receives, for order tests.
#pragma once

#include <string>
#include <vector>

#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace bz::test {

// One log per program, shared by the spies of all worlds and kept from test to test, so a test
// clears it before the part it checks.
inline std::vector<std::string>& Journal() {
    static std::vector<std::string> log;
    return log;
}

class Spy : public Component {
public:
    std::string label = "spy";
    Ref<GameObject> other;
    Ref<Spy> otherSpy;
    int counter = 0;

    static void Reflect(TypeBuilder<Spy>& t) {
        t.Field("label", &Spy::label)
            .Field("other", &Spy::other)
            .Field("otherSpy", &Spy::otherSpy)
            .Field("counter", &Spy::counter, Range(0, 100))
            .Method("Ping", &Spy::Ping);
    }
    void Ping() { Record("Ping"); }
    // Reads label when the hook runs, so an entry looks like root.Awake.
    void Record(const std::string& hook) { Journal().push_back(label + "." + hook); }

protected:
    void Awake() override { Record("Awake"); }
    void OnEnable() override { Record("OnEnable"); }
    void Start() override { Record("Start"); }
    void Update() override { Record("Update"); }
    void FixedUpdate() override { Record("FixedUpdate"); }
    void LateUpdate() override { Record("LateUpdate"); }
    void OnDisable() override { Record("OnDisable"); }
    void OnDestroy() override { Record("OnDestroy"); }
    void OnApplicationQuit() override { Record("OnApplicationQuit"); }
};

inline Spy* AddSpy(World& w, const std::string& label, Transform* parent = nullptr) {
    RegisterType<Spy>("Spy");
    GameObject* go = w.CreateObject(label, parent);
    // Set the label before the creation step by batching.
    w.BeginBatch();
    // AddComponent returns only after the component exists, so outside a batch Awake would already
    // have logged spy.Awake, with the default label, before the next line could set it.
    Spy* s = go->AddComponent<Spy>();
    s->label = label;
    // Runs the creation steps held back since BeginBatch.
    w.EndBatch();
    return s;
}

}  // namespace bz::test
