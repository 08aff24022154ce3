// Real pixels from the renderer, on a hidden window's GL context (run under xvfb-run).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/core/world.h"
#include "engine/fx/particle_burst.h"
#include "engine/fx/register.h"
#include "engine/platform/window_platform.h"
#include "engine/render/camera.h"
#include "tests/support/demos/render_demo.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/register.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/render/world_text.h"
#include "engine/ui/draw_list.h"
#include "tests/support/gl_test.h"

namespace bz {
namespace {

// Channels are held as int, so sums can't wrap and a failed check prints numbers, not characters.
struct Rgb {
    int r, g, b;
};

// Fixture with a camera 5 units in front of the origin on a plain black background, so a pixel
// that isn't black was drawn by the test's own objects. Tests add objects, call Draw, then look at
// pixels or at the renderer's stats.
class RenderGlTest : public test::GlTest {
protected:
    static constexpr int kW = 160;
    static constexpr int kH = 120;

    void SetUp() override {
        RegisterRenderTypes();
        RegisterFxTypes();
        GlTest::SetUp();
        // The world is left empty and cam null when GL is not ready, so nothing may use them in
        // that case.
        if (NotReady()) return;
        world.MakeCurrent();
        GameObject* camObj = world.CreateObject("Camera");
        camObj->SetTag(Camera::kMainTag);
        camObj->transform()->SetPosition({0, 0, -5});
        cam = camObj->AddComponent<Camera>();
        cam->clearFlags = CameraClear::SolidColor;
        cam->backgroundColor = ColorRGBA::Black();
        cam->fieldOfView = 60.0f;
    }
    // All boxes use the one mesh of the fixture, which the batching tests depend on.
    MeshRenderer* AddBox(const Vec3& pos, std::shared_ptr<Material> mat, int layer = 0) {
        GameObject* go = world.CreateObject("Box");
        go->SetLayer(layer);
        go->transform()->SetPosition(pos);
        auto* r = go->AddComponent<MeshRenderer>();
        r->mesh = box;
        r->SetSharedMaterial(std::move(mat));
        return r;
    }
    // Renders one frame and reads it back. At and CountBright look at the last frame read, so a
    // change to the world shows only after another Draw.
    void Draw(const UiDrawList* ui = nullptr) {
        renderer.RenderFrame(world, kW, kH, ui);
        pixels = renderer.ReadPixels();
    }
    // x from the left, y from the top.
    Rgb At(int x, int y) const {
        // Four bytes per pixel, rows from the top: (80, 60) starts at (60 * 160 + 80) * 4 = 38720.
        // There is no range check, so x and y must lie inside the frame.
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * kW + x) * 4];
        return {p[0], p[1], p[2]};
    }
    // Counts pixels with all three channels above 128, so white counts but pure red, green or blue
    // does not. The right and bottom limits are not included.
    int CountBright(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                Rgb c = At(x, y);
                if (c.r > 128 && c.g > 128 && c.b > 128) ++n;
            }
        return n;
    }

    World world;
    Camera* cam = nullptr;
    std::shared_ptr<Mesh> box = Mesh::Box();
    std::vector<uint8_t> pixels;
};

// Unlit, so the material's colour reaches the pixel unchanged and can be compared exactly.
TEST_F(RenderGlTest, RedBoxIsRedAtTheCentre) {
    AddBox({0, 0, 0}, std::make_shared<Material>(ColorRGBA(1, 0, 0, 1), Shading::Unlit));
    Draw();
    Rgb c = At(kW / 2, kH / 2);
    EXPECT_EQ(c.r, 255);
    EXPECT_EQ(c.g, 0);
    EXPECT_EQ(c.b, 0);
    Rgb corner = At(2, 2);
    EXPECT_EQ(corner.r + corner.g + corner.b, 0);
}

