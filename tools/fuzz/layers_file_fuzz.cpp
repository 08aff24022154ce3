// Feeds arbitrary text to the loader as assets/layers.json, then loads a scene that names
// layers and validates the folder. Any outcome is fine except a crash, a hang or a sanitizer
// report; a layer taken from the file is always within 0..31.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/world.h"
#include "engine/io/scene_file_loader.h"
#include "scratch_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace bz;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    fuzz::WriteScratch("layers.json", text);
    auto loader = SceneFileLoader::Create(fuzz::ScratchDir());
    for (const char* name : {"player", "ui", "chainsaw", "", "0"})
        if (auto layer = loader->FindLayer(name); layer && (*layer < 0 || *layer > 31)) __builtin_trap();
    World world;
    std::string error = loader->LoadSceneText(
        world, R"({"objects": [{"name": "A", "layer": "player"}, {"name": "B", "layer": "ui", "children": [{"layer": 5}]}]})",
        "scenes/fuzz.json");
    if (!error.empty() && world.objectCount() != 0) __builtin_trap();
    for (GameObject* go : world.AllObjects())
        if (go->layer() < 0 || go->layer() > 31) __builtin_trap();
    (void)loader->ValidateAll();
    return 0;
}
