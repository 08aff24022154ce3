/*
 * Drives the inspector as a person would, with scripted keys and clicks in a hidden window, and
 * checks that an edit reaches the live component, the saved file and the played level. The
 * fixture's helpers queue input steps and each stepped frame takes one, so a helper runs at least
 * as many frames as it queues. Clicks aim at rectangles from the last drawn frame, so a panel has
 * to be drawn before something in it is clicked. Saving goes to a temporary copy of the assets.
 */
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/level_tools.h"
#include "app/modules.h"
#include "engine/core/time.h"
#include "engine/inspect/inspector.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/io/scene_file_loader.h"
#include "engine/platform/window_platform.h"
#include "engine/render/render_system.h"
#include "engine/services/analytics.h"
#include "engine/services/clock.h"
#include "engine/services/random.h"
#include "engine/services/settings.h"
#include "game/enemies/enemy_manager.h"
#include "game/levelrun/autoplay.h"
#include "tests/support/gl_test.h"
#include "tests/support/temp_dir.h"

namespace bz::test {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Scripted input, as a window or an --input file would give it: one step a frame.
class Script : public InputSource {
public:
    struct Step {
        enum Kind { Pointer, KeyEvent } kind = Pointer;
        Vec2 topLeft;
        bool down = false;
        Key key = Key::None;
    };
    // Takes at most one step per call. With the queue empty nothing is set, so the last pointer
    // and key states are left alone.
    void Apply(double) override {
        if (steps.empty()) return;
        const Step s = steps.front();
        steps.pop_front();
        if (s.kind == Step::Pointer) Input::SetPointer(Input::FromTopLeft(s.topLeft), s.down);
        else Input::SetKey(s.key, s.down);
    }
    std::deque<Step> steps;
};

class InspectorWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        window = OpenHiddenWindow(error);
        if (!window) BZ_GL_UNAVAILABLE("no GL context: " << error);

        // A copy of the assets, so that saving writes nothing of the repository's.
        fs::copy(BUZZLINE_ASSETS_DIR, assets.path(), fs::copy_options::recursive);
        app::RegisterModuleTypes();
        Settings::OpenInMemory();
        Analytics::OpenInMemory();
        Screen::SetSize(540, 960);
        Time::timeScale = 1.0f;
        Clock::UseSequence(5);
        Random::SeedStreams(5);
        world.MakeCurrent();
        // Ownership passes to the world's input system here; the raw pointer is kept only to queue
        // steps.
        InputSystem::Of(world).AddSource(std::unique_ptr<InputSource>(script = new Script));
        app::InstallModuleSystems(world);
        app::WatchLevel(world);
        auto scenes = LoadSceneList(assets.path());
        ASSERT_EQ(scenes.message(), "");
        world.SetScenes(*scenes);
        ASSERT_EQ(world.LoadSceneNow(0), "");
        ASSERT_EQ(RenderSystem::Of(world).Init().message(), "");
        inspector = &inspect::InspectorSystem::Of(world, assets.path()).inspector();
    }
    void TearDown() override {
        if (!window) return;
        if (inspector) inspector->ReleaseGl();
        // GL objects are released while the window's context still exists, and before the world
        // quits.
        RenderSystem::Of(world).renderer().Release();
        world.Quit();
        // The clock and the time scale are shared by the whole process, so a later test would
        // otherwise inherit the fixed sequence.
        Clock::UseSystemClock();
        Time::timeScale = 1.0f;
    }

    void Frame() { world.Step(1.0f / 60.0f); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Press and release take a frame each, hence two frames. Inside the fixture Key names this
    // method, so the enum needs its bz:: prefix.
    void Key(bz::Key k) {
        script->steps.push_back({Script::Step::KeyEvent, {}, true, k});
        script->steps.push_back({Script::Step::KeyEvent, {}, false, k});
        Frames(2);
    }
    // Control goes down a frame before the key and comes up a frame after it, so the key's press
    // is seen with Control held.
    void CtrlKey(bz::Key k) {
        script->steps.push_back({Script::Step::KeyEvent, {}, true, bz::Key::LeftControl});
        script->steps.push_back({Script::Step::KeyEvent, {}, true, k});
        script->steps.push_back({Script::Step::KeyEvent, {}, false, k});
        script->steps.push_back({Script::Step::KeyEvent, {}, false, bz::Key::LeftControl});
        Frames(4);
    }
    // Moves to the item drawn last frame under that id and clicks it (at its right end for a
    // text field, so the cursor lands after its text).
    void Click(const std::string& id, bool atEnd = false) {
        auto r = inspector->ItemRect(id);
        ASSERT_TRUE(r) << "the inspector drew no " << id;
        Vec2 at{atEnd ? r->x1 - 3.0f : r->cx(), r->cy()};
        // Move, press and release are three steps, so the fourth frame runs after the release with
        // nothing queued.
        script->steps.push_back({Script::Step::Pointer, at, false});
        script->steps.push_back({Script::Step::Pointer, at, true});
        script->steps.push_back({Script::Step::Pointer, at, false});
        Frames(4);
    }
    // Types into the field with that id: all of its text replaced, then Enter.
    void TypeInto(const std::string& id, const std::string& text) {
        Click(id, true);
        CtrlKey(bz::Key::A);
        // Handles digits and a minus only: '7' becomes Alpha0 + 7, which relies on the digit keys
        // following one another in the enum.
        for (char c : text) Key(c == '-' ? bz::Key::Minus : static_cast<bz::Key>(static_cast<int>(bz::Key::Alpha0) + (c - '0')));
        Key(bz::Key::Enter);
    }
    game::EnemyManager* Enemies() { return world.FindObjectOfType<game::EnemyManager>(); }

    // Declared before world, so it is destroyed after it and the GL context outlives whatever the
    // world holds.
    std::unique_ptr<GlWindow> window;
    testing::TempDir assets{"bz-inspect-assets"};
    World world;
    Script* script = nullptr;
    inspect::Inspector* inspector = nullptr;
};

