// What a UI branch puts on the screen, for the layout checks: whether an object draws, and
// the screen box around everything drawn under it.
#pragma once

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"

namespace level {

inline bool Drawn(bz::GameObject* go) {
    if (const bz::Image* image = go->GetComponent<bz::Image>(); image && image->enabled() && image->color.a > 0.0f)
        return true;
    const bz::Text* text = go->GetComponent<bz::Text>();
    return text && text->enabled() && !text->text().empty();
}

// Grows out (when any) to hold every drawn, laid-out rectangle of the active branch under go;
// returns any.
inline bool DrawnBounds(bz::GameObject* go, bz::Rect& out, bool& any) {
    if (!go->activeInHierarchy()) return any;
    const bz::UiRect* r = go->GetComponent<bz::UiRect>();
    if (r && r->laidOut() && Drawn(go)) {
        const bz::Rect& s = r->screenRect();
        if (!any) {
            out = s;
        } else {
            const float x0 = std::min(out.x, s.x), y0 = std::min(out.y, s.y);
            out = {x0, y0, std::max(out.xMax(), s.xMax()) - x0, std::max(out.yMax(), s.yMax()) - y0};
        }
        any = true;
    }
    for (bz::Transform* child : go->transform()->rawChildren()) DrawnBounds(child->gameObject(), out, any);
    return any;
}

}  // namespace level
