/*
 * Checks that files changed on disk reach a running world, and that a broken file leaves the last
 * good state in place. SetUp writes an assets folder, loads its scene and template, and then adds
 * a HotReloadSystem; a test rewrites a file, steps one frame and looks at the world and at the
 * problems kept by file path. Templates affect later copies, scenes are loaded again, and assets
 * are changed in place. The last test uses a FileWatcher alone, without a world.
 */
#include "engine/inspect/hot_reload.h"

#include <gtest/gtest.h>

#include "engine/inspect/file_watcher.h"
#include "engine/services/log.h"
#include "io_fixture.h"
#include "tests/support/temp_dir.h"

namespace bz::test {
namespace {

using inspect::HotReloadSystem;

const char* kCrate = R"({"name": "Crate", "components": [{"type": "Gadget", "count": 1, "title": "old"}]})";
const char* kScene = R"({"objects": [{"name": "Box", "components": [{"type": "Gadget", "count": 2, "asset": "Gold"}]}]})";

class HotReloadTest : public AssetsDirTest {
protected:
    void SetUp() override {
        AssetsDirTest::SetUp();
        // Fake assets take new content in place, as materials do.
        AssetKindLoader fakes;
        fakes.table = "fakes.json";
        fakes.fromJson = ReadFakeAsset;
        // Copies the value into the object already loaded, so its address stays the same and
        // components that hold it see the new content.
        fakes.replace = [](Asset& loaded, Asset& fresh) {
            static_cast<FakeAsset&>(loaded).value = static_cast<FakeAsset&>(fresh).value;
        };
        RegisterAssetLoader("fake", fakes);
        // The files have to exist before the loads below: the scene names the asset Gold, which
        // comes from the table in fakes.json.
        Write({{"scenes/index.json", R"([{"name": "Main", "file": "scenes/main.json"}])"},
               {"scenes/main.json", kScene},
               {"templates/crate.json", kCrate},
               {"fakes.json", R"({"Gold": {"value": 3}})"}});
        loader = Loader();
        world.MakeCurrent();
        auto scenes = loader->LoadSceneList();
        ASSERT_EQ(scenes.message(), "");
        world.SetScenes(*scenes);
        ASSERT_EQ(world.LoadSceneNow(0), "");
        ASSERT_EQ(loader->LoadTemplate("crate", &crate), "");
        // Added last, when the folder is complete and loaded, so that what a test writes
        // afterwards is the change under test.
        system = world.AddSystem<HotReloadSystem>(world, *loader);
        ASSERT_EQ(system->watchError(), "");
    }
    // Makes a new copy on each call, so the count shows the template as it is now. The copies stay
    // in the world.
    int CopyCount() {
        GameObject* copy = world.Instantiate(*crate);
        return copy->GetComponent<Gadget>()->count;
    }
    Gadget* BoxGadget() { return world.Find("Box")->GetComponent<Gadget>(); }
    // One frame, long enough for the watcher to look again: its changes are applied in its
    // input step.
    void Frame() { world.Step(0.15f); }

