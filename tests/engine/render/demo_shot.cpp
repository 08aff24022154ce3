// Writes a picture of the render demo: demo_shot FILE [WIDTH HEIGHT [SECONDS]]. Needs a
// display (xvfb-run -a ./demo_shot demo.png).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/world.h"
#include "engine/fx/register.h"
#include "engine/platform/window_platform.h"
#include "engine/render/register.h"
#include "engine/ui/register.h"
#include "engine/ui/ui_system.h"
#include "tests/support/demos/render_demo.h"
#include "tests/support/demos/ui_demo.h"

// Builds the demo scene in a fresh world, runs it in fixed steps of 1/60 s and passes it to
// RenderScreenshot with the file and size. The world is made current and the screen sized before
// anything is built. Exits with 2 without a file name, 1 when the screenshot returns an error
// text, else 0.
int main(int argc, char** argv) {
    using namespace bz;
    if (argc < 2) {
        std::fprintf(stderr, "usage: demo_shot FILE [WIDTH HEIGHT [SECONDS]]\n");
        return 2;
    }
    // Width and height count only as a pair: with WIDTH alone argc is 3, so 540 x 960 stays.
    int w = argc > 3 ? std::atoi(argv[2]) : 540;
    int h = argc > 3 ? std::atoi(argv[3]) : 960;
    float seconds = argc > 4 ? static_cast<float>(std::atof(argv[4])) : 0.5f;
    RegisterRenderTypes();
    RegisterFxTypes();
    World world;
    world.MakeCurrent();
    Screen::SetSize(w, h);
    UiSystem::Of(world);
    BuildRenderDemo(world);
    if (!std::getenv("BZ_DEMO_NO_UI")) {
        RegisterUiTypes();
        BuildUiDemo(world);
        if (GameObject* capsule = world.Find("RedBox"))
            BuildHealthBarDemo(world, capsule->transform(), {0.0f, 1.0f, 0.0f}, 0.65f);
    }
    // Zero or negative seconds run no step at all.
    for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f) world.Step(1.0f / 60.0f);
    std::string error = RenderScreenshot(world, argv[1], w, h);
    if (!error.empty()) {
        std::fprintf(stderr, "demo_shot: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
