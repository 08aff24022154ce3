/*
 * Decodes through stb_image, forcing three channels, and copies the pixels so the decoder's buffer
 * can be freed.
 */
#include "tests/support/picture.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

namespace bz::testing {

Picture ReadPng(const std::filesystem::path& path) {
    Picture p;
    int channels = 0;
    if (stbi_uc* data = stbi_load(path.c_str(), &p.width, &p.height, &channels, 3)) {
        // The cast makes the whole product size_t, so large pictures don't overflow int; 4 by 2
        // gives 24 bytes.
        p.rgb.assign(data, data + static_cast<size_t>(p.width) * p.height * 3);
        stbi_image_free(data);
    } else {
        p.width = p.height = 0;
    }
    return p;
}

}  // namespace bz::testing
