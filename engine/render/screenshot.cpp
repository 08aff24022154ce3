/*
 * Copies a frame's RGBA pixels, forces them opaque and hands them to stb_image_write as a PNG,
 * reporting failure through the return value and an optional message.
 */
#include "engine/render/screenshot.h"

#include <cstddef>

#include <stb_image_write.h>

namespace bz {

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, std::string* error) {
    // Widening to size_t before multiplying keeps the byte count from overflowing int. A larger
    // buffer passes, and its excess is ignored.
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) {
        if (error) *error = path + ": no pixels to write";
        return false;
    }
    // Opaque output: the frame's alpha is whatever blending left behind.
    std::vector<uint8_t> opaque(rgba.begin(), rgba.begin() + static_cast<std::ptrdiff_t>(width) * height * 4);
    for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
    if (!stbi_write_png(path.c_str(), width, height, 4, opaque.data(), width * 4)) {
        if (error) *error = path + ": cannot write the PNG";
        return false;
    }
    return true;
}

}  // namespace bz
