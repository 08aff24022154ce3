/*
 * Registers TextAlignment with the reflection system, pairing each alignment with its text name.
 */
#include "engine/text/register.h"

#include "engine/core/reflect.h"
#include "engine/text/text_layout.h"

namespace bz {

void RegisterTextTypes() {
    // Names and values are paired by hand, so a new alignment needs its own entry. LayoutText
    // derives column and row from the numeric value, three columns to a row, so the enumeration
    // has to keep that order.
    RegisterEnum<TextAlignment>("TextAlignment", {{"UpperLeft", TextAlignment::UpperLeft},
                                                  {"UpperCenter", TextAlignment::UpperCenter},
                                                  {"UpperRight", TextAlignment::UpperRight},
                                                  {"MiddleLeft", TextAlignment::MiddleLeft},
                                                  {"MiddleCenter", TextAlignment::MiddleCenter},
                                                  {"MiddleRight", TextAlignment::MiddleRight},
                                                  {"LowerLeft", TextAlignment::LowerLeft},
                                                  {"LowerCenter", TextAlignment::LowerCenter},
                                                  {"LowerRight", TextAlignment::LowerRight}});
}

}  // namespace bz
