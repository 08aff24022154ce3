/*
 * Runs an EditHistory against a live component that the scene loader built, and checks both what
 * the history returns and what the component then holds. SetUp loads a small scene, so a test
 * starts with count 2 and an empty history. An edit pairs a field of the component's reflected
 * type with a JSON value; an empty returned string means accepted, other text is the reason for
 * refusal. Later tests walk the history with undo and redo and read its pending saves.
 */
#include "engine/inspect/edit_history.h"

#include <gtest/gtest.h>

#include "io_fixture.h"

namespace bz::test {
namespace {

using inspect::EditHistory;
using nlohmann::json;

class EditTest : public AssetsDirTest {
protected:
    void SetUp() override {
        // Has to come first: the base registers the component types and makes the directory that
        // Write and Loader work in.
        AssetsDirTest::SetUp();
        world.MakeCurrent();
        Write({{"scenes/main.json", R"({"objects": [
            {"name": "Box", "components": [{"type": "Gadget", "count": 2, "speed": 1.5, "steps": [1, 2]}]},
            {"name": "Other", "children": [{"name": "Inner", "components": [{"type": "Label", "text": "x"}]}]}
        ]})"}});
        ASSERT_EQ(Loader()->LoadScene(world, "scenes/main.json"), "");
        gadget = world.Find("Box")->GetComponent<Gadget>();
        ASSERT_TRUE(gadget);
    }
    // The name has to be one the Gadget type reflects, because the lookup's result is dereferenced
    // as it comes.
    const FieldInfo& Field(const char* name) { return *gadget->type()->FindField(name); }

