// A coloured rectangle filling its object's UiRect, optionally with rounded corners, and
// optionally filled only in part (a health bar): fillAmount 0..1 of the width or height,
// growing from the left/bottom (fillOrigin 0) or from the right/top (fillOrigin 1).
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflect_fwd.h"
#include "engine/math/color.h"
#include "engine/text/rect.h"

namespace bz {

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical };

class Image : public Component {
public:
    ColorRGBA color = ColorRGBA::White();
    float cornerRadius = 0.0f;  // canvas units; clamped to half the shorter side when drawn
    ImageType type = ImageType::Simple;  // only Filled images use the fill settings
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;       // 0: from the left / bottom, 1: from the right / top
    float fillAmount = 1.0f;  // clamped to 0..1 when drawn
    bool raycastTarget = true;  // catches the pointer: controls under it cannot be pressed

    // The part of r this image covers (all of r for a Simple image); may have zero size.
    Rect FilledRect(const Rect& r) const;

    static void Reflect(TypeBuilder<Image>& t);
};

}  // namespace bz
