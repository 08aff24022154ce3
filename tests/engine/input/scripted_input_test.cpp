/*
 * Checks how input scripts, one JSON object per line, are read and played. Parse and Load give
 * either events sorted by time or an error with no events. The frame tests add parsed events to a
 * world as a ScriptedInput source, and each world.Step applies those whose time has come. Scripts
 * count y from the top of the screen and Input counts it from the bottom, so a played position is
 * flipped against the screen height.
 */
#include "engine/input/scripted_input.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/services/log.h"

namespace bz {
namespace {

TEST(ScriptedInputParseTest, GoodLines) {
    // The text mixes what a reader has to accept: times out of order, a blank line, a Windows line
    // ending, a "comment" field and a last line without a newline.
    InputScript s = ScriptedInput::Parse(
        "{\"t\": 1.25, \"type\": \"down\", \"x\": 270, \"y\": 900}\n"
        "\n"
        "{\"t\": 0.5, \"type\": \"press\", \"control\": \"PlayButton\", \"comment\": \"start\"}\r\n"
        "{\"t\": 2, \"type\": \"key\", \"key\": \"Left\", \"down\": true}\n"
        "{\"t\": 1.25, \"type\": \"move\", \"x\": 300.5, \"y\": 900}\n"
        "{\"t\": 3, \"type\": \"up\", \"x\": 300, \"y\": 900}",
        "in.jsonl");
    ASSERT_TRUE(s.ok()) << s.error;
    ASSERT_EQ(s.events.size(), 5u);
    // Sorted by time, file order kept for equal times; lines counted from 1 with blanks.
    EXPECT_EQ(s.events[0].type, InputEvent::Type::Press);
    EXPECT_EQ(s.events[0].control, "PlayButton");
    // The event at 0.5 s sorts first but keeps the number of its line in the file, blank line
    // included.
    EXPECT_EQ(s.events[0].line, 3);
    EXPECT_EQ(s.events[1].type, InputEvent::Type::Down);
    // Kept as written, from the top left; the flip is done when the event is played.
    EXPECT_EQ(s.events[1].topLeft, Vec2(270, 900));
    EXPECT_EQ(s.events[2].type, InputEvent::Type::Move);
    EXPECT_EQ(s.events[2].topLeft.x, 300.5f);
    EXPECT_EQ(s.events[3].key, Key::Left);
    EXPECT_TRUE(s.events[3].down);
    EXPECT_EQ(s.events[4].type, InputEvent::Type::Up);
}

TEST(ScriptedInputParseTest, MalformedLinesNameTheLine) {
    struct Case {
        // A std::string rather than a C string, because one case holds NUL bytes, at which a C
        // string would end.
        std::string line;
        const char* error;
    };
    // Each case gives one bad line and the exact message for it. The NUL case passes its length,
    // 40, for 38 characters of JSON and two NULs; without it the string would stop at the first
    // NUL.
    const Case cases[] = {
        {"{\"t\": 1, \"type\": \"down\", \"x\": 1", "in.jsonl:2: not valid JSON"},
        {"[1, 2]", "in.jsonl:2: expected a JSON object"},
        {"{\"type\": \"down\", \"x\": 1, \"y\": 2}", "in.jsonl:2: missing \"t\""},
        {"{\"t\": \"soon\", \"type\": \"up\", \"x\": 1, \"y\": 2}", "in.jsonl:2: \"t\" must be a number"},
        {"{\"t\": -1, \"type\": \"up\", \"x\": 1, \"y\": 2}", "in.jsonl:2: \"t\" must not be negative"},
        {"{\"t\": 1, \"type\": \"jump\"}", "in.jsonl:2: unknown type \"jump\" (expected down, move, up, press or key)"},
        {"{\"t\": 1}", "in.jsonl:2: missing \"type\" (down, move, up, press or key)"},
        {"{\"t\": 1, \"type\": \"down\", \"x\": 1}", "in.jsonl:2: missing \"y\""},
        {"{\"t\": 1, \"type\": \"move\", \"x\": null, \"y\": 2}", "in.jsonl:2: \"x\" must be a number"},
        {"{\"t\": 1, \"type\": \"press\"}", "in.jsonl:2: \"press\" needs \"control\": the name of a UI control"},
        {"{\"t\": 1, \"type\": \"press\", \"control\": \"\"}",
         "in.jsonl:2: \"press\" needs \"control\": the name of a UI control"},
        {"{\"t\": 1, \"type\": \"key\", \"key\": \"Jump\", \"down\": true}", "in.jsonl:2: unknown key \"Jump\""},
        {"{\"t\": 1, \"type\": \"key\", \"key\": \"Left\", \"down\": 1}",
         "in.jsonl:2: \"key\" needs \"down\": true or false"},
        {"{\"t\": 1, \"type\": \"down\", \"x\": 1, \"y\": 2, \"z\": 3}",
         "in.jsonl:2: unknown field \"z\" for type \"down\""},
        {"{\"t\": 1, \"type\": \"up\", \"x\": 1e999, \"y\": 2}", "in.jsonl:2: not valid JSON"},
        {"{\"t\": 1, \"type\": \"up\", \"t\": 9, \"x\": 1, \"y\": 2}", "in.jsonl:2: the key \"t\" is given twice in one object"},
        {std::string("{\"t\": 1, \"type\": \"up\", \"x\": 1, \"y\": 2}\0\0", 40), "in.jsonl:2: ends in 2 NUL bytes, as a write cut short leaves it; the file is not read"},
        {"{\"t\": 1, \"type\": \"focus\"}", "in.jsonl:2: \"focus\" needs \"focused\": true or false"},
        {"{\"t\": 1, \"type\": \"focus\", \"focused\": 0}", "in.jsonl:2: \"focus\" needs \"focused\": true or false"},
        // Finite as a double, infinite as a float: the runner would steer to NaN.
        {"{\"t\": 1, \"type\": \"down\", \"x\": 1e39, \"y\": 2}",
         "in.jsonl:2: \"x\" is beyond the range of a screen position"},
        {"{\"t\": 1, \"type\": \"move\", \"x\": 5, \"y\": -3.5e38}",
         "in.jsonl:2: \"y\" is beyond the range of a screen position"},
    };
    for (const Case& c : cases) {
        std::string text = "{\"t\": 0, \"type\": \"move\", \"x\": 0, \"y\": 0}\n" + c.line + "\n";
        InputScript s = ScriptedInput::Parse(text, "in.jsonl");
        EXPECT_EQ(s.error, c.error) << c.line;
        EXPECT_TRUE(s.events.empty());
    }
    // A file that cannot be read has no line to name, so the message carries just the path.
    EXPECT_EQ(ScriptedInput::Load("/nonexistent/in.jsonl").error, "/nonexistent/in.jsonl: cannot be read");
    // Past the cap a script is refused before it is read, and an endless device stops there.
    const std::string huge = ::testing::TempDir() + "huge.jsonl";
    { std::ofstream(huge) << "\n"; }
    // 16 times the cap of 64 MB is the 1 GB in the message. Setting the length spares the test
    // from writing that much.
    std::filesystem::resize_file(huge, kInputScriptLimit.maxBytes * 16);
    EXPECT_EQ(ScriptedInput::Load(huge).error, huge + ": is 1 GB, more than the 64 MB an input script may be");
    std::filesystem::remove(huge);
    // A device has no file size to check beforehand, so reading itself has to stop at the cap, and
    // the message gives no size.
    EXPECT_EQ(ScriptedInput::Load("/dev/zero").error, "/dev/zero: is more than the 64 MB an input script may be");
    const std::string dir = ::testing::TempDir();
    EXPECT_EQ(ScriptedInput::Load(dir).error, dir + ": is a directory, not an input script");
}

class ScriptedInputFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Fixes only the height, which the flipped positions below depend on. The world member
        // already exists and is current by now.
        Screen::SetSize(Screen::width(), 960);
    }
    ScriptedInput* Play(const char* text) {
        InputScript s = ScriptedInput::Parse(text, "test");
        // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile
        // in a function that returns a pointer.
        EXPECT_TRUE(s.ok()) << s.error;
        // The world owns the source; the returned pointer is for asking about finished() and
        // problems().
        return InputSystem::Of(world).AddSource<ScriptedInput>(std::move(s.events));
    }
    World world;
    static constexpr float kDt = 0.1f;
};

