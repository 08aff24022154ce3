/*
 * Loads small assets folders and checks what comes out: the objects in a World, the templates and
 * assets they share, and the exact text of refusals. A typical test writes files, gets a loader,
 * loads a scene, scene text or template, and reads the result back through Find and GetComponent;
 * an empty string means success. ValidateAll takes another path, going through a whole folder and
 * listing its problems in a fixed order. The asset registry, the asset kind loaders and the
 * settings readers are reached through global calls, not through a World, so a test that registers
 * a reader also has to remove or replace it.
 */
#include "io_fixture.h"

#include "engine/core/reflect.h"
#include "engine/io/asset_path.h"
#include "tests/support/child_run.h"

namespace bz::test {
namespace {

// Adds nothing to AssetsDirTest; the separate name keeps these tests apart from the fixture below
// that registers more asset kinds.
class SceneLoaderTest : public AssetsDirTest {};

TEST_F(SceneLoaderTest, ReadsEveryKindOfFieldAndPointsReferencesIntoTheWorld) {
    // Assets of one kind may come from two places: fakes.json, here a list with names, and a file
    // of its own such as fakes/Copper.json. Other tests write fakes.json as an object keyed by
    // name. Player refers to "Canvas/Coins", which stands after it in the file, so a reference
    // cannot be resolved at the moment its field is read.
    Write({
        {"layers.json", R"({"player": 6})"},
        {"fakes.json", R"([{"name": "Gold", "value": 3}, {"name": "Iron", "value": 1}])"},
        {"fakes/Copper.json", R"({"value": 7})"},
        {"templates/tooth.json", R"({"name": "Tooth"})"},
        {"scenes/main.json", R"({"objects": [
            {"name": "Player", "layer": "player", "tag": "Hero", "position": [1, 2, 3], "rotation": [0, 90, 0],
             "scale": 2, "components": [
               {"type": "Gadget", "flag": true, "count": 10, "speed": 0, "title": "saw", "op": "Substract",
                "offset": [0.5, -1], "size": [1, 2, 3], "tint": "#ff8000", "bounds": {"xMin": -2, "xMax": 2},
                "target": "Canvas/Coins", "pivot": "Player/Tip", "label": "Canvas/Coins:Label",
                "asset": "Gold", "spawn": "tooth", "onHit": "Player:Gadget.Ping", "steps": [0, 100],
                "targets": ["Player/Tip", "Canvas"], "assets": ["Iron", "Copper"],
                "route": [{"position": [1, 2, 3], "wait": 2, "marker": "Player/Tip"}, {"position": [0, 0, 0]}]}],
             "children": [{"name": "Tip", "active": false, "position": [0, 0, 1]}]},
            {"name": "Canvas", "layer": 5, "children": [
               {"name": "Coins", "components": [{"type": "Label", "text": "0", "enabled": false}]}]}
        ]})"},
    });
    World world;
    // ASSERT rather than EXPECT, since after a failed load the lookups below would have nothing to
    // find.
    ASSERT_EQ(Loader()->LoadScene(world, "scenes/main.json"), "");
    GameObject* player = world.Find("Player");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->layer(), 6);
    EXPECT_EQ(player->tag(), "Hero");
    // Top-level objects of the file must be roots in the world, not children of the holder that a
    // load leaves behind until the end of the frame.
    EXPECT_EQ(player->transform()->parent(), nullptr);
    EXPECT_FLOAT_EQ(player->transform()->position().z, 3.0f);
    EXPECT_NEAR(player->transform()->eulerAngles().y, 90.0f, 1e-3f);
    // A single number scales every axis, so "scale": 2 must show up in y too.
    EXPECT_FLOAT_EQ(player->transform()->localScale().y, 2.0f);
    GameObject* tip = player->transform()->Find("Tip")->gameObject();
    EXPECT_FALSE(tip->activeSelf());
    GameObject* coins = world.Find("Canvas/Coins");
    ASSERT_NE(coins, nullptr);
    EXPECT_FALSE(coins->GetComponent<Label>()->enabled());
    // A plain number needs no entry in layers.json, which names only layer 6 here.
    EXPECT_EQ(world.Find("Canvas")->layer(), 5);

    Gadget* g = player->GetComponent<Gadget>();
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->flag);
    EXPECT_EQ(g->count, 10);
    EXPECT_EQ(g->speed, 0.0f);
    EXPECT_EQ(g->title, "saw");
    // Enum values are matched by the exact name in Op, which is spelled Substract; the malformed
    // file cases expect "Subtract" to be refused.
    EXPECT_EQ(g->op, Op::Substract);
    EXPECT_EQ(g->offset, (Vec2{0.5f, -1.0f}));
    EXPECT_EQ(g->size, (Vec3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(g->tint, ColorRGBA::Hex(0xff8000));
    EXPECT_EQ(g->bounds.xMin, -2.0f);
    // The file gives only xMin and xMax for bounds; a member left out stays 0.
    EXPECT_EQ(g->bounds.zMax, 0.0f);
    // References point at the world's objects, not at the file's staging copy.
    EXPECT_EQ(g->target.get(), coins);
    EXPECT_EQ(g->pivot.get(), tip->transform());
    // A component reference is an object's path, then ':' and the component's type, here
    // "Canvas/Coins:Label".
    EXPECT_EQ(g->label.get(), coins->GetComponent<Label>());
    EXPECT_EQ(g->targets.size(), 2u);
    EXPECT_EQ(g->targets[0].get(), tip);
    EXPECT_EQ(g->targets[1].get(), world.Find("Canvas"));
    ASSERT_NE(g->asset, nullptr);
    EXPECT_EQ(g->asset->value, 3);
    ASSERT_EQ(g->assets.size(), 2u);
    // Index 1 is Copper, whose file gives a value but no name. The 7 shows that the file was read,
    // and the name checked next can only come from the file's own name.
    EXPECT_EQ(g->assets[1]->value, 7);
    EXPECT_EQ(g->assets[1]->name, "Copper");
    ASSERT_NE(g->spawn, nullptr);
    // A field of this kind holds the Template itself rather than an object in the world: "tooth"
    // stands for templates/tooth.json, whose root is named Tooth.
    EXPECT_EQ(g->spawn->root()->name(), "Tooth");
    EXPECT_EQ(g->steps, (std::vector<int>{0, 100}));
    ASSERT_EQ(g->route.size(), 2u);
    EXPECT_EQ(g->route[0].position, (Vec3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(g->route[0].wait, 2.0f);
    EXPECT_EQ(g->route[0].marker.get(), tip);
    // The second stop gives neither wait nor marker, and an omitted marker is a null reference.
    // position is the member that a stop has to name.
    EXPECT_EQ(g->route[1].marker.get(), nullptr);
    EXPECT_EQ(g->onHit.target.get(), player);
    // The binding names object, component and method in one text, "Player:Gadget.Ping". A ping
    // count of 1 shows that the call reached this very Gadget.
    EXPECT_TRUE(g->onHit.Invoke());
    EXPECT_EQ(g->pings, 1);
    // Loaded assets are shared through the registry.
    EXPECT_EQ(AssetRegistry::Get().Find<FakeAsset>("Gold"), g->asset);
    EXPECT_EQ(AssetRegistry::Get().Find<Template>("tooth"), g->spawn);
}

// The recorders look for each other across the file: a wants C, which is defined last, and b wants
// its own parent. A hook that ran while objects were still being made would not find C, so the
// journal shows both that the hooks wait for the whole file and that a parent's hook runs before
// its child's.
TEST_F(SceneLoaderTest, CreationHooksRunOnceTheWholeFileIsInPlaceInFileOrder) {
    Write({{"scenes/main.json", R"({"objects": [
        {"name": "A", "components": [{"type": "Recorder", "id": "a", "peer": "C"}],
         "children": [{"name": "B", "components": [{"type": "Recorder", "id": "b", "peer": "A"}]}]},
        {"name": "Off", "active": false, "components": [{"type": "Recorder", "id": "off"}]},
        {"name": "C", "components": [{"type": "Recorder", "id": "c", "peer": "A/B"}]}
    ]})"}});
    World world;
    ASSERT_EQ(Loader()->LoadScene(world, "scenes/main.json"), "");
    // a already sees C (made after it); the inactive object waits for its activation.
    EXPECT_EQ(Recorder::Journal(), (std::vector<std::string>{"a sees C", "b sees A", "c sees B"}));
    // A, B, Off and C make 4, with the holder 5. The inactive Off counts as well, though it has
    // written nothing to the journal.
    EXPECT_EQ(world.objectCount(), 5u);  // and the file's holder, released at the end of the frame
    world.Step(1.0f / 60.0f);
    EXPECT_EQ(world.objectCount(), 4u);
}

// The place in index.json is the scene's number, so LoadSceneNow(0) loads Main and LoadSceneNow(1)
// loads Demo.
TEST_F(SceneLoaderTest, SceneListBuildsScenesAndAReloadGivesTheSameScene) {
    Write({{"scenes/index.json", R"([{"name": "Main", "file": "scenes/main.json"}, {"name": "Demo", "file": "scenes/demo.json"}])"},
           {"scenes/main.json", R"({"objects": [{"name": "Root", "children": [{"name": "Kid"}]}]})"},
           {"scenes/demo.json", R"({"objects": [{"name": "Demo"}]})"}});
    auto list = Loader()->LoadSceneList();
    ASSERT_EQ(list.message(), "");
    // A reference into list, so list has to stay alive for as long as scenes is used.
    const std::vector<SceneEntry>& scenes = *list;
    ASSERT_EQ(scenes.size(), 2u);
    EXPECT_EQ(scenes[1].name, "Demo");
    World world;
    world.SetScenes(scenes);
    ASSERT_EQ(world.LoadSceneNow(0), "");
    ASSERT_NE(world.Find("Root/Kid"), nullptr);
    // Loading the scene that is already there must replace it. Root and Kid make 2 objects; a load
    // that only added would give 4.
    ASSERT_EQ(world.LoadSceneNow(0), "");
    EXPECT_EQ(world.AllObjects().size(), 2u);
    ASSERT_EQ(world.LoadSceneNow(1), "");
    EXPECT_EQ(world.Find("Root"), nullptr);
    EXPECT_NE(world.Find("Demo"), nullptr);
}

TEST_F(SceneLoaderTest, SceneListProblems) {
    struct Case {
        std::string index;
        std::string message;
    };
    // Paths in the index are relative to assets/, not to scenes/, and an entry is named by its
    // place in the list, as in [0]. The rows try the shape of the list first, then the file path,
    // then a stray key.
    const Case cases[] = {
        {"{}", "scenes/index.json: expected a list [{\"name\": \"Main\", \"file\": \"scenes/main.json\"}, ...]"},
        {"[]", "scenes/index.json: the list is empty; the game starts with scene 0"},
        {R"([{"name": "Main"}])", "scenes/index.json: [0]: file: expected a path such as \"scenes/main.json\""},
        {R"([{"name": "Main", "file": "scenes/nope.json"}])", "scenes/index.json: [0]: file: no such file \"scenes/nope.json\""},
        {R"([{"name": "Main", "file": "../outside.json"}])", "scenes/index.json: [0]: file: \"../outside.json\" leaves assets/"},
        {R"([{"name": "Main", "file": "/etc/passwd"}])",
         "scenes/index.json: [0]: file: \"/etc/passwd\" is an absolute path; paths are relative to assets/"},
        {R"([{"name": "Main", "file": "scenes/main.json", "build": 0}])",
         "scenes/index.json: [0]: build: unknown key; a scene entry has name and file"},
    };
    for (const Case& c : cases) {
        // Each pass writes the index over the last one. scenes/main.json is there and valid, so a
        // row that names it is refused for its own fault and not for a missing file.
        Write({{"scenes/index.json", c.index}, {"scenes/main.json", R"({"objects": []})"}});
        // The messages begin alike, so the index text is printed to tell the rows apart.
        EXPECT_EQ(Loader()->LoadSceneList().message(), c.message) << c.index;
    }
}

// Paths inside a template start at its root: "." is the root and "Blade/Tip" a grandchild. Blade's
// own multiplyText is written "Blade" and not ".", because the rule holds for nested objects too.
// Each copy has to carry these references over to its own objects, in single fields, lists,
// records and method bindings alike.
TEST_F(SceneLoaderTest, ATemplateCopiedTwiceGivesIndependentCopiesThatPointIntoThemselves) {
    Write({{"templates/saw.json", R"({"name": "Saw", "components": [
              {"type": "Gadget", "target": "Blade/Tip", "label": "Blade:Label", "pivot": ".", "onHit": ".:Gadget.Ping",
               "targets": [".", "Blade"], "route": [{"position": [0, 0, 1], "marker": "Blade"}]}],
            "children": [{"name": "Blade", "components": [{"type": "Label", "multiplyText": "Blade"}],
                          "children": [{"name": "Tip"}]}]})"}});
    auto loader = Loader();
    std::shared_ptr<Template> saw;
    ASSERT_EQ(loader->LoadTemplate("saw", &saw), "");
    std::shared_ptr<Template> again;
    ASSERT_EQ(loader->LoadTemplate("saw", &again), "");
    EXPECT_EQ(saw, again);  // loaded once
    World world;
    GameObject* a = world.Instantiate(*saw, Vec3{1, 0, 0}, Quat::Identity());
    GameObject* b = world.Instantiate(*saw, Vec3{2, 0, 0}, Quat::Identity());
    // Both copies go through the same checks, so a reference left pointing at the template, or at
    // the other copy, fails for at least one of them.
    for (GameObject* copy : {a, b}) {
        Gadget* g = copy->GetComponent<Gadget>();
        GameObject* blade = copy->transform()->Find("Blade")->gameObject();
        EXPECT_EQ(g->target.get(), copy->transform()->Find("Blade/Tip")->gameObject());
        EXPECT_EQ(g->label.get(), blade->GetComponent<Label>());
        // The file names no component type for this reference; the type of the field picks the
        // Label on Blade.
        EXPECT_EQ(blade->GetComponent<Label>()->multiplyText.get(), blade->GetComponent<Label>());
        EXPECT_EQ(g->pivot.get(), copy->transform());
        EXPECT_EQ(g->onHit.target.get(), copy);
        EXPECT_EQ(g->targets[0].get(), copy);
        EXPECT_EQ(g->targets[1].get(), blade);
        ASSERT_EQ(g->route.size(), 1u);
        EXPECT_EQ(g->route[0].marker.get(), blade);
    }
    a->GetComponent<Gadget>()->count = 5;
    // saw.json gives no count, so 0 is the value a Gadget starts with, untouched by the 5 written
    // to the other copy.
    EXPECT_EQ(b->GetComponent<Gadget>()->count, 0);
    EXPECT_NE(a->GetComponent<Gadget>()->label.get(), b->GetComponent<Gadget>()->label.get());
    // Blade and Tip have no position of their own, so Tip lies where b was placed: 2 + 0 + 0 = 2.
    EXPECT_FLOAT_EQ(b->transform()->Find("Blade/Tip")->position().x, 2.0f);
}

// An override key is an object's path within the copy, then ':' and a component type when fields
// are meant; a key without ':' sets properties of the object itself, such as active. An empty path
// before the ':' and "." both mean the root. Overrides build up from the inside out: label says
// "A", portal turns it into "x2", and the scene turns Right's into "+25".
TEST_F(SceneLoaderTest, NestedTemplatesWithOverrides) {
    Write({
        {"templates/label.json", R"({"name": "Label", "components": [{"type": "Label", "text": "A"}]})"},
        // A template using another one, overriding its field and adding a child to the copy.
        {"templates/portal.json", R"({"name": "Portal", "components": [{"type": "Gadget", "label": "Frame/Label:Label"}],
            "children": [{"name": "Frame", "children": [
              {"template": "label", "overrides": {".:Label": {"text": "x2"}}, "children": [{"name": "Glow"}]}]}]})"},
        {"scenes/main.json", R"({"objects": [
            {"template": "portal", "name": "Left", "position": [-2, 0, 0]},
            {"template": "portal", "name": "Right", "position": [2, 0, 0],
             "overrides": {"Frame/Label:Label": {"text": "+25", "multiplyText": "Left/Frame/Label"},
                           "Frame/Label/Glow": {"active": false}, ":Gadget": {"count": 4}}}
        ]})"},
    });
    auto loader = Loader();
    World world;
    ASSERT_EQ(loader->LoadScene(world, "scenes/main.json"), "");
    GameObject* left = world.Find("Left");
    GameObject* right = world.Find("Right");
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    // portal.json gives the nested copy no name, so it keeps the root name from label.json and is
    // found as Frame/Label.
    Label* leftLabel = left->transform()->Find("Frame/Label")->gameObject()->GetComponent<Label>();
    Label* rightLabel = right->transform()->Find("Frame/Label")->gameObject()->GetComponent<Label>();
    EXPECT_EQ(leftLabel->text, "x2");
    EXPECT_EQ(rightLabel->text, "+25");
    // The overrides stand in the scene file, so a reference among them is looked up from the top
    // of the scene ("Left/Frame/Label"), while the key it stands under is relative to Right.
    EXPECT_EQ(rightLabel->multiplyText.get(), leftLabel);
    EXPECT_TRUE(left->transform()->Find("Frame/Label/Glow")->gameObject()->activeSelf());
    // Glow is not in label.json; portal.json added it to the copy. The scene can still reach it by
    // path and switch it off in Right alone.
    EXPECT_FALSE(right->transform()->Find("Frame/Label/Glow")->gameObject()->activeSelf());
    EXPECT_EQ(right->GetComponent<Gadget>()->count, 4);
    EXPECT_EQ(left->GetComponent<Gadget>()->count, 0);
    // The template's own reference, copied twice, points into each copy.
    EXPECT_EQ(left->GetComponent<Gadget>()->label.get(), leftLabel);
    EXPECT_EQ(right->GetComponent<Gadget>()->label.get(), rightLabel);
    EXPECT_FLOAT_EQ(right->transform()->position().x, 2.0f);
    // Overrides change the copies only.
    std::shared_ptr<Template> label, portal;
    // Asked for after the scene was built and from the same loader, which loads a template once,
    // so these are the templates the copies were made from.
    ASSERT_EQ(loader->LoadTemplate("label", &label), "");
    ASSERT_EQ(loader->LoadTemplate("portal", &portal), "");
    EXPECT_EQ(label->root()->GetComponent<Label>()->text, "A");
    // portal holds its own altered copy of label, hence "x2" here while label itself still says
    // "A".
    EXPECT_EQ(portal->root()->transform()->Find("Frame/Label")->gameObject()->GetComponent<Label>()->text, "x2");
}