// Light changes the brightness, so this checks only that red is strong and at least twice the
// other channels.
TEST_F(RenderGlTest, LitRedBoxStaysRedUnderTheSun) {
    GameObject* sun = world.CreateObject("Sun");
    sun->transform()->SetEulerAngles({40, 20, 0});
    sun->AddComponent<DirectionalLight>();
    AddBox({0, 0, 0}, std::make_shared<Material>(ColorRGBA(1, 0, 0, 1)));
    Draw();
    Rgb c = At(kW / 2, kH / 2);
    EXPECT_GT(c.r, 120);
    EXPECT_LT(c.g, c.r / 2);
    EXPECT_LT(c.b, c.r / 2);
}

// The green box on layer 0 shows that the mask removes layer 9 alone, and the second draw with all
// layers shows that the red box was there to be drawn.
TEST_F(RenderGlTest, CulledLayerIsNotDrawn) {
    AddBox({0, 0, 0}, std::make_shared<Material>(ColorRGBA(1, 0, 0, 1), Shading::Unlit), 9);
    AddBox({2.5f, 0, 0}, std::make_shared<Material>(ColorRGBA(0, 1, 0, 1), Shading::Unlit), 0);
    cam->cullingMask = ~(1 << 9);
    Draw();
    Rgb centre = At(kW / 2, kH / 2);
    EXPECT_EQ(centre.r + centre.g + centre.b, 0);
    // The column is asked from the camera, not written as a number, so the check follows the
    // projection. Only x is needed, as the box is at the camera's height.
    int greenX = static_cast<int>(cam->WorldToScreenPoint({2.5f, 0, 0}, kW, kH).x);
    EXPECT_EQ(At(greenX, kH / 2).g, 255);
    cam->cullingMask = -1;
    Draw();
    EXPECT_EQ(At(kW / 2, kH / 2).r, 255);
}

TEST_F(RenderGlTest, MaterialCopyTintsOneObjectOnly) {
    auto white = std::make_shared<Material>(ColorRGBA::White(), Shading::Unlit);
    MeshRenderer* left = AddBox({-1.5f, 0, 0}, white);
    AddBox({1.5f, 0, 0}, white);
    // Gives the left box its own material, so the two differ in colour yet still share one draw.
    left->material()->SetColor("_Color", {1, 0, 0, 1});
    Draw();
    int lx = static_cast<int>(cam->WorldToScreenPoint({-1.5f, 0, 0}, kW, kH).x);
    int rx = static_cast<int>(cam->WorldToScreenPoint({1.5f, 0, 0}, kW, kH).x);
    Rgb l = At(lx, kH / 2), r = At(rx, kH / 2);
    EXPECT_EQ(l.r, 255);
    EXPECT_EQ(l.g, 0);
    EXPECT_EQ(r.r, 255);
    EXPECT_EQ(r.g, 255);
    EXPECT_EQ(r.b, 255);
    // Both boxes share a mesh and a shading kind: one instanced draw for the two.
    EXPECT_EQ(renderer.stats().meshBatches, 1);
}

TEST_F(RenderGlTest, WorldTextPixelsAppearWhereTheTextIs) {
    GameObject* go = world.CreateObject("Label");
    go->transform()->SetPosition({0, 0, 0});
    auto* t = go->AddComponent<WorldText>();
    t->text = "+25";
    t->fontSize = 1.5f;
    // Without an outline, the bright pixels counted are those of the letters themselves.
    t->outlineWidth = 0.0f;
    Draw();
    // A 60 by 30 window around the centre must hold the text, while bands of 20 rows at the top
    // and bottom must stay empty.
    int inside = CountBright(kW / 2 - 30, kH / 2 - 15, kW / 2 + 30, kH / 2 + 15);
    int outside = CountBright(0, 0, kW, 20) + CountBright(0, kH - 20, kW, kH);
    EXPECT_GT(inside, 150);
    EXPECT_EQ(outside, 0);
    t->text = "";
    Draw();
    EXPECT_EQ(CountBright(0, 0, kW, kH), 0);
}

