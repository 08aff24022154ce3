/*
 * Checks that edits made to live objects end up in the right JSON file, and that loading the file
 * again gives the same objects. Edits go through an EditHistory; its pending saves are passed to
 * SaveEdits with the assets folder, facts about the templates and a function that has the loader
 * check the new text. Results are compared in two ways: a Snapshot of the world for meaning, and
 * the file's bytes for layout.
 */
#include "engine/inspect/file_save.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/inspect/field_edit.h"
#include "io_fixture.h"

namespace bz::test {
namespace {

using inspect::EditHistory;
using nlohmann::json;

// The tests compare this text byte for byte and search for pieces of it, so spacing and key order
// matter. The second object has no name of its own and is found as Crate, the template's name.
const char* kScene = R"({"objects": [
  {
    "name": "Box",
    "position": [1, 0, 0],
    "components": [
      {"type": "Gadget", "speed": 1.5, "title": "first", "count": 2, "steps": [1, 2]},
      {"type": "Gadget", "title": "second"}
    ],
    "children": [{"name": "Lid", "components": [{"type": "Label", "text": "lid"}]}]
  },
  {"template": "crate", "position": [0, 0, 5], "overrides": {"Top:Label": {"text": "top"}}},
  {"name": "Named", "template": "crate"}
]})";

const char* kCrate = R"({"name": "Crate",
  "components": [{"type": "Gadget", "count": 1}],
  "children": [{"name": "Top", "components": [{"type": "Label", "text": "t"}]}]})";

