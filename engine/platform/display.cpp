/*
 * Reads DISPLAY and WAYLAND_DISPLAY; a variable set but empty counts as absent.
 */
#include "engine/platform/display.h"

#include <cstdlib>

namespace bz {

bool HasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace bz