TEST_F(RenderGlTest, ScreenUiIsDrawnOverTheSceneInBottomLeftPixels) {
    AddBox({0, 0, 0}, std::make_shared<Material>(ColorRGBA(1, 0, 0, 1), Shading::Unlit));
    UiDrawList ui;
    ui.AddRect(Rect(10, 10, 40, 30), ColorRGBA(0, 0, 1, 1), 8.0f);  // bottom-left corner area
    ui.AddRect(Rect(kW / 2.0f - 5, kH / 2.0f - 5, 10, 10), ColorRGBA(0, 1, 0, 0.5f));
    Draw(&ui);
    // UI rects count y from the bottom but At counts from the top: row kH - 25 is 24 rows above
    // the lowest one, inside the rect's 10 to 40.
    Rgb inRect = At(30, kH - 25);
    EXPECT_EQ(inRect.b, 255);
    // Rounded corner: the rect's very corner pixel stays background.
    Rgb corner = At(10, kH - 11);
    EXPECT_LT(corner.b, 100);
    // Half-transparent green over red.
    Rgb mixed = At(kW / 2, kH / 2);
    // Half of 255 is 127.5, so both channels should be near 128; 3 levels of slack cover rounding.
    EXPECT_NEAR(mixed.r, 128, 3);
    EXPECT_NEAR(mixed.g, 128, 3);
}

// One particle that neither moves nor changes size stays at the origin. At 5 units away a size of
// 1 is about 21 pixels of the 120, so it covers the 10 by 10 window, of which more than 80 pixels
// must be bright.
TEST_F(RenderGlTest, ParticlesAreDrawnFacingTheCamera) {
    GameObject* go = world.CreateObject("Burst");
    auto* p = go->AddComponent<ParticleBurst>();
    p->startSpeed = 0.0f;
    p->gravityModifier = 0.0f;
    p->count = 1;
    p->startSize = 1.0f;
    p->endSize = 1.0f;
    p->endColor = ColorRGBA::White();
    Draw();
    EXPECT_GT(CountBright(kW / 2 - 5, kH / 2 - 5, kW / 2 + 5, kH / 2 + 5), 80);
    EXPECT_EQ(CountBright(0, 0, kW, 15), 0);
}

TEST_F(RenderGlTest, ManyRenderersOfOneMeshShareOneDraw) {
    auto mat = std::make_shared<Material>(ColorRGBA::White());
    for (int i = 0; i < 300; ++i) {
        // Twenty to a row and 15 rows, x from -3 to 2.7 and y from -2 to 2.2. At 9 units from the
        // camera all of them are in view, so culling can't lower the count of 300.
        MeshRenderer* r = AddBox({(i % 20) * 0.3f - 3.0f, (i / 20) * 0.3f - 2.0f, 4.0f}, mat);
        // Each box gets its own material instance and colour, so the single batch shows that
        // colour does not split a draw.
        r->material()->color = ColorRGBA(i / 300.0f, 0.5f, 1.0f, 1.0f);
    }
    Draw();
    EXPECT_EQ(renderer.stats().meshBatches, 1);
    EXPECT_EQ(renderer.stats().instances, 300);
}