std::string ReadFile(const std::filesystem::path& p) {
    // Binary, so that line ends are not translated and the comparison is of the real bytes.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every object's properties and every component's reflected fields, by path, in order.
json Snapshot(World& world) {
    json out = json::array();
    // A lambda cannot name itself, so it is passed in as self to recurse. The parent is added
    // before its children, which fixes the order two snapshots are compared in.
    auto visit = [&](auto& self, GameObject* go) -> void {
        json o = {{"path", inspect::ObjectPath(*go)}};
        for (const char* p : {"name", "layer", "active", "position", "rotation", "scale"})
            o[p] = inspect::ReadObjectProperty(*go, p);
        for (const auto& c : go->components()) {
            // Without a reflected type there are no fields to list, and a destroyed component is
            // no longer part of the object.
            if (c->destroyed() || !c->type()) continue;
            json fields = {{"type", c->typeName()}};
            std::vector<const FieldInfo*> all;
            c->type()->AllFields(all);
            for (const FieldInfo* f : all) fields[f->name] = f->write(*c);
            o["components"].push_back(fields);
        }
        out.push_back(o);
        for (Transform* child : go->transform()->rawChildren()) self(self, child->gameObject());
    };
    // Starts at objects without a parent, since children are reached by the recursion and would
    // otherwise be listed twice.
    for (GameObject* go : world.AllObjects())
        if (!go->transform()->parent() && !go->destroyed()) visit(visit, go);
    return out;
}

class SaveTest : public AssetsDirTest {
protected:
    void SetUp() override {
        AssetsDirTest::SetUp();
        Write({{"scenes/main.json", kScene}, {"templates/crate.json", kCrate}});
        loader = Loader();
        world.MakeCurrent();
        ASSERT_EQ(loader->LoadScene(world, "scenes/main.json"), "");
    }
    // Returns the problems, so an empty list means that everything was saved. The history is not
    // marked as saved here.
    std::vector<std::string> Save() {
        return inspect::SaveEdits(dir_, history.PendingSaves(), inspect::TemplateFacts::FromRegistry(),
                                  [this](std::string_view file, std::string_view text) {
                                      return loader->CheckFileText(file, text);
                                  });
    }
    Component* Nth(GameObject* go, int n) {
        // The && lets n count down on Gadgets alone, so 1 gives the second Gadget whatever other
        // components stand between. Null when there are too few.
        for (const auto& c : go->components())
            if (dynamic_cast<Gadget*>(c.get()) && n-- == 0) return c.get();
        return nullptr;
    }
    std::string Set(Component* c, const char* field, json v) {
        return history.SetField(*c, *c->type()->FindField(field), v, "scenes/main.json");
    }

    std::shared_ptr<SceneFileLoader> loader;
    World world;
    EditHistory history;
};

TEST_F(SaveTest, LoadSaveLoadGivesTheSameObjects) {
    GameObject* box = world.Find("Box");
    GameObject* crate = world.Find("Crate");
    GameObject* named = world.Find("Named");
    ASSERT_TRUE(box && crate && named);
    // A field the file names, one it leaves out, the second component of a type, a record
    // list, a reference, an object property, a template copy's root component (an override
    // the file has not yet), a child inside a copy (an override it has) and a copy's property.
    ASSERT_EQ(Set(Nth(box, 0), "count", 7), "");
    ASSERT_EQ(Set(Nth(box, 0), "size", json::array({1, 2.5, 3})), "");
    ASSERT_EQ(Set(Nth(box, 1), "speed", 0.25), "");
    ASSERT_EQ(Set(Nth(box, 0), "route", json::array({{{"position", {0, 0, 1}}, {"wait", 2}}})), "");
    ASSERT_EQ(Set(Nth(box, 0), "target", "Box/Lid"), "");
    ASSERT_EQ(history.SetProperty(*box, "rotation", json::array({0, 90, 0}), "scenes/main.json"), "");
    ASSERT_EQ(Set(Nth(crate, 0), "count", 9), "");
    Label* top = crate->transform()->Find("Top")->gameObject()->GetComponent<Label>();
    ASSERT_EQ(history.SetField(*top, *top->type()->FindField("text"), "saved", "scenes/main.json"), "");
    ASSERT_EQ(Set(Nth(named, 0), "flag", true), "");
    ASSERT_EQ(history.SetProperty(*named, "active", false, "scenes/main.json"), "");

    // Taken before saving, from the edited world. The file is then read by a new loader into a new
    // world, so nothing of the edited objects can leak into the comparison.
    const json edited = Snapshot(world);
    ASSERT_EQ(Save(), std::vector<std::string>{});

    World again;
    again.MakeCurrent();
    ASSERT_EQ(SceneFileLoader::Create(dir_)->LoadScene(again, "scenes/main.json"), "");
    EXPECT_EQ(Snapshot(again), edited);
    EXPECT_EQ(ReadFile(dir_ / "templates/crate.json"), kCrate) << "edits of a copy go into the scene, not the template";
}

TEST_F(SaveTest, UnchangedFieldsKeepTheirOrderAndTheFileItsLayout) {
    // The file has count, so its value is replaced where it stands; flag is missing there and has
    // to be added after steps, the component's last key.
    ASSERT_EQ(Set(Nth(world.Find("Box"), 0), "count", 3), "");
    ASSERT_EQ(Set(Nth(world.Find("Box"), 0), "flag", true), "");
    ASSERT_EQ(Save(), std::vector<std::string>{});
    std::string expected = kScene;
    const std::string from = R"("count": 2, "steps": [1, 2]})";
    expected.replace(expected.find(from), from.size(), R"("count": 3, "steps": [1, 2], "flag": true})");
    EXPECT_EQ(ReadFile(dir_ / "scenes/main.json"), expected);
}

TEST_F(SaveTest, ATemplatesObjectIsSavedIntoItsTemplateFile) {
    auto crate = AssetRegistry::Get().Find<Template>("crate");
    ASSERT_TRUE(crate);
    GameObject* top = crate->root()->transform()->Find("Top")->gameObject();
    Label* label = top->GetComponent<Label>();
    // The scene file is passed in, yet the pending save has to name the template's file, because
    // the label belongs to the template itself and not to a copy.
    ASSERT_EQ(history.SetField(*label, *label->type()->FindField("text"), "new", "scenes/main.json"), "");
    EXPECT_EQ(history.PendingSaves().at(0).target.file, "templates/crate.json");
    ASSERT_EQ(Save(), std::vector<std::string>{});
    std::string expected = kCrate;
    // 11 is the length of the searched text, \"text\": \"t\" with its quotes and space.
    expected.replace(expected.find(R"("text": "t")"), 11, R"("text": "new")");
    EXPECT_EQ(ReadFile(dir_ / "templates/crate.json"), expected);
}

TEST_F(SaveTest, WhatCannotBeSavedLeavesTheFileAsItWas) {
    // An object made while playing is in no file; a value the loader would refuse (set
    // behind the inspector's back here) fails the check of the new text.
    GameObject* made = world.CreateObject("Spawned");
    Gadget* g = made->AddComponent<Gadget>();
    // The live edit is accepted; the refusal comes at saving, when the object's path is looked up
    // in the file.
    ASSERT_EQ(Set(g, "count", 4), "");
    auto problems = Save();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("scenes/main.json: Spawned: Gadget.count: no object \"Spawned\" in the file"),
              std::string::npos)
        << problems[0];

    EditHistory other;
    // Built by hand, so the 99 does not pass through SetField, which would refuse it. That leaves
    // the check of the whole new text to stop it before the file is written.
    inspect::SaveTarget target = inspect::TargetOf(*Nth(world.Find("Box"), 0), "count", "scenes/main.json");
    problems = inspect::SaveEdits(dir_, {{target, 99}}, inspect::TemplateFacts::FromRegistry(),
                                  [this](std::string_view file, std::string_view text) {
                                      return loader->CheckFileText(file, text);
                                  });
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("99 is outside 0 to 10"), std::string::npos) << problems[0];
    EXPECT_EQ(ReadFile(dir_ / "scenes/main.json"), kScene);
}

}  // namespace
}  // namespace bz::test
