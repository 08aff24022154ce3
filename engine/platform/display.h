// Whether a window could be opened at all (an X11 or Wayland display is named).
#pragma once

namespace bz {

bool HasDisplay();

}  // namespace bz