// Small meshes drawn alone (the pieces of a cut object) join into one draw per shading, in
// world space: the picture, shadows and mirrored objects included, is the one the instanced
// path draws when the same objects share a mesh.
TEST_F(RenderGlTest, SmallMeshesDrawnAloneJoinIntoOneDrawThatLooksTheSame) {
    GameObject* sun = world.CreateObject("Sun");
    sun->transform()->SetEulerAngles({50, 30, 0});
    sun->AddComponent<DirectionalLight>()->shadows = true;
    auto mat = std::make_shared<Material>(ColorRGBA::White());
    std::vector<MeshRenderer*> boxes;
    for (int i = 0; i < 12; ++i) {
        MeshRenderer* r = AddBox({(i % 4) * 1.1f - 1.6f, (i / 4) * 0.9f - 1.2f, 1.0f + (i % 3) * 0.7f}, mat);
        r->transform()->SetEulerAngles({i * 17.0f, i * 29.0f, i * 7.0f});
        // Every third one mirrored: four mirrored, eight not, both groups instanced when shared.
        r->transform()->SetLocalScale(i % 3 == 0 ? Vec3{-0.6f, 0.5f, 0.7f} : Vec3{0.5f, 0.8f, 0.4f});
        r->material()->color = ColorRGBA(0.3f + i * 0.05f, 0.8f - i * 0.04f, 0.5f, 1.0f);
        boxes.push_back(r);
    }
    MeshRenderer* ground = AddBox({0, -2.2f, 3}, mat);
    ground->mesh = std::make_shared<Mesh>(*box);  // alone: joined in both pictures
    ground->transform()->SetLocalScale({12, 0.2f, 12});
    Draw();
    const std::vector<uint8_t> shared = pixels;
    const RenderStats instanced = renderer.stats();
    for (MeshRenderer* r : boxes) r->mesh = std::make_shared<Mesh>(*box);  // each its own mesh now
    Draw();
    const RenderStats joined = renderer.stats();
    EXPECT_EQ(instanced.meshBatches, 3) << "the boxes, the mirrored boxes, the ground";
    EXPECT_EQ(joined.meshBatches, 1) << "one joined draw of every lit mesh";
    EXPECT_EQ(joined.instances, instanced.instances);
    EXPECT_EQ(joined.triangles, instanced.triangles);
    EXPECT_LT(joined.drawCalls, instanced.drawCalls);
    int differing = 0, lit = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        int d = 0;
        for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(pixels[i + c] - shared[i + c]));
        differing += d > 12;
        lit += pixels[i] + pixels[i + 1] + pixels[i + 2] > 60;
    }
    EXPECT_GT(lit, kW * kH / 3) << "boxes and ground fill a third of the view";
    EXPECT_LE(differing, kW * kH / 500) << "at most a few edge pixels";
}

// Edge smoothing blends the pixels along a slanted edge and leaves every pixel away from
// edges exactly as it was drawn.
TEST_F(RenderGlTest, EdgeSmoothingSoftensSlantedEdgesAndLeavesFlatPixelsAlone) {
    MeshRenderer* r = AddBox({0, 0, 0}, std::make_shared<Material>(ColorRGBA(1, 0, 0, 1), Shading::Unlit));
    r->transform()->SetEulerAngles({0, 0, 20});
    r->transform()->SetLocalScale({2.5f, 1.5f, 1});
    renderer.fxaa = false;
    Draw();
    const std::vector<uint8_t> hard = pixels;
    renderer.fxaa = true;
    Draw();
    auto red = [&](const std::vector<uint8_t>& px, int x, int y) { return px[(static_cast<size_t>(y) * kW + x) * 4]; };
    int hardBlends = 0, softBlends = 0, flat = 0, flatChanged = 0;
    long hardSum = 0, softSum = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int h = red(hard, x, y), s = red(pixels, x, y);
            hardBlends += h > 0 && h < 255;
            softBlends += s > 10 && s < 245;
            hardSum += h;
            softSum += s;
            bool uniform = true;  // the drawn picture is one colour within two pixels
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const int xx = std::clamp(x + dx, 0, kW - 1), yy = std::clamp(y + dy, 0, kH - 1);
                    uniform &= red(hard, xx, yy) == h;
                }
            flat += uniform;
            flatChanged += uniform && s != h;
        }
    EXPECT_EQ(hardBlends, 0) << "unlit and unsmoothed: only full red and black";
    EXPECT_GT(softBlends, 120) << "the box's four slanted sides, some 200 pixels long";
    EXPECT_GT(flat, kW * kH / 2);
    EXPECT_EQ(flatChanged, 0);
    EXPECT_NEAR(static_cast<double>(softSum) / hardSum, 1.0, 0.02) << "blending moves no edge";
}

