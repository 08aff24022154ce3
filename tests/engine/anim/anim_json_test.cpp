/*
 * Checks how JSON becomes animation clips and animator controllers, and what is reported when it
 * is malformed. Both loaders fill an object passed to them and return a text: empty on success,
 * otherwise the error, with the path to the bad value where there is one. The failure tests
 * compare that text in full, so its wording is part of the contract, and then check that the
 * target was left as it was. A controller names its clips, and the loader finds them through a
 * callback that the fixture supplies.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/anim/anim_json.h"

namespace bz {
namespace {

using nlohmann::json;

TEST(AnimJsonTest, LoadsAClip) {
    AnimationClip clip;
    // The JSON has no name, so the one set here must survive the load.
    clip.name = "from_file";
    auto j = json::parse(R"({"length": 2, "loop": true, "tracks": [
        {"path": "", "position": [{"time": 0, "value": [0, 0, 0]}, {"time": 2, "value": [0, 0, 4]}]},
        {"path": "Body/Arm", "rotation": [{"time": 0, "value": [0, 90, 0]}, {"time": 1, "value": [0, 0, 0, 2]}],
         "scale": [{"time": 0.5, "value": [1, 2, 1]}]}]})");
    ASSERT_EQ(LoadClip(j, clip), "");
    EXPECT_EQ(clip.name, "from_file");
    EXPECT_TRUE(clip.loop);
    EXPECT_FLOAT_EQ(clip.Duration(), 2.0f);
    ASSERT_EQ(clip.tracks.size(), 2u);
    // This track gives its two rotations in different forms: three numbers are Euler degrees, four
    // are a quaternion. [0, 0, 0, 2] has length 2 and is stored as [0, 0, 0, 1].
    const TransformTrack* arm = clip.FindTrack("Body/Arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_NEAR(Angle(arm->rotation[0].value, Quat::Euler(0, 90, 0)), 0.0f, 0.01f);
    EXPECT_NEAR(arm->rotation[1].value.w, 1.0f, 1e-6f) << "quaternions are normalised";
    // Time 1 lies halfway between the keys at 0 and 2, so z is halfway from 0 to 4.
    EXPECT_FLOAT_EQ(AnimationClip::Sample(clip.tracks[0].position, 1.0f, {}).z, 2.0f);
}

TEST(AnimJsonTest, MalformedClipsSayWhereAndWhat) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Each text is valid JSON, as json::parse would throw otherwise; the faults lie in the
    // content. Indices in the messages count from 0, unlike the lines of a file.
    const Case cases[] = {
        {R"([])", "a clip must be an object {...}"},
        {R"({"lenght": 1})", "unknown key \"lenght\""},
        {R"({"length": -1})", "length: must be 0 or more seconds"},
        {R"({"loop": 1})", "loop: expected true or false"},
        {R"({"tracks": {}})", "tracks: expected a list [...]"},
        {R"({"tracks": [{"path": 3}]})", "tracks[0].path: expected a text in quotes"},
        {R"({"tracks": [{"path": "A"}, {"path": "A"}]})", "tracks[1]: a second track for path \"A\""},
        {R"({"tracks": [{"position": [{"time": 1, "value": [0, 0, 0]}, {"time": 0.5, "value": [0, 0, 0]}]}]})",
         "tracks[0].position[1]: time goes backwards"},
        {R"({"tracks": [{"position": [{"time": 0, "value": [0, 0]}]}]})",
         "tracks[0].position[0].value: expected a list of 3 numbers"},
        {R"({"tracks": [{"position": [{"time": 0}]}]})", "tracks[0].position[0]: needs \"time\" and \"value\""},
        {R"({"tracks": [{"rotation": [{"time": 0, "value": [0, 0]}]}]})",
         "tracks[0].rotation[0].value: expected Euler degrees [x, y, z] or a rotation [x, y, z, w]"},
        {R"({"tracks": [{"rotation": [{"time": 0, "value": [0, 0, 0, 0]}]}]})",
         "tracks[0].rotation[0].value: a rotation [x, y, z, w] cannot be all zero"},
        {R"({"tracks": [{"scale": [{"time": -1, "value": [1, 1, 1]}]}]})",
         "tracks[0].scale[0].time: must be 0 or more seconds"},
        {R"({"tracks": [{"bones": []}]})", "tracks[0]: unknown key \"bones\""},
        // Finite as a double, infinite as a float: it would key an infinite position.
        {R"({"tracks": [{"position": [{"time": 0, "value": [1e39, 0, 0]}]}]})",
         "tracks[0].position[0].value: expected a finite number within a float's range"},
        {R"({"length": 4e38})", "length: expected a finite number within a float's range"},
    };
    for (const Case& c : cases) {
        AnimationClip clip;
        // A value that neither the defaults nor any case would give by chance. It shows a loader
        // that writes fields as it reads them, before the whole clip has been checked.
        clip.length = 7.0f;
        EXPECT_EQ(LoadClip(json::parse(c.text), clip), c.error) << c.text;
        EXPECT_FLOAT_EQ(clip.length, 7.0f) << "a failed load leaves the clip alone";
    }
}

class ControllerJsonTest : public ::testing::Test {
protected:
    std::string Load(const char* text) {
        // The callback knows one name. For any other it returns null, which the loader must turn
        // into an error such as "no clip named "walk"".
        return LoadAnimatorController(json::parse(text), ctrl, [this](std::string_view name) {
            return name == "idle_clip" ? idle : nullptr;
        });
    }
    // Kept as a member so that a test can check that the state holds this very clip, not a copy.
    std::shared_ptr<AnimationClip> idle = std::make_shared<AnimationClip>();
    // One object for all loads within a test, so what one load leaves behind is there for the
    // next.
    AnimatorController ctrl;
};

TEST_F(ControllerJsonTest, LoadsStatesTransitionsAndParameters) {
    ASSERT_EQ(Load(R"({"parameters": {"running": false, "dead": true}, "entry": "run",
        "states": [{"name": "idle", "clip": "idle_clip"}, {"name": "run", "speed": 1.5}],
        "transitions": [{"from": "idle", "to": "run", "when": {"running": true}, "blend": 0.2},
                        {"from": "Any", "to": "idle", "when": {"dead": false}, "exitTime": 0.5}]})"),
              "");
    ASSERT_EQ(ctrl.states.size(), 2u);
    EXPECT_EQ(ctrl.states[0].clip, idle);
    // A state may go without a clip: "run" names none and loads with a null pointer.
    EXPECT_EQ(ctrl.states[1].clip, nullptr);
    EXPECT_FLOAT_EQ(ctrl.states[1].speed, 1.5f);
    // "run" is the second state, so the entry must come from the "entry" key and not from the
    // order of the list.
    EXPECT_EQ(ctrl.EntryIndex(), 1);
    ASSERT_EQ(ctrl.parameters.size(), 2u);
    // Looked up by name because nlohmann::json sorts object keys: "dead" comes before "running"
    // whatever the order in the text.
    EXPECT_TRUE(ctrl.parameters[ctrl.FindParameter("dead")].defaultValue);
    ASSERT_EQ(ctrl.transitions.size(), 2u);
    EXPECT_FLOAT_EQ(ctrl.transitions[0].blendSeconds, 0.2f);
    // "Any" is not a state but a reserved word, stored as a constant in place of an index. That is
    // why a state may not take the name, as a case below checks.
    EXPECT_EQ(ctrl.transitions[1].from, AnimatorController::kAnyState);
    EXPECT_FLOAT_EQ(ctrl.transitions[1].exitTime, 0.5f);
}

TEST_F(ControllerJsonTest, MalformedControllersSayWhereAndWhat) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Where a transition has two faults, the order of the checks shows: with an unknown "to" and
    // an empty "when", the unknown state is the one reported.
    const Case cases[] = {
        {R"({"states": [{"name": "a", "clip": "walk"}]})", "states[0].clip: no clip named \"walk\""},
        {R"({"states": [{"clip": "idle_clip"}]})", "states[0]: needs a \"name\""},
        {R"({"states": [{"name": "a"}, {"name": "a"}]})", "states[1]: \"a\" is listed twice"},
        {R"({"states": [{"name": "Any"}]})", "states[0]: \"Any\" is kept for transitions"},
        {R"({"states": [{"name": "a"}], "entry": "b"})", "entry: no state \"b\""},
        {R"({"parameters": {"x": 1}})", "parameters.x: expected true or false"},
        {R"({"states": [{"name": "a"}], "transitions": [{"from": "a", "to": "b", "when": {}}]})",
         "transitions[0]: to: no state \"b\""},
        {R"({"states": [{"name": "a"}], "transitions": [{"from": "c", "to": "a"}]})",
         "transitions[0]: from: no state \"c\""},
        {R"({"states": [{"name": "a"}, {"name": "b"}], "transitions": [{"from": "a", "to": "b", "when": {"go": true}}]})",
         "transitions[0]: no parameter \"go\""},
        {R"({"states": [{"name": "a"}, {"name": "b"}], "transitions": [{"from": "a", "to": "b"}]})",
         "transitions[0]: needs a condition or an exit time, or it would fire at once"},
        {R"({"states": [{"name": "a"}], "transitions": [{"to": "a"}]})", "transitions[0]: needs \"from\" and \"to\""},
        {R"({"layers": []})", "unknown key \"layers\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Load(c.text), c.error) << c.text;
        // Many cases list valid states and fail only later, at the entry or a transition. The
        // states already read must not reach the controller, and since it is shared by all cases,
        // a leak would show in the following ones too.
        EXPECT_TRUE(ctrl.states.empty()) << "a failed load leaves the controller alone";
    }
}

}  // namespace
}  // namespace bz
