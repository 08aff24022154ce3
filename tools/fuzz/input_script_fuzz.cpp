// Feeds arbitrary text to the scripted-input reader (the --input format, which recordings
// use too). A script that reads is then played for a few frames, so every event it holds is
// applied. Any outcome is fine except a crash, a hang or a sanitizer report; a script that
// reads must hold only finite times and positions within float range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/input/scripted_input.h"
#include "engine/services/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace bz;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Log::Capture quiet;
    InputScript script = ScriptedInput::Parse(text, "fuzz.jsonl");
    if (!script.ok()) {
        if (!script.events.empty()) __builtin_trap();  // a failed read holds no events
        return 0;
    }
    // A recording's header: frame lengths a replay can step by.
    if (script.header) {
        for (float f : script.header->frameTimes)
            if (!std::isfinite(f) || f <= 0.0f) __builtin_trap();
        if (script.header->frameTime && (!std::isfinite(*script.header->frameTime) || *script.header->frameTime <= 0.0f))
            __builtin_trap();
        if (script.header->width < 0 || script.header->height < 0) __builtin_trap();
    }
    double last = 0.0;
    for (const InputEvent& e : script.events) {
        if (!std::isfinite(e.t) || e.t < last || !std::isfinite(e.topLeft.x) || !std::isfinite(e.topLeft.y))
            __builtin_trap();
        last = e.t;
    }
    World world;
    InputSystem::Of(world).AddSource<ScriptedInput>(std::move(script.events));
    // Events later than the frames played are left; ten frames of the whole span apply all.
    const float dt = last > 0.0 ? static_cast<float>(std::fmin(last / 8.0, 1.0 / 3.0)) : 1.0f / 60.0f;
    for (int i = 0; i < 10 && dt > 0.0f; ++i) {
        world.Step(dt);
        if (!std::isfinite(Input::mousePosition().x) || !std::isfinite(Input::mousePosition().y)) __builtin_trap();
    }
    return 0;
}
