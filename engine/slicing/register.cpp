/*
 * Makes the slicing enumeration and components known to reflection under fixed names; the
 * enumeration goes in ahead of SliceBlade, whose reflected actionType field has that type.
 */
#include "engine/slicing/register.h"

#include "engine/core/reflect.h"
#include "engine/slicing/bomb.h"
#include "engine/slicing/breakable.h"
#include "engine/slicing/slice_blade.h"

namespace bz {

void RegisterSlicingTypes() {
    RegisterEnum<BladeActionType>("BladeActionType",
                                  {{"Slice", BladeActionType::Slice}, {"Demolish", BladeActionType::Demolish}});
    RegisterType<SliceBlade>("SliceBlade");
    RegisterType<Breakable>("Breakable");
    RegisterType<Bomb>("Bomb");
}

}  // namespace bz
