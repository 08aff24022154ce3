// Records: structured values described once by their members, read, written and copied from
// that description, and listed with their units for an inspector.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/reflect.h"
#include "engine/core/template.h"
#include "engine/core/world.h"

namespace bz::test {

// A stop on a walker's route; `visits` is bookkeeping that no file names.
struct Waypoint {
    Vec3 position;
    float wait = 1.0f;  // seconds at the stop
    Vec2 lean{0.0f, 0.0f};
    Ref<GameObject> marker;
    int visits = 0;
};

// The offsets of a stop, also written as a pair.
struct Offset {
    float up = 0.0f;
    float side = 0.0f;
};

}  // namespace bz::test

namespace bz {

// C++ wants a specialization declared in a namespace that encloses its template and before the
// first use that needs it, so the test namespace closes here and Walker comes after.
template <>
struct RecordReflection<test::Waypoint> {
    static constexpr const char* name = "Waypoint";
    static void Reflect(RecordBuilder<test::Waypoint>& r) {
        // Registration order is the order in which messages and DescribeType list the members, so
        // moving a call changes the texts expected below. Required makes a missing position an
        // error; the other three fall back to the initial values in Waypoint.
        r.Required("position", &test::Waypoint::position, Unit("units"))
            .Field("wait", &test::Waypoint::wait, Range(0, 10, "s"))
            .Field("lean", &test::Waypoint::lean, Unit("degrees"))
            .Field("marker", &test::Waypoint::marker);
    }
};

template <>
struct RecordReflection<test::Offset> {
    static constexpr const char* name = "Offset";
    static void Reflect(RecordBuilder<test::Offset>& r) {
        // ReadsFromList also accepts a plain list, matched in registration order: [0.25, -1] gives
        // up 0.25 and side -1, and [1, 2, 3] is refused. Swapping the two Field calls would swap
        // the meaning of such lists.
        r.Field("up", &test::Offset::up, Unit("units")).Field("side", &test::Offset::side).ReadsFromList();
    }
};

}  // namespace bz

namespace bz::test {
namespace {

class Walker : public Component {
public:
    std::vector<Waypoint> route;
    Waypoint home;
    Offset offset;
    std::vector<Offset> offsets;
    float speed = 2.0f;

    static void Reflect(TypeBuilder<Walker>& t) {
        t.Field("route", &Walker::route)
            .Field("home", &Walker::home)
            .Field("offset", &Walker::offset)
            .Field("offsets", &Walker::offsets)
            .Field("speed", &Walker::speed, Unit("units/s"));
    }
};

// Answers each lookup with nothing. That is enough here, because the JSON read in these tests
// leaves marker out or gives null.
class NoContext final : public LoadContext {
public:
    GameObject* FindObject(std::string_view) override { return nullptr; }
    std::shared_ptr<Asset> FindAsset(std::string_view, std::string_view, std::string&) override { return nullptr; }
};

// Several tests call this in one process, some more than once, so registering the same type again
// has to keep working.
const TypeInfo& WalkerType() { return RegisterType<Walker>("Walker"); }

// Each row reads a field of a fresh walker; a problem leaves the field as it was.
TEST(RecordTest, MemberProblemsNameTheMemberAndItsUnitOrRange) {
    // `problem` is the exact text that read returns. It starts with [index] or .member when the
    // fault lies inside the field, and it leaves out the field's own name.
    struct Case {
        const char* field;
        const char* json;
        std::string problem;
    };
    // The member's options shape the text: wait has Range(0, 10, "s"), so 12 gives "12 s is
    // outside 0 to 10 s" and a string gives "expected a number (0 to 10 s)". Indexes count from 0,
    // so [1].position is the second stop.
    const Case cases[] = {
        {"route", R"([{"position": [0, 0, 0]}, {"position": [1, 2]}])", "[1].position: expected [x, y, z] (units)"},
        {"route", R"([{"position": [0, 0, 0], "wait": 12}])", "[0].wait: 12 s is outside 0 to 10 s"},
        {"route", R"([{"position": [0, 0, 0], "wait": "long"}])", "[0].wait: expected a number (0 to 10 s)"},
        {"route", R"([{"position": [0, 0, 0], "lean": 5}])", "[0].lean: expected [x, y] (degrees)"},
        {"route", R"([{"position": [0, 0, 0], "waits": 1}])",
         "[0].waits: Waypoint has no member \"waits\" (position, wait, lean, marker)"},
        {"route", R"([{"wait": 1}])", "[0].position: missing; every Waypoint names it (Vec3, units)"},
        {"route", R"([[0, 0, 0]])", "[0]: expected Waypoint {\"position\": .., \"wait\": .., \"lean\": .., \"marker\": ..}"},
        {"route", R"({"position": [0, 0, 0]})", "expected a list [...]"},
        {"home", R"({"position": [0, 0, 0], "wait": -1})", ".wait: -1 s is outside 0 to 10 s"},
        {"offset", R"([1, 2, 3])", "expected Offset {\"up\": .., \"side\": ..} or [up, side]"},
        {"offset", R"([1, "a"])", ".side: expected a number"},
        {"offset", R"(["a", 1])", ".up: expected a number (units)"},
        {"offsets", R"([[0, 1], {"up": true}])", "[1].up: expected a number (units)"},
        {"offsets", R"([[0, 1], {"up": 1}, 3])", "[2]: expected Offset {\"up\": .., \"side\": ..} or [up, side]"},
    };
    const TypeInfo& type = WalkerType();
    NoContext ctx;
    World world;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.json);
        Walker* w = world.CreateObject("w")->AddComponent<Walker>();
        const FieldInfo* f = type.FindField(c.field);
        ASSERT_NE(f, nullptr);
        // Taken before the read, to compare with afterwards. In the last row two good items come
        // before the bad 3, and the list must still end up empty, so a read may not leave half its
        // items in the field.
        const nlohmann::json before = f->write(*w);
        EXPECT_EQ(f->read(*w, nlohmann::json::parse(c.json), ctx), c.problem);
        EXPECT_EQ(f->write(*w), before) << "a failed read changes nothing";
    }
}