TEST_F(SceneLoaderTest, DesignerRangesAcceptTheirEndsAndRefuseBeyond) {
    struct Case {
        const char* fields;
        std::string message;  // empty: accepted
    };
    // Both ends belong to a range, and a refusal for range quotes the value. 1.5 and 4294967296
    // get a message about their type instead: the second is 2 to the power of 32, which cut down
    // to 32 bits would be 0 and pass as a valid count. 1e300 does not fit a float either, and must
    // still be reported with its own value rather than as infinity.
    const Case cases[] = {
        {R"("count": 0, "speed": 0)", ""},
        {R"("count": 10, "speed": 3, "steps": [0, 100])", ""},
        {R"("count": 11)", "scenes/main.json: P: count: 11 is outside 0 to 10"},
        {R"("speed": -0.01)", "scenes/main.json: P: speed: -0.01 is outside 0 to 3"},
        {R"("speed": 3.0001)", "scenes/main.json: P: speed: 3.0001 is outside 0 to 3"},
        {R"("count": 1.5)", "scenes/main.json: P: count: expected a whole number (0 to 10)"},
        {R"("count": 4294967296)", "scenes/main.json: P: count: expected a 32-bit whole number (0 to 10)"},
        {R"("steps": [-1])", "scenes/main.json: P: steps[0]: -1 is outside 0 to 100"},
        {R"("speed": 1e300)", "scenes/main.json: P: speed: 1e+300 is outside 0 to 3"},
    };
    for (const Case& c : cases) {
        World world;
        // The fields go into the Gadget's JSON right after its type. The first piece is made a
        // std::string because two C strings cannot be added.
        std::string text = std::string(R"({"objects": [{"name": "P", "components": [{"type": "Gadget", )") + c.fields + "}]}]}";
        // LoadSceneText takes the JSON itself; the path serves as the name in messages, and this
        // test writes no such file.
        EXPECT_EQ(Loader()->LoadSceneText(world, text, "scenes/main.json"), c.message) << c.fields;
        // An accepted scene leaves P and the holder, which makes 2. The world starts empty, so a
        // refused one must leave 0.
        EXPECT_EQ(world.objectCount(), c.message.empty() ? 2u : 0u);
    }
}

