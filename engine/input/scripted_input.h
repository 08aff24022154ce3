// Scripted input for tests and demos: a JSON-lines file, one event a line.
//   {"t": 1.25, "type": "down", "x": 270, "y": 900}   pointer down at top-left window pixels
//   {"t": 1.5,  "type": "move", "x": 300, "y": 900}   pointer moves (held or not)
//   {"t": 2.0,  "type": "up",   "x": 300, "y": 900}   pointer up
//   {"t": 0.5,  "type": "press", "control": "PlayButton"}  a tap at a UI control's centre:
//                                                        down this frame, up the next
//   {"t": 2,    "type": "key", "key": "Left", "down": true}
//   {"t": 4,    "type": "screen", "width": 720, "height": 1280}  the window was resized
// An event applies on the first frame whose time (Time::unscaledTime: frames' time, pauses
// included) reaches t, or, when it has a "frame" (counted from 1), in that frame; events of one frame apply in file order. Blank
// lines are skipped; a "comment" field is allowed and ignored.
//
// A recording (input_recorder.h) starts with a header line, which has no "type":
//   {"seed": 7, "screen": [540, 960], "frames": 600, "frameTime": 0.016666668}
// "frameTimes": [...] gives each frame's length instead, for a run made in a window.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/file_read.h"
#include "engine/input/input_system.h"
#include "engine/input/key.h"
#include "engine/math/vec.h"

namespace bz {

struct InputEvent {
    enum class Type { Down, Move, Up, Press, Key, Screen, Focus };

    double t = 0.0;     // seconds
    int64_t frame = 0;  // the frame it applies in, from 1; 0: by t
    Type type = Type::Down;
    Vec2 topLeft;               // Down, Move, Up: window pixels, origin top-left
    double topY = 0.0;          // Down, Move, Up: topLeft.y as written, converted without rounding
    int width = 0, height = 0;  // Screen: pixels
    std::string control;        // Press
    Key key = Key::None;        // Key
    bool down = false;          // Key
    bool focused = true;        // Focus: the window has (true) or lost (false) the focus
    int line = 0;               // line in the file, from 1
};

// The first line of a recording: how the recorded run was set up.
struct RecordingHeader {
    std::optional<int64_t> seed;
    int width = 0, height = 0;      // screen size at the start; 0: not given
    int64_t frames = -1;            // frames the run lasted; -1: not given
    std::vector<float> frameTimes;  // seconds, one per frame; empty: frameTime for every frame
    std::optional<float> frameTime;
};

struct InputScript {
    std::optional<RecordingHeader> header;  // present when the script is a recording
    std::vector<InputEvent> events;         // sorted by time, file order kept for equal times
    std::string error;                      // "file:line: problem"; empty when the script is good
    bool ok() const { return error.empty(); }
};

// The largest input script read: an hour's recording with an event every frame is about 20 MB.
inline constexpr FileLimit kInputScriptLimit{64 * kMiB, "an input script", true};

class ScriptedInput : public InputSource {
public:
    // sourceName names the script in error messages.
    static InputScript Parse(std::string_view text, std::string_view sourceName);
    // A regular file or a pipe of at most kInputScriptLimit.
    static InputScript Load(const std::filesystem::path& file);

    explicit ScriptedInput(std::vector<InputEvent> events);

    void Apply(double time) override;
    // True once every event has been applied (and a final tap released).
    bool finished() const { return next_ >= events_.size() && !releasePending_; }
    // Events that could not be carried out, such as a press of a control that is not there.
    const std::vector<std::string>& problems() const { return problems_; }

private:
    std::vector<InputEvent> events_;
    std::vector<std::string> problems_;
    size_t next_ = 0;
    Vec2 pointer_;
    bool pointerDown_ = false;
    bool releasePending_ = false;
};

}  // namespace bz