    World world;
    Gadget* gadget = nullptr;
    EditHistory history;
};

TEST_F(EditTest, AnEditGoesThroughTheLoadersChecksAndARefusedOneChangesNothing) {
    // The cases run in order on the same gadget, so an accepted value stays: count is 7 while 11,
    // -1 and 2.5 are refused, and still 7 after the loop.
    struct Case {
        const char* field;
        json value;
        std::string problem;  // empty: accepted
    } cases[] = {
        {"count", 7, ""},
        {"count", 11, "11 is outside 0 to 10"},
        {"count", -1, "-1 is outside 0 to 10"},
        {"count", 2.5, "expected a whole number (0 to 10)"},
        {"speed", 3.5, "3.5 is outside 0 to 3"},
        {"op", "Multiply", ""},
        {"op", "Twice", "\"Twice\" is not a value of Op (Add, Substract, Multiply)"},
        {"size", json::array({1, 2}), "expected [x, y, z]"},
        {"steps", json::array({4, 200}), "[1]: 200 is outside 0 to 100"},
        {"target", "Other/Inner", ""},
        {"target", "Nowhere", "no object at \"Nowhere\""},
        {"label", "Other/Inner:Label", ""},
        {"route", json::array({{{"position", {0, 0, 1}}, {"wait", 20}}}), "[0].wait: 20 s is outside 0 to 10 s"},
    };
    for (const Case& c : cases) {
        // Taken as JSON before the edit, so a list half taken over, such as [4, 200] stopping at
        // the 200, would show as a difference.
        const json before = Field(c.field).write(*gadget);
        const size_t edits = history.size();
        std::string problem = history.SetField(*gadget, Field(c.field), c.value, "scenes/main.json");
        if (c.problem.empty()) {
            EXPECT_EQ(problem, "") << c.field << " = " << c.value;
            EXPECT_EQ(history.size(), edits + 1) << c.field;
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.field << ": got \"" << problem << "\"";
            EXPECT_EQ(Field(c.field).write(*gadget), before) << c.field << " changed although refused";
            EXPECT_EQ(history.size(), edits) << "a refused edit is not recorded";
        }
    }
    EXPECT_EQ(gadget->count, 7);
    EXPECT_EQ(gadget->target.get(), world.Find("Other/Inner"));
    EXPECT_EQ(gadget->label.get(), world.Find("Other/Inner")->GetComponent<Label>());
}

TEST_F(EditTest, UndoAndRedoWalkTheEditsAndANewEditDropsTheUndoneOnes) {
    GameObject* inner = world.Find("Other/Inner");
    ASSERT_EQ(history.SetField(*gadget, Field("count"), 3, ""), "");
    ASSERT_EQ(history.SetField(*gadget, Field("count"), 5, ""), "");
    ASSERT_EQ(history.SetField(*gadget, Field("target"), "Other/Inner", ""), "");
    ASSERT_EQ(history.SetProperty(*inner, "position", json::array({1, 2, 3}), ""), "");

    // What has to hold after the action. The first undo puts x back from 1 to 0, the second clears
    // the target, the third brings count from 5 to 3 and the fourth to the loaded 2. The four
    // redos retrace this in the opposite order.
    struct Step {
        const char* action;
        int count;
        bool hasTarget;
        float innerX;
    } steps[] = {
        {"undo", 5, true, 0.0f}, {"undo", 5, false, 0.0f}, {"undo", 3, false, 0.0f}, {"undo", 2, false, 0.0f},
        {"redo", 3, false, 0.0f}, {"redo", 5, false, 0.0f}, {"redo", 5, true, 0.0f}, {"redo", 5, true, 1.0f},
    };
    for (const Step& s : steps) {
        // Made a std::string so that == compares the text and not two pointers.
        std::string problem = std::string(s.action) == "undo" ? history.Undo() : history.Redo();
        EXPECT_EQ(problem, "") << s.action;
        EXPECT_EQ(gadget->count, s.count) << s.action;
        EXPECT_EQ(static_cast<bool>(gadget->target), s.hasTarget) << s.action;
        EXPECT_EQ(inner->transform()->localPosition().x, s.innerX) << s.action;
    }
    EXPECT_FALSE(history.CanRedo());
    EXPECT_NE(history.Redo(), "");

    // These two take back the position and the target, so count is still 5 when the new edit sets
    // 9, and the undo after it has to give 5.
    ASSERT_EQ(history.Undo(), "");
    ASSERT_EQ(history.Undo(), "");
    ASSERT_EQ(history.SetField(*gadget, Field("count"), 9, ""), "");
    EXPECT_FALSE(history.CanRedo()) << "a new edit after an undo drops what was undone";
    ASSERT_EQ(history.Undo(), "");
    EXPECT_EQ(gadget->count, 5);
}

TEST_F(EditTest, PendingSavesHoldTheLatestAppliedValueOfEachSlot) {
    ASSERT_EQ(history.SetField(*gadget, Field("count"), 3, "scenes/main.json"), "");
    ASSERT_EQ(history.SetField(*gadget, Field("speed"), 2, "scenes/main.json"), "");
    ASSERT_EQ(history.SetField(*gadget, Field("count"), 4, "scenes/main.json"), "");
    ASSERT_EQ(history.SetField(*gadget, Field("count"), 6, "scenes/main.json"), "");
    // Count went 3, 4, 6 and this takes back the 6, so 4 is the value to save. The three edits
    // still applied give two entries, because both of count's share one slot.
    ASSERT_EQ(history.Undo(), "");
    auto pending = history.PendingSaves();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].target.field, "count");
    EXPECT_EQ(pending[0].value, 4);
    EXPECT_EQ(pending[0].target.file, "scenes/main.json");
    EXPECT_EQ(pending[0].target.objectPath, "Box");
    EXPECT_EQ(pending[0].target.componentType, "Gadget");
    EXPECT_EQ(pending[1].target.field, "speed");
    EXPECT_TRUE(history.HasUnsaved());
    history.MarkSaved();
    EXPECT_FALSE(history.HasUnsaved());
    // Takes count from the saved 4 back to 3, so the history again differs from what was marked as
    // saved.
    ASSERT_EQ(history.Undo(), "");
    EXPECT_TRUE(history.HasUnsaved());
}

}  // namespace
}  // namespace bz::test

namespace bz::test {
namespace {

TEST_F(EditTest, AReferenceFieldSaysWhatItRefersTo) {
    ASSERT_EQ(history.SetField(*gadget, Field("target"), "Other/Inner", ""), "");
    ASSERT_EQ(history.SetField(*gadget, Field("label"), "Other/Inner:Label", ""), "");
    GameObject* inner = world.Find("Other/Inner");
    struct Case {
        const char* field;
        Object* referent;
        bool isReference;
    } cases[] = {
        {"target", inner, true},
        {"label", inner->GetComponent<Label>(), true},
        {"pivot", nullptr, true},  // a reference to nothing
        {"count", nullptr, false},
        {"route", nullptr, false},
    };
    for (const Case& c : cases) {
        const FieldInfo& f = Field(c.field);
        // A field that is no reference has no referent function, while an empty reference has one
        // that returns null. That tells pivot from count.
        ASSERT_EQ(static_cast<bool>(f.referent), c.isReference) << c.field;
        if (f.referent) {
            EXPECT_EQ(f.referent(*gadget), c.referent) << c.field;
        }
    }
    EXPECT_EQ(inspect::ReferenceText(*inner, "Label"), "Other/Inner:Label");
}

}  // namespace
}  // namespace bz::test