// A file names only what it changes: a member it leaves out has the record's default, not
// the value the field held before.
TEST(RecordTest, MissingMembersKeepTheirDefaults) {
    NoContext ctx;
    World world;
    Walker* w = world.CreateObject("w")->AddComponent<Walker>();
    // Values unlike the defaults, so that a member the read did not reset would show.
    w->home.wait = 7.0f;
    w->home.lean = {3.0f, 4.0f};
    const FieldInfo* home = WalkerType().FindField("home");
    // wait is absent from the JSON, so 7 has to go back to the default 1, whereas lean is named
    // and becomes [5, 6].
    ASSERT_EQ(home->read(*w, nlohmann::json::parse(R"({"position": [1, 2, 3], "lean": [5, 6]})"), ctx), "");
    EXPECT_EQ(w->home.position, (Vec3{1, 2, 3}));
    EXPECT_EQ(w->home.wait, 1.0f);
    EXPECT_EQ(w->home.lean, (Vec2{5, 6}));
    const FieldInfo* offset = WalkerType().FindField("offset");
    w->offset = {4.0f, 5.0f};
    ASSERT_EQ(offset->read(*w, nlohmann::json::parse(R"({"side": 2})"), ctx), "");
    EXPECT_EQ(w->offset.up, 0.0f);
    EXPECT_EQ(w->offset.side, 2.0f);
}