// The low-end mode draws no shadow map, draws the scene smaller and enlarges it to the
// frame's size; the screen UI is drawn at the full size on top.
TEST_F(RenderGlTest, LowEndModeDrawsNoShadowsAndKeepsTheFrameAndUiSize) {
    GameObject* sun = world.CreateObject("Sun");
    sun->transform()->SetEulerAngles({40, 20, 0});
    sun->AddComponent<DirectionalLight>()->shadows = true;
    AddBox({0, 0, 0}, std::make_shared<Material>(ColorRGBA(1, 0, 0, 1), Shading::Unlit));
    Draw();
    // Makes sure that shadows are drawn in the normal mode; without this, a count of 0 later would
    // prove nothing.
    EXPECT_GT(renderer.stats().shadowCasters, 0);
    UiDrawList ui;
    ui.AddRect(Rect(0, 0, 3, 3), ColorRGBA(0, 0, 1, 1));  // three pixels square, bottom-left
    renderer.lowEnd = true;
    // The scene is drawn at 80 by 60 and enlarged to 160 by 120, so one scene texel covers two
    // frame pixels each way.
    renderer.lowEndScale = 0.5f;
    Draw(&ui);
    EXPECT_EQ(renderer.stats().shadowCasters, 0);
    EXPECT_EQ(renderer.frameWidth(), kW);
    EXPECT_EQ(renderer.frameHeight(), kH);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kW) * kH * 4);
    Rgb c = At(kW / 2, kH / 2);
    EXPECT_EQ(c.r, 255);
    EXPECT_EQ(c.g + c.b, 0);
    // The UI square keeps its size in frame pixels (1.5 scene texels would cover four).
    EXPECT_GT(At(1, kH - 2).b, 200);
    EXPECT_EQ(At(4, kH - 2).b, 0);
    EXPECT_EQ(At(1, kH - 5).b, 0);
    // Sharp enlargement: across the box's left edge the red goes from dark to full within
    // a scene texel (two frame pixels), with no wide blur.
    int edge = 0;
    while (edge < kW / 2 && At(edge, kH / 2).r < 128) ++edge;
    // Also keeps edge - 2 below inside the frame.
    ASSERT_GT(edge, 2);
    EXPECT_LT(At(edge - 2, kH / 2).r, 40);
    EXPECT_GT(At(edge + 1, kH / 2).r, 215);
    renderer.lowEnd = false;
}

// A smaller 3D scene for a renderer that falls behind keeps the shadows, and the UI drawn on
// top is the same pixel for pixel as at the full size: its edges stay sharp.
TEST_F(RenderGlTest, ALowerSceneScaleKeepsTheUiPixelForPixel) {
    GameObject* sun = world.CreateObject("Sun");
    sun->transform()->SetEulerAngles({40, 20, 0});
    sun->AddComponent<DirectionalLight>()->shadows = true;
    AddBox({0, 0, 0}, std::make_shared<Material>(ColorRGBA(1, 0, 0, 1), Shading::Unlit));
    UiDrawList ui;
    ui.AddRect(Rect(0, 0, 60, 30), ColorRGBA(0.2f, 0.1f, 0.5f, 1));  // a panel, bottom-left
    ui.AddRect(Rect(7, 7, 3, 1), ColorRGBA(1, 1, 1, 1));             // and a one-pixel stroke on it
    ui.AddRect(Rect(20, 5, 25, 20), ColorRGBA(1, 0.8f, 0.2f, 1), 6.0f);
    Draw(&ui);
    const std::vector<uint8_t> full = pixels;
    renderer.sceneScale = 1.0f / 3.0f;
    Draw(&ui);
    EXPECT_GT(renderer.stats().shadowCasters, 0);
    EXPECT_EQ(renderer.frameWidth(), kW);
    int differing = 0;
    for (int y = kH - 30; y < kH; ++y)
        for (int x = 0; x < 60; ++x) {
            const size_t i = (static_cast<size_t>(y) * kW + x) * 4;
            if (pixels[i] != full[i] || pixels[i + 1] != full[i + 1] || pixels[i + 2] != full[i + 2]) ++differing;
        }
    EXPECT_EQ(differing, 0);
    // Outside the UI the scene is drawn coarser: the box's edges move by part of a texel.
    int coarser = 0;
    for (size_t i = 0; i < (static_cast<size_t>(kH) - 30) * kW * 4; i += 4) coarser += pixels[i] != full[i];
    EXPECT_GT(coarser, 0);
    EXPECT_GT(At(8, kH - 8).g, 240);  // the stroke, one pixel high
    EXPECT_LT(At(8, kH - 9).g, 40);
    EXPECT_LT(At(8, kH - 7).g, 40);
    // The scene itself is drawn: the box is still red at the centre.
    EXPECT_GT(At(kW / 2, kH / 2).r, 215);
    renderer.sceneScale = 1.0f;
}