TEST_F(SceneLoaderTest, PathsOutsideTheAssetsFolderAreRefused) {
    // Lies beside dir_ and begins with its full name, as assets_outside would next to assets. A
    // check that only compared the start of the path as text would take it for inside.
    std::filesystem::path outside = dir_.parent_path() / (dir_.filename().string() + "_outside");
    std::filesystem::create_directories(outside);
    {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a link leads to it.
        std::ofstream(outside / "evil.json") << R"({"name": "Evil"})";
    }
    // This also brings the templates folder into being, which has to exist before links can be
    // made in it.
    Write({{"templates/ok.json", R"({"name": "Ok"})"}});
    std::filesystem::create_symlink(outside / "evil.json", dir_ / "templates/evil.json");
    std::filesystem::create_directory_symlink(outside, dir_ / "templates/linked");
    // Unlike the two links above, this one leads back into the assets folder, so a path through it
    // must be accepted: following a link is allowed as long as it ends inside.
    std::filesystem::create_directory_symlink(dir_ / "templates", dir_ / "inside_link");

    struct Case {
        std::string path;
        std::string problem;  // empty: resolves inside
    };
    // A missing file still resolves, since only the place is judged here and not whether something
    // is there. "templates/../ok.json" is refused although it would end up inside assets/, so a
    // path cannot step up even when it comes back; "." is refused too.
    const Case cases[] = {
        {"templates/ok.json", ""},
        {"templates/./ok.json", ""},
        {"inside_link/ok.json", ""},
        {"templates/missing.json", ""},
        {"../x.json", "\"../x.json\" leaves assets/"},
        {"templates/../../x.json", "\"templates/../../x.json\" leaves assets/"},
        {"templates/../ok.json", "\"templates/../ok.json\" leaves assets/"},
        {"/etc/passwd", "\"/etc/passwd\" is an absolute path; paths are relative to assets/"},
        {"templates/evil.json", "\"templates/evil.json\" leaves assets/"},
        {"templates/linked/evil.json", "\"templates/linked/evil.json\" leaves assets/"},
        {"", "empty path"},
        {".", "\".\" leaves assets/"},
    };
    for (const Case& c : cases) {
        auto p = ResolveAssetPath(dir_, c.path);
        // error() is asked for only when p holds no path.
        EXPECT_EQ(p ? std::string() : p.error().message(), c.problem) << c.path;
        EXPECT_EQ(p.ok(), c.problem.empty()) << c.path;
    }
    // Through the loader: a template symlinked out of the folder is never read.
    World world;
    EXPECT_EQ(Loader()->LoadSceneText(world, R"({"objects": [{"template": "evil", "name": "E"}]})", "scenes/main.json"),
              "scenes/main.json: E: template: \"templates/evil.json\" leaves assets/");
    // This folder is not inside dir_, so removing dir_ would not take it along. The checks above
    // are EXPECTs, so a failed one still gets here.
    std::filesystem::remove_all(outside);
}

