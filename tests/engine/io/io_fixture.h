// Small component classes with a field of every kind the reflection reads, a fake asset
// kind, and a fixture that writes an assets folder into a temporary directory.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/io/asset_loaders.h"
#include "engine/io/scene_file_loader.h"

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
};

// Records its creation step, and what it could see of the scene at that moment.
class Recorder : public Component {
public:
    std::string id;
    Ref<GameObject> peer;
    static std::vector<std::string>& Journal() {
        static std::vector<std::string> journal;
        return journal;
    }
    static void Reflect(TypeBuilder<Recorder>& t) { t.Field("id", &Recorder::id).Field("peer", &Recorder::peer); }

protected:
    void Awake() override {
        Journal().push_back(id + (peer ? " sees " + peer->name() : ""));
    }
};

// A scene manager: one per scene (a subclass counts as the same manager).
class Director : public Component {
public:
    static constexpr bool kOnePerScene = true;
};
class StageDirector : public Director {
public:
    static void Reflect(TypeBuilder<StageDirector>& t) { t.Base<Director>(); }
};

inline void RegisterIoTestTypes() {
    RegisterType<Director>("Director");
    RegisterType<StageDirector>("StageDirector");
    RegisterEnum<Op>("Op", {{"Add", Op::Add}, {"Substract", Op::Substract}, {"Multiply", Op::Multiply}});
    RegisterType<Label>("Label");
    RegisterType<Gadget>("Gadget");
    RegisterType<Recorder>("Recorder");
}

using Files = std::map<std::string, std::string>;

class AssetsDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterIoTestTypes();
        AssetRegistry::Get().Clear();
        AssetKindLoader fakes;
        fakes.table = "fakes.json";
        fakes.folder = "fakes";
        fakes.fromJson = ReadFakeAsset;
        RegisterAssetLoader("fake", fakes);
        Recorder::Journal().clear();
        static int counter = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("bz_io_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        UnregisterAssetLoader("fake");
        AssetRegistry::Get().Clear();
        std::filesystem::remove_all(dir_);
    }
    void Write(const Files& files) {
        for (const auto& [path, text] : files) {
            std::filesystem::path p = dir_ / path;
            std::filesystem::create_directories(p.parent_path());
            std::ofstream(p, std::ios::binary) << text;
        }
    }
    std::shared_ptr<SceneFileLoader> Loader() { return SceneFileLoader::Create(dir_); }

    std::filesystem::path dir_;
};

}  // namespace bz::test
