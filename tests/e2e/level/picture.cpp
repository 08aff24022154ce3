/*
 * Compares two pictures pixel by pixel, with one colour threshold deciding both the span of
 * differing rows and the differing share.
 */
#include "picture.h"

#include <cstdlib>

namespace level {

bool PixelDiffers(const Picture& a, const Picture& b, size_t i) {
    const size_t k = i * 3;
    const int d = std::abs(a.rgb[k] - b.rgb[k]) + std::abs(a.rgb[k + 1] - b.rgb[k + 1]) +
                  std::abs(a.rgb[k + 2] - b.rgb[k + 2]);
    // Channel differences add up: 20 on each of three reaches 60 and counts, 59 on one alone does
    // not.
    return d >= 60;
}

// Both pictures must share one size, since a's dimensions also index b.
std::pair<int, int> DifferingRows(const Picture& a, const Picture& b) {
    int top = -1, bottom = -1;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (!PixelDiffers(a, b, static_cast<size_t>(y) * a.width + x)) continue;
            if (top < 0) top = y;
            bottom = y;
            break;
        }
    return {top, bottom};
}

double DifferingShare(const Picture& a, const Picture& b) {
    const size_t n = static_cast<size_t>(a.width) * a.height;
    // Empty or mismatched pictures count as wholly different, which also avoids dividing by zero.
    if (n == 0 || a.rgb.size() != b.rgb.size()) return 1.0;
    size_t differ = 0;
    for (size_t i = 0; i < n; ++i) differ += PixelDiffers(a, b, i) ? 1 : 0;
    return static_cast<double>(differ) / static_cast<double>(n);
}

}  // namespace level
