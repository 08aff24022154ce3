// Who calls the frames. On the desktop, RunMainLoop calls step back to back until it returns
// false, then finish, and returns. In the browser a program must hand control back to the
// page between frames: RunMainLoop returns at once and the page's animation frames call step
// (and finish once it returns false), so what the two use must outlive the call.
#pragma once

#include <functional>

namespace bz {

void RunMainLoop(std::function<bool()> step, std::function<void()> finish);

}  // namespace bz