TEST_F(SceneLoaderTest, ValidateAllReportsEveryProblemOnce) {
    // The faults sit in files that are reached in different ways: scenes in the index, a scene
    // that is not in it (draft), a template used by a scene, one found only in a subfolder, the
    // list of fakes and a fake with its own file. In layers.json, 40 lies past the last layer, 31.
    Write({
        {"layers.json", R"({"player": 40})"},
        {"fakes.json", R"({"Gold": {"value": 1}, "Bad": {"value": "x"}})"},
        {"fakes/Rust.json", "{"},
        {"scenes/index.json", R"([{"name": "Main", "file": "scenes/main.json"}, {"name": "Two", "file": "scenes/two.json"}])"},
        {"scenes/main.json", R"({"objects": [{"name": "P", "components": [{"type": "Gadget", "count": 99, "speed": 9}]},
                                              {"template": "broken", "name": "B"}]})"},
        {"scenes/two.json", R"({"objects": [{"name": "Q", "components": [{"type": "Nope"}]}]})"},
        {"scenes/draft.json", R"({"objects": [{"name": "D", "scale": "big"}]})"},
        {"templates/broken.json", R"({"name": "Broken", "components": [{"type": "Gadget", "target": "Missing"}]})"},
        {"templates/good.json", R"({"name": "Good"})"},
        {"templates/more/deep.json", R"({"name": "Deep", "layer": "nope"})"},
    });
    std::vector<std::string> problems = ValidateAll(dir_);
    // The order is part of the check: scenes in the index, other scenes, templates, then assets.
    // broken.json is both used by main.json and a template in the folder, yet it is listed once.
    // main.json also shows that validation goes on after a first fault, as count and speed are
    // both named.
    EXPECT_EQ(problems, (std::vector<std::string>{
                            // the used template loads while the scene's objects are built
                            "templates/broken.json: Broken: target: no object at \"Missing\"",
                            "scenes/main.json: P: count: 99 is outside 0 to 10",
                            "scenes/main.json: P: speed: 9 is outside 0 to 3",
                            "scenes/two.json: Q: components[0]: no component type \"Nope\"",
                            "scenes/draft.json: D: scale: expected [x, y, z] or one number",
                            // the layer name cannot be looked up in a broken layers file: the
                            // file is the problem, reported where the name was first needed
                            "layers.json: player: expected a layer number 0 to 31",
                            "fakes.json: Bad: value: expected a whole number from 0",
                            "fakes/Rust.json: not JSON: parse error at line 1, column 2: syntax error while parsing "
                            "object key - unexpected end of input; expected string literal",
                        }));
}

