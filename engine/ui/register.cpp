/*
 * Makes the UI enums and components known to reflection under fixed names. RegisterUiTypes goes
 * through the text module's types, then the enums, then the components whose fields use them.
 */
#include "engine/ui/register.h"

#include "engine/core/reflect.h"
#include "engine/text/register.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/floating_joystick.h"
#include "engine/ui/image.h"
#include "engine/ui/safe_area.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"

namespace bz {

void RegisterUiTypes() {
    // Text's alignment field has the type TextAlignment, which belongs to the text module and is
    // not in the list below.
    RegisterTextTypes();
    // The names are written out by hand, so an enumerator added in a header needs its own pair
    // here too.
    RegisterEnum<CanvasRenderMode>("CanvasRenderMode", {{"ScreenSpace", CanvasRenderMode::ScreenSpace},
                                                        {"WorldSpace", CanvasRenderMode::WorldSpace}});
    RegisterEnum<CanvasScaleMode>("CanvasScaleMode", {{"MatchWidthOrHeight", CanvasScaleMode::MatchWidthOrHeight},
                                                      {"Expand", CanvasScaleMode::Expand}});
    RegisterEnum<ImageType>("ImageType", {{"Simple", ImageType::Simple}, {"Filled", ImageType::Filled}});
    RegisterEnum<FillMethod>("FillMethod", {{"Horizontal", FillMethod::Horizontal}, {"Vertical", FillMethod::Vertical}});
    RegisterEnum<SliderDirection>("SliderDirection", {{"LeftToRight", SliderDirection::LeftToRight},
                                                      {"RightToLeft", SliderDirection::RightToLeft},
                                                      {"BottomToTop", SliderDirection::BottomToTop},
                                                      {"TopToBottom", SliderDirection::TopToBottom}});
    RegisterEnum<JoystickAxis>("JoystickAxis", {{"Both", JoystickAxis::Both},
                                                {"Horizontal", JoystickAxis::Horizontal},
                                                {"Vertical", JoystickAxis::Vertical}});
    // Each component class has a static Reflect that lists its fields. The string is independent
    // of the C++ name, so renaming a class does not by itself change the name it is registered
    // under.
    RegisterType<Canvas>("Canvas");
    RegisterType<UiRect>("UiRect");
    RegisterType<Image>("Image");
    RegisterType<Text>("Text");
    // Slider and Button each list a method besides their fields: ApplyValue and Click.
    RegisterType<Slider>("Slider");
    RegisterType<Button>("Button");
    RegisterType<FloatingJoystick>("FloatingJoystick");
    RegisterType<SafeArea>("SafeArea");
}

}  // namespace bz
