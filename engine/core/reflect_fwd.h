// The reflection's declarations without its file reader: what a component's or a record's
// header needs to declare `static void Reflect(TypeBuilder<T>&)` and its fields (references,
// assets, method bindings, colours, boundaries), without the JSON library. The sources that
// define Reflect, or register types, include engine/core/reflect.h.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/game_object.h"
#include "engine/core/method_binding.h"
#include "engine/core/ref.h"
#include "engine/core/type_info.h"
#include "engine/math/color.h"
#include "engine/math/vec.h"
#include "engine/math/world_boundaries.h"

namespace bz {

// Specialised for each record type R (engine/core/reflect.h says how).
template <class R>
struct RecordReflection;
template <class R>
class RecordBuilder;
template <class C>
class TypeBuilder;

}  // namespace bz
