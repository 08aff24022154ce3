/*
 * Runs the scene loader over broken asset folders and pins down the exact text it answers with. A
 * table row gives the files to add or replace and the expected message; the parameterised test
 * lays them over a small base set, writes them to the assets folder and loads scenes/main.json
 * into a world that already holds one object. Passing takes both halves: the message must match to
 * the letter, and the world must be left as it was. Small helpers build the JSON for the rows, so
 * that a row shows little beyond its fault.
 */
#include "io_fixture.h"

namespace bz::test {
namespace {

// Files every case starts from; a case adds or replaces some.
const Files kBase = {
    {"layers.json", R"({"player": 6})"},
    {"fakes.json", R"({"Gold": {"value": 3}, "Broken": {"value": -1}})"},
    {"templates/label.json", R"({"name": "Label", "components": [{"type": "Label", "text": "A"}]})"},
};

// One row of the table. GoogleTest copies the rows out of kCases, so a row owns its files and
// message and points only to a string literal for its label.
struct MalformedCase {
    // Printed when the case fails and also turned into the test's name, so two rows must still
    // differ once spaces and signs have become underscores.
    const char* what;
    Files files;      // scenes/main.json is the file loaded
    // The whole error, compared as a whole: a changed word, a second problem joined on or another
    // file in front fails the case.
    std::string message;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of MalformedCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.what; }

// The argument is pasted in unchecked, which lets a row put something there that is no object:
// Scene("3") gives {"objects": [3]}.
std::string Scene(const std::string& objects) { return R"({"objects": [)" + objects + "]}"; }

// levels objects named "a", each the only child of the one before.
std::string Nested(int levels) {
    // The innermost object comes first and each pass wraps it once more: Nested(2) is {"name":
    // "a", "children": [{"name": "a"}]}. For levels of 1 or less the loop does not run, so there
    // is at least one object.
    std::string text = R"({"name": "a"})";
    for (int i = 1; i < levels; ++i) text = R"({"name": "a", "children": [)" + text + "]}";
    return text;
}

// Path of the deepest object in Nested(levels): NestedPath(3) is "a/a/a". The depth case loads
// Nested(65) and expects NestedPath(64) followed by "/children[0]", because the 64th object is
// still accepted and the 65th is refused and named by its index.
std::string NestedPath(int levels) {
    std::string path = "a";
    for (int i = 1; i < levels; ++i) path += "/a";
    return path;
}

// WithParamInterface adds GetParam to a fixture that is already a test class; TestWithParam would
// bring in a second testing::Test base.
class MalformedFileTest : public AssetsDirTest, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedFileTest, FailsWithOneMessageAndLoadsNothing) {
    // Copied because the rows share kBase; a file changed for one row must not reach the next.
    Files files = kBase;
    // A row's file wins over the base file of the same path, which is how a row breaks
    // layers.json. A row with no files leaves scenes/main.json out altogether, and that is the
    // missing file case.
    for (const auto& [k, v] : GetParam().files) files[k] = v;
    Write(files);
    World world;
    // An object from before the load, so that the count below tells a world left alone (1) from
    // one that was cleared (0) or partly filled (2 or more).
    world.CreateObject("Existing");
    // An empty string would mean success. The path is relative to the assets folder and messages
    // repeat it in that form, so the expected texts do not depend on where the folder lies.
    std::string error = Loader()->LoadScene(world, "scenes/main.json");
    EXPECT_EQ(error, GetParam().message);
    // A successful load leaves a holder object in the world until the end of the frame, so 1 also
    // shows that the failed load left no holder behind.
    EXPECT_EQ(world.objectCount(), 1u);
    EXPECT_TRUE(Recorder::Journal().empty());
}

// A message starts with the file at fault, which need not be the scene: the asset "Broken" is
// reported under fakes.json. Then comes the object's path, or its index while it has no usable
// name, as in objects[0] for "A/B". For an object below a template's root the path leaves the root
// out, so BluePortal is missing from "Frame/Label". The parse errors carry the JSON library's own
// wording and change with it.
const MalformedCase kCases[] = {
    {"not JSON", {{"scenes/main.json", R"({"objects": [)"}},
     "scenes/main.json: not JSON: parse error at line 1, column 14: syntax error while parsing value - unexpected "
     "end of input; expected '[', '{', or a literal"},
    {"missing file", {}, "scenes/main.json: no such file"},
    {"top level is a list", {{"scenes/main.json", "[]"}}, "scenes/main.json: expected {\"objects\": [...]}"},
    {"unknown top-level key", {{"scenes/main.json", R"({"objects": [], "object": []})"}},
     "scenes/main.json: object: unknown key; a scene file has \"objects\""},
    {"object is not an object", {{"scenes/main.json", Scene("3")}},
     "scenes/main.json: objects[0]: expected an object {\"name\": ..., ...}"},
    {"unknown object key", {{"scenes/main.json", Scene(R"({"name": "Player", "positon": [0, 0, 0]})")}},
     "scenes/main.json: Player: positon: unknown key; an object has name, template, layer, tag, active, position, "
     "rotation, scale, components, children, overrides"},
    {"name with a slash", {{"scenes/main.json", Scene(R"({"name": "A/B"})")}},
     "scenes/main.json: objects[0]: name: \"A/B\" must not contain '/' or ':' (they separate paths)"},
    {"bad position", {{"scenes/main.json", Scene(R"({"name": "Player", "position": [0, 1]})")}},
     "scenes/main.json: Player: position: expected [x, y, z]"},
    {"position beyond a float", {{"scenes/main.json", Scene(R"({"name": "Player", "position": [1e39, 0, 0]})")}},
     "scenes/main.json: Player: position: expected [x, y, z]"},
    {"unknown layer name", {{"scenes/main.json", Scene(R"({"name": "Player", "layer": "playr"})")}},
     "scenes/main.json: Player: layer: no layer \"playr\" in layers.json"},
    {"layer number too big", {{"scenes/main.json", Scene(R"({"name": "Player", "layer": 32})")}},
     "scenes/main.json: Player: layer: 32 is outside 0 to 31"},
    // A broken layers file is the problem to name, not the layer it could not give.
    {"layer name with a broken layers file",
     {{"layers.json", R"({"player": 6,)"}, {"scenes/main.json", Scene(R"({"name": "Player", "layer": "player"})")}},
     "layers.json: not JSON: parse error at line 1, column 14: syntax error while parsing object key - unexpected "
     "end of input; expected string literal"},
    // Numbers past a double are not JSON to the library either; its own prefix stays out.
    {"number past a double", {{"scenes/main.json", Scene(R"({"name": "P", "position": [1e999, 0, 0]})")}},
     "scenes/main.json: not JSON: number overflow parsing '1e999'"},
    {"objects nested too deep", {{"scenes/main.json", Scene(Nested(65))}},
     "scenes/main.json: " + NestedPath(64) + "/children[0]: children: objects nested deeper than 64 levels"},
    {"unknown component type",
     {{"scenes/main.json", Scene(R"({"name": "Player", "children": [{"name": "Saw", "components": [{"type": "Gizmo"}]}]})")}},
     "scenes/main.json: Player/Saw: components[0]: no component type \"Gizmo\""},
    {"component without type", {{"scenes/main.json", Scene(R"({"name": "P", "components": [{"count": 1}]})")}},
     "scenes/main.json: P: components[0]: needs \"type\": the component's type name"},
    {"unknown field", {{"scenes/main.json", Scene(R"({"name": "P", "components": [{"type": "Gadget", "cont": 1}]})")}},
     "scenes/main.json: P: cont: Gadget has no field \"cont\""},
    {"wrong value type", {{"scenes/main.json", Scene(R"({"name": "P", "components": [{"type": "Gadget", "count": "3"}]})")}},
     "scenes/main.json: P: count: expected a whole number (0 to 10)"},
    {"float outside its range",
     {{"scenes/main.json", Scene(R"({"name": "P", "components": [{"type": "Gadget", "speed": 3.5}]})")}},
     "scenes/main.json: P: speed: 3.5 is outside 0 to 3"},
    {"int outside its range",
     {{"scenes/main.json", Scene(R"({"name": "P", "components": [{"type": "Gadget", "count": -1}]})")}},
     "scenes/main.json: P: count: -1 is outside 0 to 10"},
    {"list item outside its range",
     {{"scenes/main.json", Scene(R"({"name": "P", "components": [{"type": "Gadget", "steps": [1, 200]}]})")}},
     "scenes/main.json: P: steps[1]: 200 is outside 0 to 100"},
    {"record member of the wrong type",
     {{"scenes/main.json",
       Scene(R"({"name": "P", "components": [{"type": "Gadget", "route": [{"position": [0, 0, 0]}, {"position": [1, 2]}]}]})")}},
     "scenes/main.json: P: route[1].position: expected [x, y, z] (units)"},
    {"record member outside its range",
     {{"scenes/main.json",
       Scene(R"({"name": "P", "components": [{"type": "Gadget", "route": [{"position": [0, 0, 0], "wait": 20}]}]})")}},
     "scenes/main.json: P: route[0].wait: 20 s is outside 0 to 10 s"},
    {"unknown record member",
     {{"scenes/main.json",
       Scene(R"({"name": "P", "components": [{"type": "Gadget", "route": [{"position": [0, 0, 0], "wiat": 2}]}]})")}},
     "scenes/main.json: P: route[0].wiat: Stop has no member \"wiat\" (position, wait, marker)"},
    {"missing record member",
     {{"scenes/main.json", Scene(R"({"name": "P", "components": [{"type": "Gadget", "route": [{"wait": 2}]}]})")}},
     "scenes/main.json: P: route[0].position: missing; every Stop names it (Vec3, units)"},
    {"reference inside a record to a missing object",
     {{"scenes/main.json",
       Scene(R"({"name": "P", "components": [{"type": "Gadget", "route": [{"position": [0, 0, 0], "marker": "P/Flag"}]}]})")}},
     "scenes/main.json: P: route[0].marker: no object at \"P/Flag\""},
    {"unknown enum value",
     {{"scenes/main.json", Scene(R"({"name": "P", "components": [{"type": "Gadget", "op": "Subtract"}]})")}},
     "scenes/main.json: P: op: \"Subtract\" is not a value of Op (Add, Substract, Multiply)"},
    {"missing reference target",
     {{"scenes/main.json", Scene(R"({"name": "P", "components": [{"type": "Gadget", "target": "P/Tip"}]})")}},
     "scenes/main.json: P: target: no object at \"P/Tip\""},
    {"reference to a component the object lacks",
     {{"scenes/main.json", Scene(R"({"name": "P", "components": [{"type": "Gadget", "label": "P"}]})")}},
     "scenes/main.json: P: label: no Label on \"P\""},
    {"binding to an unknown method",
     {{"scenes/main.json", Scene(R"({"name": "P", "components": [{"type": "Gadget", "onHit": "Gadget.Pong"}]})")}},
     "scenes/main.json: P: onHit: Gadget has no method \"Pong\""},
    {"unknown asset",
     {{"scenes/main.json", Scene(R"({"name": "P", "components": [{"type": "Gadget", "asset": "Silver"}]})")}},
     "scenes/main.json: P: asset: no fake named \"Silver\""},
    {"asset whose description is bad",
     {{"scenes/main.json", Scene(R"({"name": "P", "components": [{"type": "Gadget", "asset": "Broken"}]})")}},
     "fakes.json: Broken: value: expected a whole number from 0"},
    {"unknown template", {{"scenes/main.json", Scene(R"({"template": "blue_portal", "name": "Portal"})")}},
     "scenes/main.json: Portal: template: no template \"blue_portal\" (no file templates/blue_portal.json)"},
    {"fault inside a used template",
     {{"templates/blue_portal.json",
       R"({"name": "BluePortal", "children": [{"name": "Frame", "children": [
             {"name": "Label", "components": [{"type": "Label", "multiplyText": "Frame/Text"}]}]}]})"},
      {"scenes/main.json", Scene(R"({"template": "blue_portal", "name": "Portal"})")}},
     "templates/blue_portal.json: Frame/Label: multiplyText: no object at \"Frame/Text\""},
    {"cycle of templates",
     {{"templates/a.json", R"({"name": "A", "children": [{"template": "b"}]})"},
      {"templates/b.json", R"({"name": "B", "children": [{"name": "Again", "template": "a"}]})"},
      {"scenes/main.json", Scene(R"({"template": "a"})")}},
     "templates/b.json: Again: template: cycle of templates a -> b -> a"},
    {"template that uses itself", {{"templates/a.json", R"({"name": "A", "children": [{"template": "a"}]})"},
                                   {"scenes/main.json", Scene(R"({"template": "a"})")}},
     "templates/a.json: children[0]: template: cycle of templates a -> a"},
    {"override of a missing child",
     {{"scenes/main.json", Scene(R"({"template": "label", "name": "L", "overrides": {"Frame:Label": {"text": "B"}}})")}},
     "scenes/main.json: L: overrides: no object at \"Frame\" in the copy"},
    {"override of a missing component",
     {{"scenes/main.json", Scene(R"({"template": "label", "name": "L", "overrides": {".:Gadget": {"count": 1}}})")}},
     "scenes/main.json: L: overrides: no Gadget on this object"},
    {"override value of the wrong type",
     {{"scenes/main.json", Scene(R"({"template": "label", "name": "L", "overrides": {":Label": {"text": 5}}})")}},
     "scenes/main.json: L: text: expected a text in quotes"},
    {"overrides without a template", {{"scenes/main.json", Scene(R"({"name": "L", "overrides": {}})")}},
     "scenes/main.json: L: overrides: only a template copy has overrides"},
    {"layer number with two names",
     {{"layers.json", R"({"player": 6, "enemy": 6})"}, {"scenes/main.json", Scene(R"({"name": "P", "layer": "enemy"})")}},
     "layers.json: player: 6 is already the layer \"enemy\"; each layer has one name"},
    {"key given twice", {{"scenes/main.json", Scene(R"({"name": "P", "layer": 1, "layer": 2})")}},
     "scenes/main.json: the key \"layer\" is given twice in one object inside \"objects\""},
    // What a crash in the middle of writing often leaves: the head is whole JSON.
    {"NUL tail", {{"scenes/main.json", Scene(R"({"name": "P"})") + std::string(64, '\0')}},
     "scenes/main.json: ends in 64 NUL bytes, as a write cut short leaves it; the file is not read"},
    {"template name leaving assets", {{"scenes/main.json", Scene(R"({"template": "../../etc/passwd", "name": "X"})")}},
     "scenes/main.json: X: template: \"templates/../../etc/passwd.json\" leaves assets/"},
    {"asset name leaving assets",
     {{"scenes/main.json", Scene(R"({"name": "P", "components": [{"type": "Gadget", "asset": "../secret"}]})")}},
     "scenes/main.json: P: asset: \"fakes/../secret.json\" leaves assets/"},
};

// Each row becomes a test of its own, so a single one can be picked with a filter on the name made
// below.
INSTANTIATE_TEST_SUITE_P(Cases, MalformedFileTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MalformedCase>& info) {
                             std::string name;
                             // GoogleTest takes only letters, digits and underscores in a
                             // parameter name and stops on duplicates: "not JSON" becomes
                             // not_JSON.
                             for (char c : std::string(info.param.what)) name += std::isalnum(c) ? c : '_';
                             return name;
                         });

}  // namespace
}  // namespace bz::test
