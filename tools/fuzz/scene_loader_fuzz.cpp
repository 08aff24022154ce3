// Feeds arbitrary text to the scene loader as a scene file. Any outcome is fine except a
// crash, a hang or a sanitizer report. The scene may use the templates and fake assets of
// tools/fuzz/assets, and the probe of tests/support/gadget.h has a field of every kind.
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
#include "tests/support/gadget.h"

using namespace bz;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    test::RegisterGadgetTypes();
    AssetKindLoader loader;
    loader.table = "fakes.json";
    loader.fromJson = test::ReadFakeAsset;
    RegisterAssetLoader(test::FakeAsset::kAssetKind, loader);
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
