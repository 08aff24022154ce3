// Colours as four floats, each 0 to 1.
#pragma once

#include "engine/math/mathf.h"

namespace bz {

// Holds a colour as plain floats that default to opaque white, with constants and arithmetic built
// on the same four fields. The operators treat alpha like the other channels and do not clamp, so
// a sum can pass 1; Lerp clamps t, not the colours.
struct ColorRGBA {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    constexpr ColorRGBA() = default;
    constexpr ColorRGBA(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr ColorRGBA White() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr ColorRGBA Black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr ColorRGBA Clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    // From 0xRRGGBB.
    static constexpr ColorRGBA Hex(unsigned rgb, float alpha = 1.0f) {
        // Each byte is shifted down, masked and divided by 255: 0xFF8000 gives r = 1, g = 128 /
        // 255, about 0.502, and b = 0.
        return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, alpha};
    }

    constexpr bool operator==(const ColorRGBA&) const = default;
    constexpr ColorRGBA operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr ColorRGBA operator+(const ColorRGBA& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
};

// Component-wise interpolation, t clamped to [0, 1].
constexpr ColorRGBA Lerp(const ColorRGBA& a, const ColorRGBA& b, float t) {
    t = Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace bz