TEST_F(InspectorWindowTest, EditsTheEnemyManagerUndoesSavesAndTheLevelPlaysWithTheEdit) {
    if (!window) return;
    ASSERT_TRUE(Enemies());
    const int written = Enemies()->enemiesCount;
    // The last edit sets 3, so a level already at 3 would prove nothing.
    ASSERT_NE(written, 3);

    Key(bz::Key::F1);
    ASSERT_TRUE(inspector->isOpen()) << "F1 opens the inspector";
    Frame();
    Click("row:Managers");
    ASSERT_TRUE(inspector->selection());
    EXPECT_EQ(inspector->selection()->name(), "Managers");
    Frame();
    Click("component:EnemyManager");

    const std::string field = "field:EnemyManager.enemiesCount";
    TypeInto(field, "7");
    EXPECT_EQ(Enemies()->enemiesCount, 7);
    // A refused value must leave no undo step: the undos below go from 3 to 7 to the written
    // number, with no stop at 999.
    TypeInto(field, "999");
    EXPECT_EQ(Enemies()->enemiesCount, 7) << "a value out of range is refused";
    EXPECT_NE(inspector->lastProblem().find("999 enemies is outside 0 to 500 enemies"), std::string::npos)
        << inspector->lastProblem();
    TypeInto(field, "3");
    EXPECT_EQ(Enemies()->enemiesCount, 3);

    CtrlKey(bz::Key::Z);
    EXPECT_EQ(Enemies()->enemiesCount, 7) << "Ctrl+Z undoes";
    Click("button:Undo");
    EXPECT_EQ(Enemies()->enemiesCount, written);
    // Two undos need two redos: the written number to 7, then 7 to 3.
    CtrlKey(bz::Key::Y);
    CtrlKey(bz::Key::Y);
    EXPECT_EQ(Enemies()->enemiesCount, 3) << "Ctrl+Y redoes";

    const std::string before = ReadFile(assets.path() / "scenes/main.json");
    Click("button:Save");
    EXPECT_EQ(inspector->lastProblem(), "");
    const std::string after = ReadFile(assets.path() / "scenes/main.json");
    // The file's own number (the level table may play another one).
    std::smatch found;
    ASSERT_TRUE(std::regex_search(before, found, std::regex("\"enemiesCount\": [0-9]+")));
    std::string expected = before;
    // Only the matched number is replaced in the expected text, so a save that reformats or
    // reorders the rest of the file fails the comparison.
    expected.replace(static_cast<size_t>(found.position(0)), static_cast<size_t>(found.length(0)), "\"enemiesCount\": 3");
    EXPECT_EQ(after, expected) << "only the edited value changed in the file";
    EXPECT_EQ(SceneFileLoader::Create(assets.path())->CheckFileText("scenes/main.json", after),
              std::vector<std::string>{})
        << "the saved file loads";

    // Closed, the inspector leaves the game alone; the level is played to its end.
    Key(bz::Key::F1);
    EXPECT_FALSE(inspector->isOpen());
    RenderSystem::Of(world).drawing = false;
    game::EnableAutoplay(world);
    // The limit is 240 seconds of game time, not wall time: about 14,400 frames of 1/60 second at
    // time scale 1. A level that never ends then fails the assertion below.
    const double end = Time::time + 240.0;
    while (!app::LevelEnded(world) && Time::time < end) Frame();
    ASSERT_TRUE(app::LevelEnded(world));
    EXPECT_EQ(Enemies()->enemiesKilledCount(), 3);
    GameObject* holder = Enemies()->EnemiesHolder.get();
    ASSERT_TRUE(holder);
    int made = 0;
    // Children already marked destroyed can still be in the raw list, so they are not counted.
    for (Transform* t : holder->transform()->rawChildren())
        if (!t->gameObject()->destroyed()) ++made;
    EXPECT_EQ(made, 3) << "the arena had the 3 enemies the inspector set";
}

}  // namespace
}  // namespace bz::test
