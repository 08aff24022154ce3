/*
 * Runs a click on copies of the button's bindings and listeners, and derives its tint from the
 * interactable and pressed state.
 */
#include "engine/ui/button.h"

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/services/log.h"

namespace bz {

void Button::Click() {
    // Counted before any handler runs, so a handler that reads clickCount() sees this click
    // included.
    ++clickCount_;
    // Copies: a binding may destroy this button or change its lists.
    std::vector<MethodBinding> bindings = onClick;
    auto listeners = listeners_;
    // Copied up front because the warning below may be needed after an earlier binding has
    // destroyed the button.
    std::string name = gameObject() ? gameObject()->name() : std::string("?");
    for (const MethodBinding& b : bindings) {
        if (b.empty()) continue;
        if (!b.Invoke())
            Log::Warning("Button \"" + name + "\": onClick " + b.typeName + "." + b.method +
                         ": no active component with that method");
    }
    for (auto& l : listeners)
        if (l) l();
}

ColorRGBA Button::Tint() const {
    // Tested first, so disabledColor wins even while pressed_ is still set.
    if (!interactable) return disabledColor;
    if (pressed_) return pressedColor;
    return ColorRGBA::White();
}

void Button::Reflect(TypeBuilder<Button>& t) {
    t.Base<Component>()
        .Field("onClick", &Button::onClick)
        .Field("interactable", &Button::interactable)
        .Field("pressedColor", &Button::pressedColor)
        .Field("disabledColor", &Button::disabledColor)
        .Method("Click", &Button::Click);
}

}  // namespace bz
