/*
 * Blocks the caller until step returns false; finish may be empty.
 */
#include "engine/platform/main_loop.h"

namespace bz {

void RunMainLoop(std::function<bool()> step, std::function<void()> finish) {
    while (step()) {
    }
    if (finish) finish();
}

}  // namespace bz
