// The slicing kit's blade and its action type, as the saw rig names them.
#pragma once

#include "engine/slicing/slice_blade.h"

namespace game {

using BladeAction = bz::BladeActionType;

}  // namespace game
