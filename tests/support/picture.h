// A PNG the program wrote, read back as 8-bit RGB for tests that look at pictures. The
// reader is built once (tests/support/picture.cpp holds stb_image); link bz_test_picture.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace bz::testing {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // rows top first, three bytes a pixel; empty when unreadable

    // The pixel at (x, y): its red, green and blue.
    const uint8_t* at(int x, int y) const { return rgb.data() + (static_cast<size_t>(y) * width + x) * 3; }
};

// The picture in a PNG file; an empty one (no pixels) when the file cannot be read.
Picture ReadPng(const std::filesystem::path& path);

}  // namespace bz::testing
