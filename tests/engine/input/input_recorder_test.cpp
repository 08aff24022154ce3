/*
 * Records a session of input and checks that the text written plays back as the same input. A
 * Feeder feeds Input once per world step while an InputRecorder on the same world notes what
 * changed. Text gives one JSON header line and then one JSON line per event. ScriptedInput::Parse
 * reads that text back, and its events drive a second world whose input is compared with the
 * first, frame by frame.
 */
#include "engine/input/input_recorder.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/input/scripted_input.h"

namespace bz {
namespace {

// Sets the input state each frame from a list of calls, as a window or a player would.
class Feeder : public InputSource {
public:
    std::vector<std::function<void()>> frames;  // calls of frame k (from 0)
    size_t next = 0;
    void Apply(double) override {
        // Runs one entry per step; once the list is used up, input simply stays as it was.
        if (next < frames.size()) frames[next++]();
    }
};

// What the game sees of the pointer and keys after each frame.
struct Seen {
    Vec3 pointer;
    bool down = false, held = false, up = false, left = false;
    bool operator==(const Seen&) const = default;
};

// Reads the current world, and button edges last a single frame, so it has to be called after each
// step.
Seen Look() {
    return {Input::mousePosition(), Input::GetMouseButtonDown(0), Input::GetMouseButton(0), Input::GetMouseButtonUp(0),
            Input::GetKey(Key::Left)};
}

class InputRecorderTest : public ::testing::Test {
protected:
    // Each world of these tests starts on a screen of 541 x 961 pixels.
    static void SizeScreen() { Screen::SetSize(541, 961); }

