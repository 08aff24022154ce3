// Pictures the gl tests write, read back to compare: two pictures of the same frame, drawn
// with and without something, differ where that something is seen.
#pragma once

#include <cstddef>
#include <utility>

#include "tests/support/picture.h"

namespace level {

using bz::testing::Picture;
using bz::testing::ReadPng;

// Whether pixel i differs between the pictures by more than compression and blending do.
bool PixelDiffers(const Picture& a, const Picture& b, size_t i);

// Rows (top and bottom, inclusive) in which the two pictures differ; -1, -1 when none does.
std::pair<int, int> DifferingRows(const Picture& a, const Picture& b);

// The share (0..1) of the pixels in which two pictures of one size differ.
double DifferingShare(const Picture& a, const Picture& b);

}  // namespace level