TEST_F(SceneLoaderTest, ValidateNamesASecondManagerOfAScene) {
    // A StageDirector counts as a Director, and this one sits in a template, so the text of
    // main.json alone does not show the clash. The message says Level/Extra, the name given in the
    // scene, and not the template's own X.
    Write({
        {"scenes/index.json", R"([{"name": "Main", "file": "scenes/main.json"}, {"name": "Two", "file": "scenes/two.json"}])"},
        {"scenes/main.json", R"({"objects": [{"name": "Managers", "components": [{"type": "Director"}]},
                                              {"name": "Level", "children": [{"template": "extra", "name": "Extra"}]}]})"},
        {"templates/extra.json", R"({"name": "X", "components": [{"type": "StageDirector"}]})"},
        // One each in two scenes, and one in a template on its own, are fine.
        {"scenes/two.json", R"({"objects": [{"name": "M", "components": [{"type": "Director"}]}]})"},
    });
    EXPECT_EQ(ValidateAll(dir_), (std::vector<std::string>{
                                     "scenes/main.json: Level/Extra: Director: a second Director in the scene "
                                     "(the first is on Managers); a scene holds one",
                                 }));
    // At run time the scene still loads: the manager itself removes the duplicate.
    World world;
    EXPECT_EQ(Loader()->LoadScene(world, "scenes/main.json"), "");
}

