#include "engine/render/world_text.h"

#include <algorithm>

#include "engine/text/font_library.h"

namespace bz {

const Font* WorldText::font() const {
    const Font* f = FontLibrary::Get(fontName);
    return f ? f : FontLibrary::Default(true);
}

void WorldText::OnEnable() { active_.push_back(this); }

void WorldText::OnDisable() { std::erase(active_, this); }

void WorldText::Reflect(TypeBuilder<WorldText>& t) {
    t.Field("text", &WorldText::text)
        .Field("color", &WorldText::color)
        .Field("fontSize", &WorldText::fontSize, Range(0, 1000))
        .Field("alignment", &WorldText::alignment)
        .Field("fontName", &WorldText::fontName)
        .Field("outlineWidth", &WorldText::outlineWidth, Range(0, 0.5))
        .Field("outlineColor", &WorldText::outlineColor);
}

}  // namespace bz
