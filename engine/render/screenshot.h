// Writing frames to image files. The --screenshot run itself (stepping the world to a
// moment and drawing it offscreen) is RenderScreenshot in engine/platform/window_platform.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bz {

// Writes RGBA pixels (top row first) as an opaque PNG; false with error set on failure.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string* error = nullptr);

}  // namespace bz