TEST_F(SceneLoaderTest, ValidAssetsGiveNoProblems) {
    // The object in this scene gives a template and nothing else; that is enough, as a copy
    // without a name can take one from its template.
    Write({{"scenes/index.json", R"([{"name": "Main", "file": "scenes/main.json"}])"},
           {"scenes/main.json", R"({"objects": [{"template": "good"}]})"},
           {"templates/good.json", R"({"name": "Good", "components": [{"type": "Gadget", "asset": "Gold"}]})"},
           {"fakes.json", R"({"Gold": {"value": 1}})"}});
    EXPECT_EQ(ValidateAll(dir_), std::vector<std::string>{});
}

TEST_F(SceneLoaderTest, ProcessWideLoaderServesTemplatesByName) {
    Write({{"scenes/index.json", R"([{"name": "Main", "file": "scenes/main.json"}])"},
           {"scenes/main.json", R"({"objects": []})"},
           {"templates/coin.json", R"({"name": "Coin"})"}});
    // The free LoadSceneList sets up the process-wide loader for this folder. LoadTemplate then
    // works from nothing but a name, so this call has to come first.
    ASSERT_EQ(LoadSceneList(dir_).message(), "");
    EXPECT_EQ(LoadTemplate("coin"), "");
    // LoadTemplate returns only an error text; the template itself is fetched from the registry.
    EXPECT_NE(AssetRegistry::Get().Find<Template>("coin"), nullptr);
    // No scene asked for the template, so the message has no file and object in front, unlike the
    // same fault in a scene.
    EXPECT_EQ(LoadTemplate("gem"), "no template \"gem\" (no file templates/gem.json)");
}


// An asset made from one line of plain text. kAssetKind is the word the fixture passes to
// RegisterAssetLoader, which ties a field of this type to its reader.
struct NoteAsset : Asset {
    static constexpr const char* kAssetKind = "note";
    std::string text;
};
// An asset that holds another; the shared_ptr keeps the fake alive for as long as the pair.
struct PairAsset : Asset {
    static constexpr const char* kAssetKind = "pair";
    std::shared_ptr<FakeAsset> first;
};

// Has one field for each new kind, so that a scene can name a note and a pair. The strings given
// to Field are the keys used in the JSON.
class Holder : public Component {
public:
    std::shared_ptr<NoteAsset> note;
    std::shared_ptr<PairAsset> pair;
    static void Reflect(TypeBuilder<Holder>& t) { t.Field("note", &Holder::note).Field("pair", &Holder::pair); }
};

// Kinds read from their own files: notes from plain text files, pairs from JSON naming a fake.
class AssetKindTest : public AssetsDirTest {
protected:
    // The base fixture is set up first. The kinds are registered anew for each test, because
    // TearDown removes them.
    void SetUp() override {
        AssetsDirTest::SetUp();
        RegisterType<Holder>("Holder");
        AssetKindLoader notes;
        notes.folder = "notes";
        notes.extension = ".txt";
        // A reader fills out and returns an empty string, or returns a message and leaves out
        // alone. The message names no file, as the loader puts "notes/blank.txt: " in front of it.
        // Only the first line is read, so a file holding just a newline counts as empty.
        notes.fromFile = [](const std::filesystem::path& file, std::shared_ptr<Asset>& out) -> std::string {
            std::ifstream in(file);
            auto n = std::make_shared<NoteAsset>();
            std::getline(in, n->text);
            if (n->text.empty()) return "the note is empty";
            out = n;
            return {};
        };
        RegisterAssetLoader("note", notes);
        AssetKindLoader pairs;
        pairs.folder = "pairs";
        // Gets the parsed JSON instead of a path. No extension is set for this kind, and its files
        // end in .json.
        pairs.fromJson = [](const nlohmann::json& j, std::shared_ptr<Asset>& out) -> std::string {
            auto p = std::make_shared<PairAsset>();
            // Asks for the other asset by kind and name, so a pair can use a fake that the scene
            // never mentions. The static cast relies on the kind "fake" giving FakeAsset objects,
            // as nothing checks the type here.
            p->first = std::static_pointer_cast<FakeAsset>(FindAssetWhileLoading("fake", j.value("first", "")));
            if (!p->first) return "first: no fake named \"" + j.value("first", "") + "\"";
            out = p;
            return {};
        };
        RegisterAssetLoader("pair", pairs);
    }
    // Kinds left registered would still be there for later tests in the same process. The base is
    // torn down last, the reverse of the order in SetUp.
    void TearDown() override {
        UnregisterAssetLoader("note");
        UnregisterAssetLoader("pair");
        AssetsDirTest::TearDown();
    }
};

TEST_F(AssetKindTest, FolderKindsReadTheirFilesAndMayNameOtherAssets) {
    // blank.txt and lost.json are broken from the start. The first load still succeeds, because it
    // meets only what its scene names, while ValidateAll goes through the folders and finds both.
    Write({{"notes/intro.txt", "hello\n"},
           {"notes/blank.txt", "\n"},
           {"pairs/gold_pair.json", R"({"first": "Gold"})"},
           {"pairs/lost.json", R"({"first": "Platinum"})"},
           {"fakes.json", R"({"Gold": {"value": 9}})"}});
    auto loader = Loader();
    World world;
    // The note is named with its extension here and without it in the second load; both forms find
    // the file, and the asset ends up named "intro".
    ASSERT_EQ(loader->LoadSceneText(world, R"({"objects": [{"name": "H", "components": [
                  {"type": "Holder", "note": "intro.txt", "pair": "gold_pair"}]}]})", "scenes/main.json"), "");
    Holder* h = world.Find("H")->GetComponent<Holder>();
    ASSERT_NE(h->note, nullptr);
    EXPECT_EQ(h->note->text, "hello");
    EXPECT_EQ(h->note->name, "intro");
    ASSERT_NE(h->pair, nullptr);
    EXPECT_EQ(h->pair->first->value, 9);
    // The error starts with the note's file, not with the scene that named it.
    EXPECT_EQ(loader->LoadSceneText(world, R"({"objects": [{"name": "H", "components": [{"type": "Holder", "note": "blank"}]}]})",
                                    "scenes/main.json"),
              "notes/blank.txt: the note is empty");
    // No index was written, and that is a problem in itself, while a missing settings file is not.
    EXPECT_EQ(ValidateAll(dir_), (std::vector<std::string>{
                                     "scenes/index.json: no such file",
                                     "notes/blank.txt: the note is empty",
                                     "pairs/lost.json: first: no fake named \"Platinum\"",
                                 }));
}

