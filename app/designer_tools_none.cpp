// The designer's tools in a build without the inspector module (the web build): nothing is
// watched, and --validate --watch says why it cannot run.
#include <iostream>

#include "app/designer_tools.h"

namespace bz::app {

void StartHotReload(World&) {}

int ValidateAndWatch(const std::filesystem::path&, const std::function<bool()>&) {
    std::cerr << "buzzline: --watch needs the desktop build (this build has no file watcher)\n";
    return 1;
}

}  // namespace bz::app
