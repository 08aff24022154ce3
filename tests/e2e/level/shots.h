// One picture of a world for the shot tools (run under Xvfb): false, with the reason on
// standard error, when it cannot be written.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/core/world.h"
#include "engine/platform/window_platform.h"

namespace level {

inline bool WriteShot(bz::World& world, const std::filesystem::path& file, int width, int height) {
    const std::string e = bz::RenderScreenshot(world, file, width, height);
    if (e.empty()) return true;
    std::fprintf(stderr, "%s: %s\n", file.filename().string().c_str(), e.c_str());
    return false;
}

}  // namespace level
