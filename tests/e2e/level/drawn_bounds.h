// What a UI branch puts on the screen, for the layout checks: the screen shapes players
// hold, whether an object draws, and the screen box around everything drawn under it.
#pragma once

#include <algorithm>
#include <ostream>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"

namespace level {

// A classic 9:16 phone, a tall 9:19.5 one with a notch, a 3:4 tablet and landscape, with
// and without the insets the system keeps for itself.
struct Shape {
    const char* name;
    int width, height;
    bz::ScreenInsets insets;
};

inline const Shape kShapes[] = {
    {"9:16", 540, 960, {}},
    {"9:16 home bar", 540, 960, {0, 0, 34, 0}},
    {"9:19.5 notched", 1080, 2340, {90, 0, 0, 0}},
    {"3:4", 1536, 2048, {}},
    {"3:4 status bar", 1536, 2048, {48, 0, 0, 0}},
    {"landscape", 1920, 1080, {}},
    {"landscape notched", 2340, 1080, {0, 90, 40, 90}},
};

// How a test names a shape in its messages.
inline void PrintTo(const Shape& s, std::ostream* os) {
    *os << s.name << " " << s.width << "x" << s.height;
}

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
