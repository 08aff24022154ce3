/*
 * Translates keys to names and back through one table indexed by the key's value, so the table
 * must keep the exact order of the enumeration.
 */
#include "engine/input/key.h"

#include <array>

namespace bz {

namespace {

// clang-format off
constexpr std::array<std::string_view, static_cast<size_t>(Key::Count)> kNames = {
    "None",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V",
    "W", "X", "Y", "Z",
    "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4", "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9",
    "Left", "Right", "Up", "Down",
    "Space", "Enter", "Escape", "Tab", "Backspace",
    "LeftShift", "RightShift", "LeftControl", "RightControl",
    "Period", "Comma", "Minus", "F1",
};
// clang-format on

}  // namespace

// The search starts at 1, so "None" is not accepted as a name and gives no key.
std::optional<Key> KeyFromName(std::string_view name) {
    for (size_t i = 1; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<Key>(i);
    return std::nullopt;
}

// Values outside the table, Key::Count included, read as "None".
std::string_view KeyName(Key key) {
    size_t i = static_cast<size_t>(key);
    return i < kNames.size() ? kNames[i] : std::string_view("None");
}

}  // namespace bz
