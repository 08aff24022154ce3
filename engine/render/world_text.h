// Text placed in the world (floating rewards, gate labels). Its lines lie in the object's
// local x-y plane and read correctly from a camera looking along the object's +z.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflect_fwd.h"
#include "engine/math/color.h"
#include "engine/text/text_layout.h"

namespace bz {

class Font;

class WorldText : public Component {
public:
    std::string text;
    ColorRGBA color = ColorRGBA::White();
    float fontSize = 1.0f;  // world units from the lowest descender to the highest ascender
    TextAlignment alignment = TextAlignment::MiddleCenter;  // about the object's origin
    std::string fontName = "DejaVuSans-Bold";
    float outlineWidth = 0.12f;  // of fontSize; 0 draws no outline
    ColorRGBA outlineColor = ColorRGBA(0.0f, 0.0f, 0.0f, 0.55f);

    const std::string& GetText() const { return text; }
    void SetText(std::string t) { text = std::move(t); }

    // The font named by fontName (the default bold font when that one cannot be loaded).
    const Font* font() const;

    // Enabled on active objects of the current world (or of `world`), in enabling order.
    static const std::vector<WorldText*>& active();
    static const std::vector<WorldText*>& ActiveIn(World& world);
    static void Reflect(TypeBuilder<WorldText>& t);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
};

}  // namespace bz
