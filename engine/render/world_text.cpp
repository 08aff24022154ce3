/*
 * Ties a text component to its world: enabling and disabling add it to and remove it from that
 * world's list, which the two static accessors read back. The font is looked up by name on each
 * call, so a changed fontName needs no other step.
 */
#include "engine/render/world_text.h"

#include "engine/core/reflect.h"
#include "engine/core/world.h"

#include <algorithm>

#include "engine/text/font_library.h"

namespace bz {

const Font* WorldText::font() const {
    const Font* f = FontLibrary::Get(fontName);
    return f ? f : FontLibrary::Default(true);
}

void WorldText::OnEnable() { world()->Enable(this); }

void WorldText::OnDisable() { world()->Disable(this); }

void WorldText::Reflect(TypeBuilder<WorldText>& t) {
    t.Field("text", &WorldText::text)
        .Field("color", &WorldText::color)
        .Field("fontSize", &WorldText::fontSize, Range(0, 1000, "units"))
        .Field("alignment", &WorldText::alignment)
        .Field("fontName", &WorldText::fontName)
        .Field("outlineWidth", &WorldText::outlineWidth, Range(0, 0.5, "of fontSize"))
        .Field("outlineColor", &WorldText::outlineColor);
}

const std::vector<WorldText*>& WorldText::ActiveIn(World& world) { return world.EnabledList<WorldText>(); }

const std::vector<WorldText*>& WorldText::active() {
    // Gives callers a reference that stays valid when the thread has no current world.
    static const std::vector<WorldText*> none;
    return World::current() ? ActiveIn(*World::current()) : none;
}

}  // namespace bz