// Counts the hooks the platform runs. The counters are static, so they belong to all spies at once
// and can be read without the component; a test has to reset them first.
class QuitSpy : public Component {
public:
    static inline int quits = 0;
    static inline int updates = 0;

protected:
    void Update() override { ++updates; }
    void OnApplicationQuit() override { ++quits; }
};

TEST(WindowPlatformTest, StepsDrawsAndClosingRunsTheQuitHooksOnce) {
    RegisterRenderTypes();
    World world;
    world.MakeCurrent();
    BuildRenderDemo(world);
    world.CreateObject("Spy")->AddComponent<QuitSpy>();
    QuitSpy::quits = QuitSpy::updates = 0;
    WindowOptions options;
    options.visible = false;
    options.vsync = false;
    WindowPlatform platform(world, options);
    std::string error;
    if (!platform.Open(&error)) BZ_GL_UNAVAILABLE("no window: " << error);
    EXPECT_TRUE(platform.Step());
    EXPECT_TRUE(platform.Step());
    EXPECT_EQ(QuitSpy::updates, 2);
    // The framebuffer's pixels are the screen's.
    int fw = 0, fh = 0;
    platform.window()->FramebufferSize(fw, fh);
    EXPECT_EQ(Screen::width(), fw);
    EXPECT_EQ(Screen::height(), fh);
    platform.window()->RequestClose();
    EXPECT_FALSE(platform.Step());
    EXPECT_TRUE(platform.quitSent());
    EXPECT_EQ(QuitSpy::quits, 1);
    EXPECT_FALSE(platform.Step());
    EXPECT_EQ(QuitSpy::quits, 1);
    EXPECT_EQ(QuitSpy::updates, 2);
}

TEST(RenderScreenshotTest, WritesAPngOfTheAskedSize) {
    RegisterRenderTypes();
    RegisterFxTypes();
    {
        WindowOptions hidden;
        hidden.visible = false;
        if (auto window = GlWindow::Create(hidden); !window) BZ_GL_UNAVAILABLE("no GL context: " << window.message());
    }
    World world;
    world.MakeCurrent();
    BuildRenderDemo(world);
    for (int i = 0; i < 30; ++i) world.Step(1.0f / 60.0f);
    auto path = std::filesystem::temp_directory_path() / "bz_render_screenshot_test.png";
    std::filesystem::remove(path);
    ASSERT_EQ(RenderScreenshot(world, path, 270, 480), "");
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in);
    unsigned char head[24] = {};
    in.read(reinterpret_cast<char*>(head), 24);
    const unsigned char sig[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    EXPECT_EQ(std::memcmp(head, sig, 8), 0);
    auto be32 = [&](int o) { return (head[o] << 24) | (head[o + 1] << 16) | (head[o + 2] << 8) | head[o + 3]; };
    EXPECT_EQ(be32(16), 270);
    EXPECT_EQ(be32(20), 480);
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace bz
