// The designer's tools in a build without the inspector module (the web build): nothing is
// watched, there is no inspector, and --validate --watch and --inspect say why.
#include <iostream>

#include "app/designer_tools.h"

namespace bz::app {

void StartHotReload(World&) {}

void InstallInspector(World&, const std::filesystem::path&, bool open) {
    if (open) std::cerr << "buzzline: --inspect needs the desktop build (this build has no inspector)\n";
}

std::function<void()> InspectorOverlay(World&) { return {}; }

int ValidateAndWatch(const std::filesystem::path&, const std::function<bool()>&) {
    std::cerr << "buzzline: --watch needs the desktop build (this build has no file watcher)\n";
    return 1;
}

}  // namespace bz::app
