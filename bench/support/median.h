// The middle value of a set of measurements (the upper middle one for an even count).
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace bz::bench {

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

}  // namespace bz::bench
