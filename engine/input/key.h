// Keyboard keys the game and the tools can read, with their names in scripted input files.
#pragma once

#include <optional>
#include <string_view>

namespace bz {

// clang-format off
enum class Key {
    None,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Left, Right, Up, Down,
    Space, Enter, Escape, Tab, Backspace,
    LeftShift, RightShift, LeftControl, RightControl,
    Period, Comma, Minus, F1,
    Count
};
// clang-format on

// "Left", "A", "Alpha1", "Space"...; case-sensitive, as written in the enumeration.
std::optional<Key> KeyFromName(std::string_view name);
std::string_view KeyName(Key key);

}  // namespace bz