// An asset naming a broken one (an animator naming a bad clip) is reported as the broken
// file, at run time as in validation; a reader's own mention of the full path is dropped.
TEST_F(AssetKindTest, AnAssetNamingABrokenOneReportsTheBrokenFile) {
    // rusty.json is well formed but names Rust, whose value is below 0. The pair reader only knows
    // that it got no fake and says so; the error expected is the deeper cause, under Rust's own
    // file.
    Write({{"pairs/rusty.json", R"({"first": "Rust"})"},
           {"fakes/Rust.json", R"({"value": -4})"},
           {"notes/odd.txt", "x\n"}});
    AssetKindLoader notes;
    notes.folder = "notes";
    notes.extension = ".txt";
    // Puts the full path in front of its message, unlike the reader from SetUp. The text expected
    // below starts with notes/odd.txt, and just once.
    notes.fromFile = [](const std::filesystem::path& file, std::shared_ptr<Asset>&) -> std::string {
        return file.string() + ": line 1: not a note";
    };
    // Takes the place of the reader from SetUp under the same name, so TearDown needs no change to
    // remove it.
    RegisterAssetLoader("note", notes);
    World world;
    EXPECT_EQ(Loader()->LoadSceneText(world, R"({"objects": [{"name": "H", "components": [
                  {"type": "Holder", "pair": "rusty"}]}]})", "scenes/main.json"),
              "fakes/Rust.json: value: expected a whole number from 0");
    EXPECT_EQ(Loader()->LoadSceneText(world, R"({"objects": [{"name": "H", "components": [
                  {"type": "Holder", "note": "odd"}]}]})", "scenes/main.json"),
              "notes/odd.txt: line 1: not a note");
    // Both loads failed, so neither may leave an object or a holder.
    EXPECT_EQ(world.objectCount(), 0u);
}


// A FIFO would block a reader for ever, and a device never ends: anything but a regular file
// is named as such, at run time and in validation, and never opened.
TEST_F(AssetKindTest, FilesThatAreNotRegularAreNamedAndNeverOpened) {
    // The index names main.json, which is not written here because the loop below makes it a FIFO.
    // two.json leads to a FIFO through a template and three.json through an asset.
    Write({{"scenes/index.json", R"([{"name": "Main", "file": "scenes/main.json"}, {"name": "Two", "file": "scenes/two.json"}])"},
           {"scenes/two.json", R"({"objects": [{"template": "gate"}]})"},
           {"scenes/three.json", R"({"objects": [{"name": "H", "components": [{"type": "Holder", "pair": "pipe"}]}]})"}});
    for (const char* fifo : {"scenes/main.json", "templates/gate.json", "pairs/pipe.json", "notes/pipe.txt"}) {
        // mkfifo does not create missing folders, and nothing written above goes into templates,
        // pairs or notes.
        std::filesystem::create_directories((dir_ / fifo).parent_path());
        ASSERT_EQ(::mkfifo((dir_ / fifo).c_str(), 0644), 0) << fifo;
    }
    // In a child, so that a read that blocks fails the test instead of hanging it.
    std::optional<std::string> validated = testing::RunInChild([&] {
        // The problems are joined into one string, the form in which the result comes back from
        // the child. If none comes back, value_or puts in a text that cannot match.
        std::string all;
        for (const std::string& p : ValidateAll(dir_)) all += p + "\n";
        return all;
    });
    // main.json appears twice, once as a bad entry of the index and once as a scene file.
    // gate.json and pipe.json are also used by scenes, yet each is listed once.
    EXPECT_EQ(validated.value_or("validation blocked"),
              "scenes/index.json: [0]: file: \"scenes/main.json\" is not a regular file\n"
              "scenes/main.json: is not a regular file\n"
              "templates/gate.json: is not a regular file\n"
              "pairs/pipe.json: is not a regular file\n"
              "notes/pipe.txt: is not a regular file\n");
    // The same files at run time, where each call answers with one message: the index, then a
    // scene that uses the template, then one that uses the asset.
    std::optional<std::string> loaded = testing::RunInChild([&] {
        const std::string error = Loader()->LoadSceneList().message();
        World world;
        return error + "\n" + Loader()->LoadScene(world, "scenes/two.json") + "\n" +
               Loader()->LoadScene(world, "scenes/three.json");
    });
    EXPECT_EQ(loaded.value_or("loading blocked"),
              "scenes/index.json: [0]: file: \"scenes/main.json\" is not a regular file\n"
              "templates/gate.json: is not a regular file\n"
              "pairs/pipe.json: is not a regular file");
}

