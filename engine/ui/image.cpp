/*
 * Cuts a rectangle down to the part a partly filled image covers, along one axis and from either
 * end.
 */
#include "engine/ui/image.h"

#include "engine/core/reflect.h"
#include "engine/math/mathf.h"

namespace bz {

Rect Image::FilledRect(const Rect& r) const {
    if (type != ImageType::Filled) return r;
    // Clamped on a local copy, so fillAmount itself keeps an out-of-range value.
    float f = Clamp01(fillAmount);
    Rect out = r;
    if (fillMethod == FillMethod::Horizontal) {
        out.width = r.width * f;
        // Shifts the cut rectangle to the far edge: width 200 at 0.25 leaves 50, starting 150 in
        // from the left. Other origins keep the near edge.
        if (fillOrigin == 1) out.x = r.xMax() - out.width;
    } else {
        out.height = r.height * f;
        if (fillOrigin == 1) out.y = r.yMax() - out.height;
    }
    return out;
}

void Image::Reflect(TypeBuilder<Image>& t) {
    t.Base<Component>()
        .Field("color", &Image::color)
        .Field("cornerRadius", &Image::cornerRadius, Range(0, 10000, "canvas units"))
        .Field("imageType", &Image::type)  // "type" names the component in scene files
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillOrigin", &Image::fillOrigin, Range(0, 1))
        .Field("fillAmount", &Image::fillAmount, Range(0, 1))
        .Field("raycastTarget", &Image::raycastTarget);
}

}  // namespace bz