TEST_F(ScriptedInputFrameTest, EventsApplyOnTheFirstFrameThatReachesTheirTime) {
    Play(
        "{\"t\": 0.2, \"type\": \"down\", \"x\": 270, \"y\": 900}\n"
        "{\"t\": 0.25, \"type\": \"move\", \"x\": 300, \"y\": 800}\n"
        "{\"t\": 0.3, \"type\": \"up\", \"x\": 300, \"y\": 800}\n");
    world.Step(kDt);  // time 0.1
    EXPECT_FALSE(Input::GetMouseButton(0));
    world.Step(kDt);  // time 0.2: exactly due
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    // 900 from the top of a 960 high screen is 60 from the bottom.
    EXPECT_EQ(Input::mousePosition(), Vec3(270, 60, 0));
    // Applies two events in one frame, in order of time: the move at 0.25 falls between two steps
    // and waits for this one.
    world.Step(kDt);  // time 0.3: the move and the up
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::mousePosition(), Vec3(300, 160, 0));
}

TEST_F(ScriptedInputFrameTest, PressTapsTheControlCentreForOneFrame) {
    // The locator answers in Input's own coordinates: (540, 300) arrives below as it is, without a
    // flip.
    Input::SetControlLocator([](std::string_view name) -> std::optional<Vec2> {
        if (name == "PlayButton") return Vec2{540, 300};
        return std::nullopt;
    });
    ScriptedInput* script = Play(
        "{\"t\": 0.1, \"type\": \"press\", \"control\": \"PlayButton\"}\n"
        "{\"t\": 0.3, \"type\": \"press\", \"control\": \"Missing\"}\n");
    world.Step(kDt);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::mousePosition(), Vec3(540, 300, 0));
    // The release of the first press and the second press are still to come.
    EXPECT_FALSE(script->finished());
    world.Step(kDt);
    // No line of the script asks for this release; a press lets go by itself in the next frame.
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));

    // Starts here so that it catches the warning of the step below.
    Log::Capture log;
    world.Step(kDt);
    // A control that is not found presses nothing.
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    // The failed press is kept as a problem and logged as a warning, and the script still runs to
    // its end.
    ASSERT_EQ(script->problems().size(), 1u);
    EXPECT_EQ(script->problems()[0], "scripted input line 2: no control named \"Missing\" on screen");
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Missing"));
    EXPECT_TRUE(script->finished());
}

