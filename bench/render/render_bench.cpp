// One frame of 500 objects (a road of boxes with kerbs, props, a light with shadows),
// drawn and finished on the GL device. Run under Xvfb: xvfb-run -a ./bench_render
#include <benchmark/benchmark.h>

#include <cstdio>

#include "engine/core/world.h"
#include "engine/platform/window_platform.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/register.h"
#include "engine/render/renderer.h"
#include "engine/render/world_text.h"

namespace bz {
namespace {

// Holds one fixed world with the window and renderer that draw it. The constructor sets ok only on
// its last line, so a failed start leaves ok false and light null, and callers must test ok before
// touching either. Members are destroyed in reverse order, so the renderer goes before the window
// it was initialised with; keep window declared above renderer.
struct Scene {
    World world;
    std::unique_ptr<GlWindow> window;
    Renderer renderer;
    DirectionalLight* light = nullptr;
    bool ok = false;

    Scene() {
        RegisterRenderTypes();
        WindowOptions hidden;
        hidden.visible = false;
        hidden.vsync = false;
        Result<std::unique_ptr<GlWindow>> opened = GlWindow::Create(hidden);
        std::string error = opened.message();
        if (opened) window = std::move(*opened);
        // Runs only with a window open. An empty message means success, so the test below covers
        // both a failed window and a failed Init.
        if (window) error = renderer.Init().message();
        if (!window || !error.empty()) {
            std::fprintf(stderr, "no GL context: %s\n", error.c_str());
            return;
        }
        world.MakeCurrent();
        GameObject* cam = world.CreateObject("Camera");
        cam->SetTag(Camera::kMainTag);
        cam->transform()->SetPosition({0, 6.5f, -9});
        cam->transform()->SetEulerAngles({24, 0, 0});
        cam->AddComponent<Camera>();
        GameObject* sun = world.CreateObject("Sun");
        sun->transform()->SetEulerAngles({50, -35, 0});
        light = sun->AddComponent<DirectionalLight>();

        auto box = Mesh::Box();
        auto sphere = Mesh::Sphere(0.5f, 16, 12);  // prop-sized: ~360 triangles
        auto cylinder = Mesh::Cylinder(0.4f, 1.0f, 16);
        auto road = std::make_shared<Material>(ColorRGBA::Hex(0xeeeeff));
        auto kerb = std::make_shared<Material>(ColorRGBA::Hex(0xff5577));
        auto prop = std::make_shared<Material>(ColorRGBA::Hex(0x44aaff));
        int made = 0;
        // Takes the mesh and material by value: each call gets its own shared pointer to move
        // from, and the loops below can go on passing the same box or road.
        auto add = [&](std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> mat, Vec3 p, Vec3 s) {
            GameObject* go = world.CreateObject("Obj");
            go->transform()->SetPosition(p);
            go->transform()->SetLocalScale(s);
            auto* r = go->AddComponent<MeshRenderer>();
            r->mesh = std::move(mesh);
            r->SetSharedMaterial(std::move(mat));
            // Every object tinted through its own instance, as game code does.
            r->material()->color.g = 0.5f + 0.5f * static_cast<float>(made % 7) / 7.0f;
            ++made;
        };
        // Pieces sit 2 units apart and are scaled 2 long, from z = -6 to 192. These 300 objects
        // and the 200 props below make the 500.
        for (int i = 0; i < 100; ++i) {
            float z = -6.0f + i * 2.0f;
            add(box, road, {0, -0.25f, z}, {5, 0.5f, 2});
            add(box, kerb, {-2.75f, -0.1f, z}, {0.5f, 0.8f, 2});
            add(box, kerb, {2.75f, -0.1f, z}, {0.5f, 0.8f, 2});
        }
        // Odd i gives a sphere, even a cylinder, in five columns from x = -2 to 2; i = 7 is a
        // sphere at x = 0, z = 7.
        for (int i = 0; i < 200; ++i)
            add(i % 2 ? sphere : cylinder, prop, {(i % 5) - 2.0f, 0.5f, i * 1.0f}, {0.6f, 0.6f, 0.6f});
        GameObject* text = world.CreateObject("Text");
        text->transform()->SetPosition({0, 2, 10});
        text->AddComponent<WorldText>()->text = "+25";
        ok = true;
    }
};

// Built on the first call and shared by every run, so renderer and light settings carry over from
// one run to the next, and a failed start is not tried again.
Scene& TheScene() {
    static Scene scene;
    return scene;
}

// Assigns every setting from the arguments because the scene is shared; one left out would keep
// the previous run's value. One frame is drawn before the loop so that first-time work under the
// new settings stays out of the timing. The counters describe the last frame drawn.
void BM_RenderFrame(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.ok) {
        state.SkipWithError("no GL context (run under xvfb-run)");
        return;
    }
    int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    s.renderer.msaaSamples = static_cast<int>(state.range(2));
    s.light->shadows = state.range(3) != 0;
    s.renderer.fxaa = state.range(4) != 0;
    s.renderer.lowEnd = state.range(5) != 0;
    s.renderer.RenderFrame(s.world, w, h);
    s.renderer.Finish();
    for (auto _ : state) {
        s.renderer.RenderFrame(s.world, w, h);
        s.renderer.Finish();
    }
    const RenderStats& st = s.renderer.stats();
    state.counters["drawCalls"] = st.drawCalls;
    state.counters["meshBatches"] = st.meshBatches;
    state.counters["triangles"] = st.triangles;
    state.counters["instances"] = st.instances;
    state.counters["objects"] = static_cast<double>(MeshRenderer::active().size());
    // A rate divides by the measured time, wall time here because of UseRealTime: 120 iterations
    // in 2 s read as 60.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// The order in each row must match the state.range indices above: {540, 960, 4, 1, 0, 0} is 4
// samples with shadows, without FXAA or low-end mode.
BENCHMARK(BM_RenderFrame)
    ->ArgNames({"w", "h", "msaa", "shadows", "fxaa", "lowEnd"})
    ->Args({540, 960, 0, 1, 1, 0})
    ->Args({540, 960, 0, 1, 0, 0})
    ->Args({540, 960, 0, 0, 1, 0})
    ->Args({540, 960, 4, 1, 0, 0})
    ->Args({540, 960, 0, 1, 1, 1})
    ->Args({1080, 1920, 0, 1, 1, 0})
    ->Args({1080, 1920, 4, 1, 0, 0})
    ->Args({1080, 1920, 0, 1, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace bz

BENCHMARK_MAIN();
