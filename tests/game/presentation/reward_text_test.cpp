#include "tests/game/game_fixture.h"

#include <cmath>

#include "engine/ui/canvas.h"
#include "game/presentation/reward_text_controller.h"

namespace game::test {
namespace {

// The reward text's height on screen, measured through the camera's own projection:
// the pixels between its top and bottom edge, and whether it faces the camera.
class RewardTextSizeTest : public GameTest {
protected:
    void SetUp() override {
        bz::Screen::SetSize(540, 960);
        eye = Obj("Camera");
        eye->SetTag("MainCamera");
        cam = eye->AddComponent<bz::Camera>();
        cam->fieldOfView = 62.0f;
        auto* canvas = Obj("Canvas")->AddComponent<bz::Canvas>();
        canvas->screenMatchMode = bz::CanvasScaleMode::Expand;  // as the level's HUD: 0.5 px per unit here
    }
    bz::WorldText* Reward(const bz::Vec3& at) {
        bz::GameObject* go = Obj("RewardEffect");
        go->transform()->SetPosition(at);
        auto* text = go->AddComponent<bz::WorldText>();
        text->text = "+$10";
        text->fontSize = 1.3f;
        go->AddComponent<RewardTextController>();
        return text;
    }
    float PixelHeight(const bz::WorldText& text) const {
        const bz::Transform* tr = text.transform();
        const bz::Vec3 half = tr->rotation() * bz::Vec3{0.0f, 0.5f * text.fontSize * tr->lossyScale().y, 0.0f};
        const bz::Vec3 top = cam->WorldToScreenPoint(tr->position() + half, bz::Screen::width(), bz::Screen::height());
        const bz::Vec3 bottom = cam->WorldToScreenPoint(tr->position() - half, bz::Screen::width(), bz::Screen::height());
        return std::hypot(top.x - bottom.x, top.y - bottom.y);
    }
    bz::GameObject* eye = nullptr;
    bz::Camera* cam = nullptr;
};

TEST_F(RewardTextSizeTest, ReadsAtTheHudsSizeFromTheRunAndTheFightCamera) {
    struct Case {
        const char* what;
        bz::Vec3 camPos, camEuler;
        bool orthographic;
        bz::Vec3 enemy;  // where the text is requested
        float seconds;   // into its one-second rise
    };
    // The run camera sits 6.2 up and 5.8 behind the runner, tilted 32 degrees; the fight
    // camera 14 up and 11 behind, tilted 50 degrees, so a text rising to 11 units comes
    // within a few units of it.
    const Case cases[] = {
        {"run camera, just shown", {0.0f, 6.2f, -5.8f}, {32.0f, 0.0f, 0.0f}, false, {-1.5f, -6.0f, 12.0f}, 0.0f},
        {"run camera, far ahead", {0.0f, 6.2f, -5.8f}, {32.0f, 0.0f, 0.0f}, false, {1.0f, -6.0f, 40.0f}, 0.5f},
        {"fight camera, just shown", {0.0f, 14.0f, -11.0f}, {50.0f, 0.0f, 0.0f}, false, {2.0f, 0.0f, 4.0f}, 0.0f},
        {"fight camera, top of the rise", {0.0f, 14.0f, -11.0f}, {50.0f, 0.0f, 0.0f}, false, {2.0f, 0.0f, 4.0f}, 0.9f},
        {"fight camera, far side", {0.0f, 14.0f, -11.0f}, {50.0f, 0.0f, 0.0f}, false, {-6.0f, 0.0f, 20.0f}, 0.5f},
        {"orthographic camera", {0.0f, 14.0f, -11.0f}, {50.0f, 0.0f, 0.0f}, true, {2.0f, 0.0f, 4.0f}, 0.5f},
    };
    const float hudPixels = 64.0f * 0.5f;  // a HUD text of 64 canvas units on this screen
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eye->transform()->SetPosition(c.camPos);
        eye->transform()->SetEulerAngles(c.camEuler);
        cam->orthographic = c.orthographic;
        bz::WorldText* text = Reward(c.enemy);
        StepSeconds(c.seconds);
        ASSERT_TRUE(text->gameObject()->activeSelf());
        EXPECT_NEAR(PixelHeight(*text), hudPixels, 0.05f * hudPixels);
        EXPECT_NEAR(bz::Dot(text->transform()->forward(), eye->transform()->forward()), 1.0f, 1e-4f)
            << "upright to the camera";
        world.Destroy(text->gameObject());
        Step();
    }
}

TEST_F(RewardTextSizeTest, FollowsTheHudsScaleOnOtherScreensAndKeepsItsSizeAtZero) {
    eye->transform()->SetPosition({0.0f, 14.0f, -11.0f});
    eye->transform()->SetEulerAngles({50.0f, 0.0f, 0.0f});
    bz::Screen::SetSize(1080, 1920);  // the reference: one pixel per canvas unit
    bz::WorldText* text = Reward({0.0f, 0.0f, 5.0f});
    Step();
    EXPECT_NEAR(PixelHeight(*text), 64.0f, 0.05f * 64.0f);

    text->GetComponent<RewardTextController>()->screenFontSize = 0.0f;
    text->transform()->SetLocalScale({1.0f, 1.0f, 1.0f});
    Step();
    EXPECT_EQ(text->transform()->localScale(), (bz::Vec3{1.0f, 1.0f, 1.0f})) << "0 keeps the world size";
}

}  // namespace
}  // namespace game::test