// A list of records reads every item in order, both forms of a record that has two, and
// writes each as an object of every described member.
TEST(RecordTest, ListsOfRecordsReadAndWriteEveryItem) {
    NoContext ctx;
    World world;
    Walker* w = world.CreateObject("w")->AddComponent<Walker>();
    const TypeInfo& type = WalkerType();
    const FieldInfo* route = type.FindField("route");
    const FieldInfo* offsets = type.FindField("offsets");
    // The items name position alone, then wait and lean as well, then an explicit null marker,
    // which ends up the same as one left out.
    ASSERT_EQ(route->read(*w, nlohmann::json::parse(R"([{"position": [1, 0, 0]},
                                                      {"position": [2, 0, 0], "wait": 0.5, "lean": [0, 10]},
                                                      {"position": [3, 0, 0], "marker": null}])"),
                          ctx),
              "");
    ASSERT_EQ(w->route.size(), 3u);
    EXPECT_EQ(w->route[1].position, (Vec3{2, 0, 0}));
    EXPECT_EQ(w->route[1].wait, 0.5f);
    EXPECT_EQ(w->route[2].wait, 1.0f);
    // Members that the input left out are written too, with their defaults. nlohmann::json
    // compares numbers by value, so the integer 1 here equals the 1.0 written from a float.
    EXPECT_EQ(route->write(*w), nlohmann::json::parse(R"([
        {"position": [1, 0, 0], "wait": 1, "lean": [0, 0], "marker": null},
        {"position": [2, 0, 0], "wait": 0.5, "lean": [0, 10], "marker": null},
        {"position": [3, 0, 0], "wait": 1, "lean": [0, 0], "marker": null}])"));

    // Both forms may be mixed in one list. {} is a valid Offset, as neither member is required,
    // and gives 0 and 0.
    ASSERT_EQ(offsets->read(*w, nlohmann::json::parse(R"([[0.25, -1], {"side": 3}, {}])"), ctx), "");
    // Compared as text to pin the form of the output. nlohmann::json sorts object keys, so side
    // comes before up although up is registered first.
    EXPECT_EQ(offsets->write(*w).dump(), R"([{"side":-1.0,"up":0.25},{"side":3.0,"up":0.0},{"side":0.0,"up":0.0}])");

    // What was written reads back to the same list.
    Walker* again = world.CreateObject("again")->AddComponent<Walker>();
    ASSERT_EQ(route->read(*again, route->write(*w), ctx), "");
    ASSERT_EQ(offsets->read(*again, offsets->write(*w), ctx), "");
    EXPECT_EQ(route->write(*again), route->write(*w));
    EXPECT_EQ(offsets->write(*again), offsets->write(*w));
    // `again` holds three stops by now, so this shows that a read replaces the list and does not
    // append to it.
    ASSERT_EQ(route->read(*again, nlohmann::json::array(), ctx), "");
    EXPECT_TRUE(again->route.empty());
}

// A copy of a template copies record fields whole, members that no file names included,
// and a reference inside a record points into the copy.
TEST(RecordTest, CopiesOfARecordFieldPointIntoTheCopy) {
    // Called for the registration alone, so that Walker is described even when this test runs by
    // itself.
    WalkerType();
    Template t;
    t.name = "walker";
    Walker* original = t.root()->AddComponent<Walker>();
    // The flag belongs to the template, so each copy has a matching object to which references can
    // be redirected.
    GameObject* flag = t.CreateObject("Flag");
    // The values follow member order: position, wait, lean, marker, visits. The 9 is therefore a
    // visits count that no file could have set, and it must survive the copy.
    original->home = {{1, 2, 3}, 4.0f, {5, 6}, flag, 9};
    original->route = {{{7, 0, 0}, 2.0f, {}, flag, 1}, {{8, 0, 0}, 3.0f, {}, nullptr, 2}};
    original->offsets = {{1.0f, 2.0f}};
    World world;
    GameObject* copy = world.Instantiate(t, Vec3{}, Quat::Identity());
    Walker* w = copy->GetComponent<Walker>();
    ASSERT_NE(w, nullptr);
    GameObject* copiedFlag = copy->transform()->Find("Flag")->gameObject();
    EXPECT_EQ(w->home.position, (Vec3{1, 2, 3}));
    EXPECT_EQ(w->home.wait, 4.0f);
    EXPECT_EQ(w->home.lean, (Vec2{5, 6}));
    EXPECT_EQ(w->home.visits, 9);
    EXPECT_EQ(w->home.marker.get(), copiedFlag);
    ASSERT_EQ(w->route.size(), 2u);
    EXPECT_EQ(w->route[0].marker.get(), copiedFlag);
    EXPECT_EQ(w->route[1].marker.get(), nullptr);
    EXPECT_EQ(w->route[1].wait, 3.0f);
    EXPECT_EQ(w->route[1].visits, 2);
    ASSERT_EQ(w->offsets.size(), 1u);
    EXPECT_EQ(w->offsets[0].side, 2.0f);
    EXPECT_EQ(original->home.marker.get(), flag);
}

