// What the UI hands to the renderer each frame: quads in draw order (later ones on top).
// Screen-space lists are in window pixels with the origin at the bottom-left, y up; a
// world-space canvas's list is in its canvas units, placed in 3D by its world matrix.
#pragma once

#include <vector>

#include "engine/math/color.h"
#include "engine/math/mat4.h"
#include "engine/math/vec.h"
#include "engine/text/font.h"
#include "engine/text/rect.h"

namespace bz {

struct UiQuad {
    Rect rect;                       // pixels (screen lists) or canvas units (world lists)
    ColorRGBA color;                 // straight (not premultiplied) alpha; blend src-alpha, one-minus-src-alpha
    float cornerRadius = 0.0f;       // same units as rect; 0 = square corners; clamped to half the shorter side
    bool textured = false;           // a glyph: sample font->atlas() (distance field, see font.h) for alpha
    Vec2 uv0;                        // atlas coordinate at rect's lower-left corner (textured only)
    Vec2 uv1;                        // atlas coordinate at rect's upper-right corner (textured only)
    const Font* font = nullptr;      // whose atlas a textured quad samples; fonts live as long as FontLibrary
};

class UiDrawList {
public:
    const std::vector<UiQuad>& quads() const { return quads_; }
    bool empty() const { return quads_.empty(); }
    size_t size() const { return quads_.size(); }
    void Clear() { quads_.clear(); }

    void AddRect(const Rect& r, const ColorRGBA& c, float cornerRadius = 0.0f) {
        UiQuad q;
        q.rect = r;
        q.color = c;
        q.cornerRadius = cornerRadius;
        quads_.push_back(q);
    }
    void AddGlyph(const Rect& r, const ColorRGBA& c, const Font* font, Vec2 uv0, Vec2 uv1) {
        UiQuad q;
        q.rect = r;
        q.color = c;
        q.textured = true;
        q.uv0 = uv0;
        q.uv1 = uv1;
        q.font = font;
        quads_.push_back(q);
    }
    void Add(const UiQuad& q) { quads_.push_back(q); }

private:
    std::vector<UiQuad> quads_;
};

// A world-space canvas ready to draw: its quads in canvas units, where (0, 0) is the canvas
// object's origin, x right and y up in the object's local XY plane (seen from its -z side,
// i.e. by a camera looking along the object's +z). canvasToWorld maps those units into
// the world (the object's local-to-world matrix, scale included).
struct WorldCanvasDraw {
    Mat4 canvasToWorld;
    const UiDrawList* drawList = nullptr;
    int layer = 0;  // the canvas object's layer, for the camera's culling mask
};

}  // namespace bz