    // The frames of a little session: a tap shorter than a frame, a drag at fractional
    // pixels, a key, calls that change nothing, a resize.
    std::vector<std::function<void()>> Session() {
        // Frames are counted from 1 in the recording, so the entry at index 1 shows up there as
        // frame 2.
        return {
            [] {},
            [] {
                // Pressed and released within one frame: comparing the state at the ends of frames
                // would miss this tap.
                Input::SetPointer({100.0f, 200.0f}, true);
                Input::SetPointer({100.0f, 200.0f}, false);
            },
            [] {
                // These fractions have no exact binary form, so they show whether a position
                // survives being written as text and read back.
                Input::SetPointer({120.3f, 333.333f}, true);
                Input::SetPointer({120.3f, 333.333f}, true);  // no change: not an event
            },
            [] {
                // The button is already held, so this is recorded as a move and not as another
                // down.
                Input::SetPointer({0.1f, 960.9f}, true);
                Input::SetKey(Key::Left, true);
            },
            [] {
                // Script positions count from the top, so the height matters to the pointer call
                // below: 0.01 from the bottom is 1000.99 from the top of the new screen. Replayed
                // before the resize, the event would land elsewhere.
                Screen::SetSize(Screen::width(), 1001);
                Input::SetPointer({7.77f, 0.01f}, true);
            },
            [] {
                // Same position as before, so only an up is recorded, without a move.
                Input::SetPointer({7.77f, 0.01f}, false);
            },
            [] { Input::SetKey(Key::Left, false); },
        };
    }
};

TEST_F(InputRecorderTest, RecordsEachChangeWithItsFrameAndTheFramesLengths) {
    World world;
    world.MakeCurrent();
    // Comes after MakeCurrent because Screen::SetSize acts on the current world.
    SizeScreen();
    auto* feeder = InputSystem::Of(world).AddSource<Feeder>();
    feeder->frames = Session();
    auto* recorder = world.AddSystem<InputRecorder>(std::optional<int64_t>(77));
    // Eight steps for seven entries: the last feeds nothing but still counts in the header's
    // frames. The lengths differ, so the header has to list each of them.
    const float dts[] = {0.016f, 0.02f, 0.017f, 0.016f, 0.033f, 0.016f, 0.016f, 0.016f};
    for (float dt : dts) world.Step(dt);

    std::istringstream text(recorder->Text());
    std::string line;
    std::getline(text, line);
    nlohmann::json header = nlohmann::json::parse(line);
    EXPECT_EQ(header["seed"], 77);
    EXPECT_EQ(header["screen"], nlohmann::json::array({541, 961}));
    EXPECT_EQ(header["frames"], 8);
    ASSERT_EQ(header["frameTimes"].size(), 8u);
    EXPECT_EQ(header["frameTimes"][4].get<float>(), 0.033f);

    std::vector<std::pair<int64_t, std::string>> events;
    while (std::getline(text, line)) {
        nlohmann::json e = nlohmann::json::parse(line);
        events.emplace_back(e["frame"].get<int64_t>(), e["type"].get<std::string>());
    }
    // The no-change call is left out; the resize comes before the frame's pointer event.
    const std::vector<std::pair<int64_t, std::string>> expected = {{2, "down"}, {2, "up"},  {3, "down"},
                                                                   {4, "move"}, {4, "key"}, {5, "screen"},
                                                                   {5, "move"}, {6, "up"},  {7, "key"}};
    EXPECT_EQ(events, expected);
    // The header line is not counted as an event.
    EXPECT_EQ(recorder->eventCount(), expected.size());
}

TEST_F(InputRecorderTest, AReplayOfTheRecordingGivesTheGameTheSameInputEveryFrame) {
    const float dts[] = {0.016f, 0.02f, 0.017f, 0.016f, 0.033f, 0.016f, 0.016f, 0.016f};
    std::vector<Seen> live;
    std::string recording;
    {
        World world;
        world.MakeCurrent();
        SizeScreen();
        InputSystem::Of(world).AddSource<Feeder>()->frames = Session();
        auto* recorder = world.AddSystem<InputRecorder>(std::nullopt);
        for (float dt : dts) {
            world.Step(dt);
            live.push_back(Look());
        }
        // Taken inside the block, since the recorder belongs to the world that ends here.
        recording = recorder->Text();
    }

    InputScript script = ScriptedInput::Parse(recording, "rec");
    ASSERT_TRUE(script.ok()) << script.error;
    ASSERT_TRUE(script.header.has_value());
    // Recorded with std::nullopt, so the header carries no seed.
    EXPECT_FALSE(script.header->seed.has_value());
    // The height at the start, although the session ended at 1001.
    EXPECT_EQ(script.header->height, 961);
    ASSERT_EQ(script.header->frameTimes.size(), 8u);
    World world;
    world.MakeCurrent();
    Screen::SetSize(script.header->width, script.header->height);  // as a replay starts
    // Only the events are moved out; the loop below still reads the frame times from the header.
    InputSystem::Of(world).AddSource<ScriptedInput>(std::move(script.events));
    std::vector<Seen> replayed;
    for (float dt : script.header->frameTimes) {
        world.Step(dt);
        replayed.push_back(Look());
    }
    // Exactly, to the bit: fractional pixels and a changed screen height come back as they were.
    EXPECT_EQ(replayed, live);
    // The replay itself set 961, so 1001 can only come from the recorded screen event.
    EXPECT_EQ(Screen::height(), 1001);
}

TEST_F(InputRecorderTest, AHeadlessRunWritesOneFrameTime) {
    World world;
    world.MakeCurrent();
    SizeScreen();
    auto* recorder = world.AddSystem<InputRecorder>(std::optional<int64_t>(1));
    // Equal steps are written as one frameTime in place of a list with an entry per frame.
    for (int i = 0; i < 5; ++i) world.Step(1.0f / 60.0f);
    InputScript script = ScriptedInput::Parse(recorder->Text(), "rec");
    ASSERT_TRUE(script.ok()) << script.error;
    ASSERT_TRUE(script.header.has_value());
    EXPECT_EQ(script.header->frames, 5);
    // Compared exactly: the float has to survive the text without loss.
    EXPECT_EQ(script.header->frameTime, 1.0f / 60.0f);
    EXPECT_TRUE(script.header->frameTimes.empty());
    EXPECT_TRUE(script.events.empty());
}

TEST(ScriptedInputHeaderTest, OnlyTheFirstLineCanBeAHeader) {
    InputScript s = ScriptedInput::Parse(
        "{\"t\": 0, \"type\": \"move\", \"x\": 0, \"y\": 0}\n{\"seed\": 3, \"frameTime\": 0.02}\n", "in.jsonl");
    // The first line is an event, so the second is read as an event as well and fails for want of
    // a time.
    EXPECT_EQ(s.error, "in.jsonl:2: missing \"t\"");
    // A blank line does not use up the header's place, but it still counts in the line number of
    // the error.
    s = ScriptedInput::Parse("\n{\"seed\": 3, \"frameTime\": 0.02, \"frameTimes\": [0.02]}\n", "in.jsonl");
    EXPECT_EQ(s.error, "in.jsonl:2: give \"frameTime\" or \"frameTimes\", not both");
}

}  // namespace
}  // namespace bz

namespace bz {
namespace {

TEST(InputRecorderFocusTest, RecordsTheWindowLosingAndGettingBackTheFocus) {
    World world;
    world.MakeCurrent();
    auto* recorder = world.AddSystem<InputRecorder>(std::optional<int64_t>(5));
    // The world starts out focused, so this call changes nothing and must leave no line.
    Application::SetFocused(true);
    world.Step(0.02f);
    Application::SetFocused(false);
    world.Step(0.02f);
    // A second step without focus, which must not repeat the event.
    world.Step(0.02f);
    Application::SetFocused(true);
    world.Step(0.02f);
    std::istringstream text(recorder->Text());
    std::string line;
    std::getline(text, line);  // the header
    std::vector<bool> focus;
    while (std::getline(text, line)) {
        nlohmann::json e = nlohmann::json::parse(line);
        // Skips events of other types, so the test depends on the focus lines alone.
        if (e["type"] == "focus") focus.push_back(e["focused"].get<bool>());
    }
    EXPECT_EQ(focus, (std::vector<bool>{false, true})) << "one line per change, none for staying focused";
}

}  // namespace
}  // namespace bz
