// The slide hint fades once the player has steered, and only then; its object stays shown.
#include "game/ui/hint_fade.h"

#include "tests/game/game_fixture.h"

namespace game::test {
namespace {

class HintFadeTest : public LevelTest {
protected:
    void SetUp() override {
        BuildLevel();
        bz::GameObject* track = Obj("Track", slide);
        image = track->AddComponent<bz::Image>();
        image->color = {1.0f, 1.0f, 1.0f, 0.8f};
        label = Obj("Label", slide)->AddComponent<bz::Text>();
        label->SetColor({0.2f, 0.3f, 0.4f, 1.0f});
        label->shadowColor = {0.3f, 0.1f, 0.6f, 0.7f};
        slide->SetActive(false);
        fade = slide->AddComponent<HintFade>();
        Step();
        gameManager->StartGame();  // shows the slide hint
        Step();
    }
    // Drags `pixels` to the right in steps of 10 px a frame, then lets go.
    void Drag(float pixels) {
        float x = 300.0f;
        PointerFrame(x, true);
        for (float moved = 0.0f; moved < pixels; moved += 10.0f) PointerFrame(x += 10.0f, true);
        PointerFrame(x, false);
    }
    bz::Image* image = nullptr;
    bz::Text* label = nullptr;
    HintFade* fade = nullptr;
};

TEST_F(HintFadeTest, FadesOnlyOnceThePlayerHasSteeredAndComesBackWhenShownAgain) {
    ASSERT_TRUE(slide->activeInHierarchy());
    const float enough = fade->dragShare * static_cast<float>(bz::Screen::width());
    // Taps and a short drag leave it as it is.
    PointerFrame(500.0f, true);
    PointerFrame(500.0f, false);
    Drag(enough * 0.5f);
    StepSeconds(1.0f);
    EXPECT_FLOAT_EQ(fade->alpha(), 1.0f);
    EXPECT_FLOAT_EQ(image->color.a, 0.8f);
    // A second drag makes enough steering in all.
    Drag(enough * 0.6f);
    EXPECT_TRUE(fade->steered());
    StepSeconds(fade->fadeSeconds + 0.1f);
    EXPECT_FLOAT_EQ(fade->alpha(), 0.0f);
    EXPECT_FLOAT_EQ(image->color.a, 0.0f);
    EXPECT_FLOAT_EQ(label->color().a, 0.0f);
    EXPECT_FLOAT_EQ(label->color().r, 0.2f) << "only the alpha fades";
    EXPECT_FLOAT_EQ(label->shadowColor.a, 0.0f) << "no shadow of the words is left behind";
    EXPECT_TRUE(slide->activeSelf()) << "the hint's object stays where it is";
    // Shown again, it is whole again.
    slide->SetActive(false);
    slide->SetActive(true);
    EXPECT_FLOAT_EQ(image->color.a, 0.8f);
    EXPECT_FLOAT_EQ(label->color().a, 1.0f);
    EXPECT_FLOAT_EQ(label->shadowColor.a, 0.7f);
}

}  // namespace
}  // namespace game::test
