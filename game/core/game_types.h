// Value types shared by the gates, obstacles and the saw rig.
#pragma once

#include <cstdint>

namespace game {

// The operation of a change to the saws. Blue gates add or multiply, red gates subtract or divide.
enum class SignType : int32_t { Add = 0, Substract = 1, Multiply = 2, Divide = 3 };

// What a change applies to.
enum class MultiplierType : int32_t { Size = 0, Speed = 1 };

}  // namespace game