TEST_F(ScriptedInputFrameTest, FocusEventsLoseAndGiveBackTheWindowsFocus) {
    Play(
        "{\"t\": 0.15, \"type\": \"focus\", \"focused\": false}\n"
        "{\"t\": 0.35, \"type\": \"focus\", \"focused\": true}\n");
    Application::SetFocused(true);
    world.Step(kDt);
    EXPECT_TRUE(Application::isFocused());
    // Time 0.2, the first step at or past 0.15.
    world.Step(kDt);
    EXPECT_FALSE(Application::isFocused()) << "lost in the first frame that reaches 0.15 s";
    world.Step(kDt);
    // This fourth step reaches 0.4 and passes 0.35, so the focus is back.
    world.Step(kDt);
    EXPECT_TRUE(Application::isFocused());
}

TEST_F(ScriptedInputFrameTest, KeysDriveTheAxes) {
    Play(
        "{\"t\": 0, \"type\": \"key\", \"key\": \"Left\", \"down\": true}\n"
        "{\"t\": 0.5, \"type\": \"key\", \"key\": \"Left\", \"down\": false}\n");
    world.Step(kDt);
    EXPECT_TRUE(Input::GetKeyDown(Key::Left));
    // The event at time 0 is applied in the first step, and the axis already moves in that step: 3
    // per second for 0.1 s is 0.3, to the left.
    EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.3f, 1e-6f);
    // The axis goes to -0.6, -0.9 and -1, where it is clamped. The fourth step reaches 0.5 s and
    // applies the release, which takes back 0.3.
    for (int i = 0; i < 4; ++i) world.Step(kDt);
    EXPECT_FALSE(Input::GetKey(Key::Left));
    EXPECT_TRUE(Input::GetKeyUp(Key::Left));
    // Full tilt at 0.4 s; released at 0.5 s it falls back towards 0 at the same rate.
    EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.7f, 1e-5f);
}

}  // namespace
}  // namespace bz
