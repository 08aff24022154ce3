// A pressable control over its object's UiRect. A press counts when the pointer goes down
// on the button (top-most under the pointer) and comes up still inside it; then every
// onClick binding is called in order, then the code listeners. While held down with the
// finger over it, the Image on the same object is tinted by pressedColor; a button that is not interactable
// is tinted by disabledColor and ignores the pointer.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/method_binding.h"
#include "engine/core/reflect_fwd.h"
#include "engine/math/color.h"

namespace bz {

class Button : public Component {
public:
    std::vector<MethodBinding> onClick;  // "MenuManager.PlayGame" in scene files
    bool interactable = true;
    ColorRGBA pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    ColorRGBA disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    // For code-built UI; listeners are not copied with templates.
    void AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
    void RemoveAllListeners() { listeners_.clear(); }

    // Calls the bindings and listeners now; a binding whose target is missing logs a warning.
    void Click();
    bool pressed() const { return pressed_; }
    int clickCount() const { return clickCount_; }
    // The tint the UI multiplies the button's Image colour by this frame.
    ColorRGBA Tint() const;

    static void Reflect(TypeBuilder<Button>& t);

protected:
    void OnDisable() override { pressed_ = false; }

private:
    friend class UiSystem;
    std::vector<std::function<void()>> listeners_;
    bool pressed_ = false;
    int clickCount_ = 0;
};

}  // namespace bz
