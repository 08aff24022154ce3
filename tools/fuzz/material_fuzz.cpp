// Feeds arbitrary JSON text to the material reader. A material that reads holds finite colour
// channels of 0 or more (emission may pass 1) and a smoothness in 0..1, and its file form
// reads back to the same material.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "engine/render/material.h"

namespace {

bool InUnit(float v) { return v >= 0.0f && v <= 1.0f; }
bool Channel(float v) { return std::isfinite(v) && v >= 0.0f; }
bool Channels(const bz::ColorRGBA& c) { return Channel(c.r) && Channel(c.g) && Channel(c.b) && Channel(c.a); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) return 0;
    bz::Material m;
    if (!bz::LoadMaterial(j, m).empty()) return 0;
    if (!Channels(m.color) || !InUnit(m.smoothness)) __builtin_trap();
    for (const auto& [name, c] : m.extraColors())
        if (!Channels(c)) __builtin_trap();
    bz::Material again;
    if (!bz::LoadMaterial(bz::SaveMaterial(m), again).empty()) __builtin_trap();
    if (!(again.color == m.color) || again.shading != m.shading || again.smoothness != m.smoothness) __builtin_trap();
    return 0;
}
