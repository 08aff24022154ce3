// The desktop's window platform (the browser build has its own, in web_platform.cpp).
#include "engine/platform/window_platform.h"

namespace bz {

std::unique_ptr<Platform> CreateWindowPlatform(World& world, const WindowOptions& options, RunLimits limits,
                                               std::string& error) {
    auto p = std::make_unique<WindowPlatform>(world, options, limits);
    if (!p->Open(&error)) return nullptr;
    return p;
}

}  // namespace bz
