// Keeps a UI object clear of the screen's unsafe edges (Screen::safeInsets(): a notch, rounded
// corners, system bars). The object is laid out by its UiRect as usual, but inside the part
// of its parent's rectangle that lies within the safe part of the screen, so a panel that
// stretches over its parent stops at the insets and a centred card centres in what is left.
// Each edge can be left out (a bottom bar that may run under the home indicator). Screen
// canvases only; on a world-space canvas it does nothing.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflect_fwd.h"

namespace bz {

class SafeArea : public Component {
public:
    bool top = true;
    bool right = true;
    bool bottom = true;
    bool left = true;

    static void Reflect(TypeBuilder<SafeArea>& t);
};

}  // namespace bz
