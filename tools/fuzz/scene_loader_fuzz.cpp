// Feeds arbitrary text to the scene loader as a scene file. Any outcome is fine except a
// crash, a hang or a sanitizer report. The scene may use the templates and fake assets of
// tools/fuzz/assets, and the component below has a field of every kind.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/io/asset_loaders.h"
#include "engine/io/scene_file_loader.h"

namespace {

using namespace bz;

enum class Mode { Add, Substract };

struct FuzzAsset : Asset {
    static constexpr const char* kAssetKind = "fuzz";
    float weight = 0.0f;
};

class Probe : public Component {
public:
    bool flag = false;
    int count = 0;
    float speed = 0.0f;
    std::string text;
    Mode mode = Mode::Add;
    Vec2 v2;
    Vec3 v3;
    ColorRGBA color;
    WorldBoundaries bounds;
    Ref<GameObject> target;
    Ref<Transform> pivot;
    Ref<Probe> other;
    std::shared_ptr<FuzzAsset> asset;
    std::shared_ptr<Template> spawn;
    MethodBinding onHit;
    std::vector<float> weights;
    std::vector<Ref<Probe>> others;
    std::vector<std::shared_ptr<Template>> spawns;

    void Poke() { ++count; }
    static void Reflect(TypeBuilder<Probe>& t) {
        t.Field("flag", &Probe::flag)
            .Field("count", &Probe::count, Range(-5, 5))
            .Field("speed", &Probe::speed, Range(0, 10))
            .Field("text", &Probe::text)
            .Field("mode", &Probe::mode)
            .Field("v2", &Probe::v2)
            .Field("v3", &Probe::v3)
            .Field("color", &Probe::color)
            .Field("bounds", &Probe::bounds)
            .Field("target", &Probe::target)
            .Field("pivot", &Probe::pivot)
            .Field("other", &Probe::other)
            .Field("asset", &Probe::asset)
            .Field("spawn", &Probe::spawn)
            .Field("onHit", &Probe::onHit)
            .Field("weights", &Probe::weights, Range(0, 1))
            .Field("others", &Probe::others)
            .Field("spawns", &Probe::spawns)
            .Method("Poke", &Probe::Poke);
    }

protected:
    // Touches what the references resolved to, so a dangling one shows up under ASan.
    void Awake() override {
        if (GameObject* go = target.get()) text += go->name();
        if (Probe* p = other.get()) p->flag = !p->flag;
        for (const auto& o : others)
            if (o) o->speed += 0.0f;
        if (spawn && world()) world()->Instantiate(*spawn, transform());
    }
};

std::string ReadFuzzAsset(const nlohmann::json& j, std::shared_ptr<Asset>& out) {
    if (!j.is_object() || !j.contains("weight") || !j["weight"].is_number()) return "weight: expected a number";
    auto a = std::make_shared<FuzzAsset>();
    a->weight = j["weight"].get<float>();
    out = a;
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    RegisterEnum<Mode>("Mode", {{"Add", Mode::Add}, {"Substract", Mode::Substract}});
    RegisterType<Probe>("Probe");
    AssetKindLoader loader;
    loader.table = "fuzz_assets.json";
    loader.fromJson = ReadFuzzAsset;
    RegisterAssetLoader("fuzz", loader);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // A fresh loader each time, so one input's templates cannot hide another's problems.
    auto loader = SceneFileLoader::Create(BUZZLINE_FUZZ_ASSETS);
    World world;
    std::string error = loader->LoadSceneText(world, text, "scenes/fuzz.json");
    if (error.empty()) {
        world.Step(1.0f / 60.0f);
        world.ClearScene();
    } else if (world.objectCount() != 0) {
        __builtin_trap();  // a failed load must leave the world as it was
    }
    return 0;
}