// An inspector walks a type's fields and the members of its records, each with its kind,
// unit or range, from the registry.
TEST(RecordTest, TheDescriptionListsMembersWithTheirUnits) {
    const TypeInfo& type = WalkerType();
    const FieldInfo* route = type.FindField("route");
    // `record` leads from a field to the description of its record type. Lookup by name and by C++
    // type give the same pointer, and home shares it with route, so pointers can be compared to
    // tell whether two fields hold the same record.
    ASSERT_NE(route->record, nullptr);
    EXPECT_EQ(route->record, TypeRegistry::Get().FindRecord("Waypoint"));
    EXPECT_EQ(route->record, TypeRegistry::Get().FindRecord(std::type_index(typeid(Waypoint))));
    EXPECT_EQ(route->kind, FieldKind::List);
    EXPECT_EQ(route->elementKind, FieldKind::Record);
    EXPECT_EQ(route->detail, "Waypoint");
    EXPECT_EQ(type.FindField("home")->kind, FieldKind::Record);
    EXPECT_EQ(type.FindField("home")->record, route->record);
    EXPECT_EQ(type.FindField("speed")->record, nullptr);

    const MemberInfo* wait = route->record->FindMember("wait");
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(wait->kind, FieldKind::Float);
    EXPECT_EQ(wait->options.unit, "s");
    EXPECT_EQ(*wait->options.max, 10.0);
    EXPECT_FALSE(wait->required);
    EXPECT_TRUE(route->record->FindMember("position")->required);
    EXPECT_EQ(route->record->FindMember("marker")->kind, FieldKind::ObjectRef);

    // A record field gets its own line and then one line per member, in registration order. []
    // after a field's name marks members of a list's items. visits does not appear because it was
    // not registered.
    EXPECT_EQ(DescribeType("Walker"),
              "Walker (component)\n"
              "  route: list of Waypoint\n"
              "  route[].position: Vec3, units, required\n"
              "  route[].wait: float, 0 to 10 s\n"
              "  route[].lean: Vec2, degrees\n"
              "  route[].marker: object\n"
              "  home: Waypoint\n"
              "  home.position: Vec3, units, required\n"
              "  home.wait: float, 0 to 10 s\n"
              "  home.lean: Vec2, degrees\n"
              "  home.marker: object\n"
              "  offset: Offset\n"
              "  offset.up: float, units\n"
              "  offset.side: float\n"
              "  offsets: list of Offset\n"
              "  offsets[].up: float, units\n"
              "  offsets[].side: float\n"
              "  speed: float, units/s\n");
    EXPECT_EQ(DescribeType("Offset"), "Offset (record)\n  up: float, units\n  side: float\n");
    EXPECT_EQ(DescribeType("Nobody"), "");

    // 17 is the 5 fields plus the members under them: 4 for route, 4 for home, 2 for offset and 2
    // for offsets. Entry 0 is route itself, so entry 1 is its first member.
    std::vector<FieldLine> lines = DescribeFields(type);
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[1].path, "route[].position");
    EXPECT_EQ(lines[1].value, route->record->FindMember("position"));
    EXPECT_TRUE(lines[1].required);
}

// Options as words, for messages and the description.
TEST(RecordTest, OptionsReadAsWords) {
    EXPECT_EQ(OptionsText({}), "");
    EXPECT_EQ(OptionsText(Unit("degrees")), "degrees");
    EXPECT_EQ(OptionsText(Range(0, 1)), "0 to 1");
    EXPECT_EQ(OptionsText(Range(0, 0.5, "s")), "0 to 0.5 s");
    // The braces give minimum, maximum and unit, and a missing bound turns the range into "at
    // least" or "at most".
    EXPECT_EQ(OptionsText({0.0, std::nullopt, "units"}), "at least 0 units");
    EXPECT_EQ(OptionsText({std::nullopt, 3.0, {}}), "at most 3");
    // A problem that starts with [ or . continues the path directly, while other text is set off
    // by a colon and a space.
    EXPECT_EQ(JoinFieldPath("nodes", "[2].position: bad"), "nodes[2].position: bad");
    EXPECT_EQ(JoinFieldPath("home", ".wait: bad"), "home.wait: bad");
    EXPECT_EQ(JoinFieldPath("speed", "expected a number"), "speed: expected a number");
}

}  // namespace
}  // namespace bz::test