TEST_F(SceneLoaderTest, SettingsFilesAreReadWithTheSceneListAndChecked) {
    // Static because the reader registered below outlasts this test and writes to it; an ordinary
    // local would be gone if the reader ran again.
    static std::string seen;
    RegisterSettingsFile("matrix.json", [](const std::filesystem::path& file) -> std::string {
        std::ifstream in(file);
        std::getline(in, seen);
        return seen == "ok" ? "" : "matrix.json: expected ok";
    });
    Write({{"scenes/index.json", R"([{"name": "Main", "file": "scenes/main.json"}])"},
           {"scenes/main.json", R"({"objects": []})"},
           {"matrix.json", "bad"}});
    // The index and its scene are valid, so the error can only come from the settings file, which
    // is read in the same call.
    EXPECT_EQ(LoadSceneList(dir_).message(), "matrix.json: expected ok");
    EXPECT_EQ(ValidateAll(dir_), std::vector<std::string>{"matrix.json: expected ok"});
    // Only matrix.json is written again. The index and the scene stay as they were, which the list
    // of one entry confirms.
    Write({{"matrix.json", "ok"}});
    auto list = LoadSceneList(dir_);
    EXPECT_EQ(list.message(), "");
    EXPECT_EQ(list.value_or({}).size(), 1u);
    EXPECT_EQ(seen, "ok");
    std::filesystem::remove(dir_ / "matrix.json");
    EXPECT_EQ(ValidateAll(dir_), std::vector<std::string>{});  // a missing settings file is fine
    // The registration lasts beyond this test, so the checking reader gives way to one that
    // accepts anything.
    RegisterSettingsFile("matrix.json", [](const std::filesystem::path&) { return std::string(); });
}


TEST_F(SceneLoaderTest, TemplatesInSubfoldersAreNamedByTheirPath) {
    // burst.json gives no name, so its copy is called after the last part of the path, "burst" and
    // not "fx/burst". A name in the scene takes precedence, as for Second.
    Write({{"templates/fx/burst.json", R"({"components": [{"type": "Gadget", "count": 2}]})"},
           {"scenes/main.json", R"({"objects": [{"template": "fx/burst"}, {"template": "fx/burst", "name": "Second"}]})"}});
    World world;
    ASSERT_EQ(Loader()->LoadScene(world, "scenes/main.json"), "");
    auto objects = world.AllObjects();
    // AllObjects leaves out the holder, which objectCount would still include before the end of
    // the frame, so 2 is the file's own objects.
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]->name(), "burst");
    EXPECT_EQ(objects[1]->name(), "Second");
    EXPECT_EQ(objects[1]->GetComponent<Gadget>()->count, 2);
}

// The scene fuzz target starts from tools/fuzz/corpus/scene_loader, written against the
// shared probe: the full scene must load whole (or the fuzzer starts from refusals only),
// with every kind of field arriving, and the bad one must be refused.
TEST_F(AssetsDirTest, TheFuzzCorpusLoadsAgainstTheSharedProbe) {
    // Points into the source tree and not at the test's own folder, so that the fuzzer's own files
    // are the ones checked.
    const std::filesystem::path fuzz = std::filesystem::path(BUZZLINE_SOURCE_DIR) / "tools" / "fuzz";
    auto read = [&](const char* name) {
        // Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty
        // string, which the first check in the loop reports.
        std::ifstream in(fuzz / "corpus" / "scene_loader" / name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    auto loader = SceneFileLoader::Create(fuzz / "assets");
    const struct {
        const char* file;
        bool loads;
    } cases[] = {{"full.json", true}, {"small.json", true}, {"bad.json", false}};
    for (const auto& c : cases) {
        World world;
        const std::string text = read(c.file);
        EXPECT_FALSE(text.empty()) << c.file;
        const std::string error = loader->LoadSceneText(world, text, "scenes/fuzz.json");
        // Only acceptance or refusal is fixed here, not the wording; the error is printed so that
        // an unexpected refusal explains itself.
        EXPECT_EQ(error.empty(), c.loads) << c.file << ": " << error;
    }

    World world;
    ASSERT_EQ(loader->LoadSceneText(world, read("full.json"), "scenes/fuzz.json"), "");
    GameObject* player = world.Find("Player");
    ASSERT_NE(player, nullptr);
    const Gadget* g = player->GetComponent<Gadget>();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->op, Op::Substract);
    EXPECT_EQ(g->title, "hi");
    ASSERT_NE(g->label.get(), nullptr);
    EXPECT_EQ(g->label->text, "0");
    ASSERT_EQ(g->assets.size(), 2u);
    // The sum holds in either order of the two assets, so this checks that both arrived and not
    // which came first.
    EXPECT_EQ(g->assets[0]->value + g->assets[1]->value, 4);
    ASSERT_EQ(g->route.size(), 2u);
    EXPECT_EQ(g->route[0].marker.get(), world.Find("Canvas"));
    EXPECT_EQ(g->steps, (std::vector<int>{0, 50, 100}));
    EXPECT_GT(g->touched, 0u) << "Awake reads through the references";
    // The override reached the tooth inside the (inactive) bar of the saw; the spawner laid
    // one more tooth.
    Transform* tooth = player->transform()->Find("Saw/Bar/Tooth");
    ASSERT_NE(tooth, nullptr);
    EXPECT_EQ(tooth->gameObject()->GetComponent<Gadget>()->count, 10);
    // Only direct children of Player are counted. The tooth under Saw/Bar lies deeper and does not
    // add to the number, so the 1 is the spawner's.
    int teeth = 0;
    for (int i = 0; i < player->transform()->childCount(); ++i)
        teeth += player->transform()->GetChild(i)->gameObject()->name() == "Tooth" ? 1 : 0;
    EXPECT_EQ(teeth, 1);
}

}  // namespace
}  // namespace bz::test