    // Members are destroyed in reverse order, so the world goes before the loader that its system
    // was made with.
    std::shared_ptr<SceneFileLoader> loader;
    std::shared_ptr<Template> crate;
    World world;
    HotReloadSystem* system = nullptr;
};

TEST_F(HotReloadTest, AChangedTemplateAppliesToTheNextCopyAndAnInvalidOneChangesNothing) {
    GameObject* before = world.Instantiate(*crate);
    ASSERT_EQ(before->GetComponent<Gadget>()->count, 1);

    Write({{"templates/crate.json", R"({"name": "Crate", "components": [{"type": "Gadget", "count": 5}]})"}});
    Frame();
    EXPECT_EQ(CopyCount(), 5) << "the next copy is of the new file";
    EXPECT_EQ(before->GetComponent<Gadget>()->count, 1) << "a copy already made stays";
    EXPECT_TRUE(system->reload().problems().empty());

    // Three ways to be refused: a value out of range, text cut off before its closing brackets,
    // and an unknown component type. The count has to stay 5, from the last valid file.
    struct Case {
        const char* text;
        const char* problem;
    } cases[] = {
        {R"({"name": "Crate", "components": [{"type": "Gadget", "count": 50}]})",
         "templates/crate.json: Crate: count: 50 is outside 0 to 10"},
        {R"({"name": "Crate", "components": [{"type": "Gadget", "count": 3)", "templates/crate.json: not JSON"},
        {R"({"name": "Crate", "components": [{"type": "Gizmo"}]})",
         "templates/crate.json: Crate: components[0]: no component type \"Gizmo\""},
    };
    Log::Capture log;
    for (const Case& c : cases) {
        // Emptied so that a match below can come only from this case's file.
        log.Clear();
        Write({{"templates/crate.json", c.text}});
        Frame();
        EXPECT_EQ(CopyCount(), 5) << c.text;
        auto it = system->reload().problems().find("templates/crate.json");
        ASSERT_NE(it, system->reload().problems().end()) << c.text;
        ASSERT_FALSE(it->second.empty());
        // rfind with position 0 tests for a prefix, so the message may go on after the expected
        // text.
        EXPECT_EQ(it->second[0].rfind(c.problem, 0), 0u) << it->second[0];
        EXPECT_TRUE(log.Contains(LogLevel::Error, it->second[0])) << "the problem goes to the log too";
    }

    Write({{"templates/crate.json", kCrate}});
    Frame();
    EXPECT_EQ(CopyCount(), 1);
    EXPECT_TRUE(system->reload().problems().empty()) << "valid again: the problem is gone";
}

TEST_F(HotReloadTest, AChangedSceneReloadsAndAnInvalidOneLeavesThePlayedOne) {
    Log::Capture log;
    GameObject* box = world.Find("Box");
    Write({{"scenes/main.json", R"({"objects": [{"name": "Box", "components": [{"type": "Gadget", "count": 8}]}]})"}});
    Frame();  // read and checked; the load happens at the end of this frame
    EXPECT_NE(world.Find("Box"), box);
    EXPECT_EQ(BoxGadget()->count, 8);

    box = world.Find("Box");
    Write({{"scenes/main.json", R"({"objects": [{"name": "Box", "components": [{"type": "Gadget", "count": -4}]}]})"}});
    Frame();
    // One more frame, so that a load wrongly put off to a later moment would show as well.
    Frame();
    EXPECT_EQ(world.Find("Box"), box) << "an invalid scene is not loaded";
    EXPECT_EQ(BoxGadget()->count, 8);
    EXPECT_EQ(system->reload().problems().count("scenes/main.json"), 1u);
}

TEST_F(HotReloadTest, AChangedAssetTakesTheNewContentInPlace) {
    Log::Capture log;
    // Holding the pointer keeps the first asset alive, so an equal address later really means the
    // same object and not reused memory.
    std::shared_ptr<FakeAsset> gold = BoxGadget()->asset;
    ASSERT_TRUE(gold);
    ASSERT_EQ(gold->value, 3);
    Write({{"fakes.json", R"({"Gold": {"value": 9}})"}});
    Frame();
    EXPECT_EQ(BoxGadget()->asset.get(), gold.get()) << "the same asset, with new content";
    EXPECT_EQ(gold->value, 9);

    Write({{"fakes.json", R"({"Gold": {"value": -1}})"}});
    Frame();
    EXPECT_EQ(gold->value, 9);
    EXPECT_EQ(system->reload().problems().count("fakes.json"), 1u);
}

TEST(FileWatcherTest, ReportsEachWrittenFileOnceAndLeavesScratchFilesOut) {
    testing::TempDir dir("bz-watch");
    std::filesystem::create_directories(dir.path() / "scenes");
    inspect::FileWatcher watcher(dir.path());
    ASSERT_TRUE(watcher.ok()) << watcher.error();
    auto write = [&](const std::string& name, const char* text) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the next step.
        std::ofstream(dir.path() / name, std::ios::binary) << text;
    };
    write("scenes/a.json", "{}");
    write("scenes/a.json", "{ }");
    write("scenes/.a.json.swp", "x");
    write("b.json~", "x");
    // Written under a scratch name and then renamed: the final name has to be reported although
    // nothing was written under it.
    write("levels.json.saving", "x");
    std::filesystem::rename(dir.path() / "levels.json.saving", dir.path() / "levels.json");
    // This folder is made after the watcher started and gets its file at once, so the watcher has
    // to pick up new folders too.
    std::filesystem::create_directories(dir.path() / "templates/new");
    write("templates/new/t.json", "{}");
    // In order of name, not of writing, and scenes/a.json appears once for its two writes. The
    // second Poll is empty because the first took the changes.
    EXPECT_EQ(watcher.Poll(), (std::vector<std::string>{"levels.json", "scenes/a.json", "templates/new/t.json"}));
    EXPECT_EQ(watcher.Poll(), std::vector<std::string>{});
}

}  // namespace
}  // namespace bz::test
