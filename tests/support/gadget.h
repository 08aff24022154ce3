// The probe of the scene files' readers: a component with a field of every kind the
// reflection reads (Gadget), a component it refers to (Label), a record (Stop), an
// enumeration (Op) and a fake asset kind ("fake", {"value": n}). The io and inspector tests
// and the scene fuzz target load files written against it; tools/fuzz/corpus/scene_loader
// and tools/fuzz/scene_loader.dict use its names.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace bz::test {

enum class Op { Add, Substract, Multiply };

struct FakeAsset : Asset {
    static constexpr const char* kAssetKind = "fake";
    int value = 0;
};

// Reads {"value": n} with n >= 0.
inline std::string ReadFakeAsset(const nlohmann::json& j, std::shared_ptr<Asset>& out) {
    if (!j.is_object() || !j.contains("value") || !j["value"].is_number_integer() || j["value"].get<int>() < 0)
        return "value: expected a whole number from 0";
    auto a = std::make_shared<FakeAsset>();
    a->value = j["value"].get<int>();
    out = a;
    return {};
}

// A structured value: a stop on a route.
struct Stop {
    Vec3 position;
    float wait = 0.0f;
    Ref<GameObject> marker;
};

}  // namespace bz::test

namespace bz {
template <>
struct RecordReflection<test::Stop> {
    static constexpr const char* name = "Stop";
    static void Reflect(RecordBuilder<test::Stop>& r) {
        r.Required("position", &test::Stop::position, Unit("units"))
            .Field("wait", &test::Stop::wait, Range(0, 10, "s"))
            .Field("marker", &test::Stop::marker);
    }
};
}  // namespace bz

namespace bz::test {

class Label : public Component {
public:
    std::string text;
    Ref<Label> multiplyText;
    static void Reflect(TypeBuilder<Label>& t) {
        t.Field("text", &Label::text).Field("multiplyText", &Label::multiplyText);
    }
};

class Gadget : public Component {
public:
    bool flag = false;
    int count = 0;
    float speed = 1.0f;
    std::string title;
    Op op = Op::Add;
    Vec2 offset;
    Vec3 size{1.0f, 1.0f, 1.0f};
    ColorRGBA tint;
    WorldBoundaries bounds;
    Ref<GameObject> target;
    Ref<Transform> pivot;
    Ref<Label> label;
    std::shared_ptr<FakeAsset> asset;
    std::shared_ptr<Template> spawn;
    MethodBinding onHit;
    std::vector<int> steps;
    std::vector<Ref<GameObject>> targets;
    std::vector<std::shared_ptr<FakeAsset>> assets;
    std::vector<Stop> route;
    int pings = 0;

    // What Awake read through the references: touching them makes a dangling one show
    // under the sanitizers (the fuzz target).
    size_t touched = 0;

    void Ping() { ++pings; }
    static void Reflect(TypeBuilder<Gadget>& t) {
        t.Field("flag", &Gadget::flag)
            .Field("count", &Gadget::count, Range(0, 10))
            .Field("speed", &Gadget::speed, Range(0, 3))
            .Field("title", &Gadget::title)
            .Field("op", &Gadget::op)
            .Field("offset", &Gadget::offset)
            .Field("size", &Gadget::size)
            .Field("tint", &Gadget::tint)
            .Field("bounds", &Gadget::bounds)
            .Field("target", &Gadget::target)
            .Field("pivot", &Gadget::pivot)
            .Field("label", &Gadget::label)
            .Field("asset", &Gadget::asset)
            .Field("spawn", &Gadget::spawn)
            .Field("onHit", &Gadget::onHit)
            .Field("steps", &Gadget::steps, Range(0, 100))
            .Field("targets", &Gadget::targets)
            .Field("assets", &Gadget::assets)
            .Field("route", &Gadget::route)
            .Method("Ping", &Gadget::Ping);
    }

protected:
    void Awake() override {
        for (const Ref<GameObject>& t : targets)
            if (t) touched += t->name().size();
        if (GameObject* go = target.get()) touched += go->name().size();
        if (Transform* t = pivot.get()) touched += static_cast<size_t>(t->childCount());
        if (Label* l = label.get()) touched += l->text.size();
        for (const Stop& s : route)
            if (GameObject* m = s.marker.get()) touched += m->name().size();
    }
};

// Lays its template when it wakes, so a file can instantiate while its scene is still being
// built, and holds lists of templates and of references to gadgets.
class Spawner : public Component {
public:
    std::shared_ptr<Template> spawn;
    std::vector<std::shared_ptr<Template>> spawns;
    std::vector<Ref<Gadget>> gadgets;
    static void Reflect(TypeBuilder<Spawner>& t) {
        t.Field("spawn", &Spawner::spawn).Field("spawns", &Spawner::spawns).Field("gadgets", &Spawner::gadgets);
    }

protected:
    void Awake() override {
        for (const Ref<Gadget>& g : gadgets)
            if (g) g->flag = !g->flag;
        if (spawn && world()) world()->Instantiate(*spawn, transform());
    }
};

// Registers Op, Label, Gadget and Spawner (the fake asset kind is the caller's: tests read
// it from a folder of their own).
inline void RegisterGadgetTypes() {
    RegisterEnum<Op>("Op", {{"Add", Op::Add}, {"Substract", Op::Substract}, {"Multiply", Op::Multiply}});
    RegisterType<Label>("Label");
    RegisterType<Gadget>("Gadget");
    RegisterType<Spawner>("Spawner");
}

}  // namespace bz::test
