/*
 * Reads a JSON-lines script into a list of events and plays it into Input, Screen and Application.
 * Load fetches the text under a size cap and passes it to Parse, which checks each line strictly:
 * the first may be a recording's header, the others are read by a function chosen from a table by
 * event type. The first bad line ends the parsing and leaves only an error. Apply then walks the
 * sorted events with a position that only moves forward, carrying the pointer's place and held
 * state from one call to the next.
 */
#include "engine/input/scripted_input.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/file_read.h"
#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/services/log.h"

namespace bz {

namespace {

// Frame times are sums of float steps; an event due at exactly a frame's time must not
// slip to the next frame through rounding.
constexpr double kTimeSlack = 1e-6;

// Tells a missing field from one of the wrong type in the message. out is written before the
// finite test, so its value means nothing when the result is false.
bool ReadNumber(const nlohmann::json& obj, const char* name, double& out, std::string& error) {
    auto it = obj.find(name);
    if (it == obj.end()) {
        error = std::string("missing \"") + name + "\"";
        return false;
    }
    if (!it->is_number()) {
        error = std::string("\"") + name + "\" must be a number";
        return false;
    }
    out = it->get<double>();
    if (!std::isfinite(out)) {
        error = std::string("\"") + name + "\" must be finite";
        return false;
    }
    return true;
}

// Limits each side in both the header and the "screen" events, which also makes the later casts to
// int lossless.
constexpr int kMaxScreenSide = 16384;
constexpr double kMaxFrameSeconds = 1.0;

// Accepts only numbers written as integers: 540 passes, 540.0 does not. max must not be negative,
// since it is compared as unsigned below.
bool ReadWhole(const nlohmann::json& value, int64_t min, int64_t max, int64_t& out) {
    if (!value.is_number_integer()) return false;
    if (value.is_number_unsigned()) {
        uint64_t u = value.get<uint64_t>();
        // Compared before the cast, because a value above INT64_MAX would turn negative. A seed of
        // 18446744073709551615 would otherwise become -1 and pass the range test.
        if (u > static_cast<uint64_t>(max)) return false;
        out = static_cast<int64_t>(u);
    } else {
        out = value.get<int64_t>();
    }
    return out >= min && out <= max;
}

// Zero is refused along with negative lengths, so every recorded frame moves time forward.
bool ReadFrameTime(const nlohmann::json& value, float& out) {
    if (!value.is_number()) return false;
    double d = value.get<double>();
    if (!std::isfinite(d) || d <= 0.0 || d > kMaxFrameSeconds) return false;
    out = static_cast<float>(d);
    return true;
}

// The header line of a recording: an object with no "type".
bool ParseHeader(const nlohmann::json& obj, RecordingHeader& h, std::string& error) {
    // Walks the fields that are there instead of asking for each by name, so all of them are
    // optional and an unknown one is noticed. h may be half filled on failure; Parse then drops
    // it.
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const std::string& key = it.key();
        const nlohmann::json& v = it.value();
        if (key == "seed") {
            int64_t seed = 0;
            if (!v.is_null() && !ReadWhole(v, INT64_MIN, INT64_MAX, seed)) {
                error = "\"seed\" must be a whole number or null";
                return false;
            }
            // A null seed leaves h.seed empty, which matches what the recorder writes for a run
            // without one.
            if (!v.is_null()) h.seed = seed;
        } else if (key == "screen") {
            int64_t w = 0, hh = 0;
            if (!v.is_array() || v.size() != 2 || !ReadWhole(v[0], 1, kMaxScreenSide, w) ||
                !ReadWhole(v[1], 1, kMaxScreenSide, hh)) {
                error = "\"screen\" must be [width, height] in pixels";
                return false;
            }
            h.width = static_cast<int>(w);
            h.height = static_cast<int>(hh);
        } else if (key == "frames") {
            if (!ReadWhole(v, 0, INT64_MAX, h.frames)) {
                error = "\"frames\" must be a whole number, 0 or more";
                return false;
            }
        } else if (key == "frameTime") {
            float dt = 0.0f;
            if (!ReadFrameTime(v, dt)) {
                error = "\"frameTime\" must be a number of seconds above 0 and at most 1";
                return false;
            }
            h.frameTime = dt;
        } else if (key == "frameTimes") {
            if (!v.is_array()) {
                error = "\"frameTimes\" must be a list of seconds";
                return false;
            }
            h.frameTimes.reserve(v.size());
            for (size_t i = 0; i < v.size(); ++i) {
                float dt = 0.0f;
                if (!ReadFrameTime(v[i], dt)) {
                    error = "\"frameTimes\" entry " + std::to_string(i + 1) +
                            " must be a number of seconds above 0 and at most 1";
                    return false;
                }
                h.frameTimes.push_back(dt);
            }
        } else if (key != "comment") {
            error = "unknown field \"" + key + "\" in the recording's first line";
            return false;
        }
    }
    // Checks between fields wait until the loop has seen them all. An empty "frameTimes" counts as
    // not given here, so it does not clash with "frameTime".
    if (h.frameTime && !h.frameTimes.empty()) {
        error = "give \"frameTime\" or \"frameTimes\", not both";
        return false;
    }
    // A count of 3 with two entries is refused. A missing count stays -1 and is not compared, and
    // a count of 0 with an empty list passes, as in a recording made before its first frame.
    if (!h.frameTimes.empty() && h.frames >= 0 && static_cast<size_t>(h.frames) != h.frameTimes.size()) {
        error = "\"frames\" is " + std::to_string(h.frames) + " but \"frameTimes\" has " +
                std::to_string(h.frameTimes.size()) + " entries";
        return false;
    }
    return true;
}

// The fields of each type of event. Each reads its own fields into e and adds their names to
// `fields`; false with error set when one is missing or bad.
using EventFields = std::vector<std::string>;
using EventReader = bool (*)(const nlohmann::json& obj, InputEvent& e, EventFields& fields, std::string& error);

// Shared by down, move and up, which carry the same fields and differ only in the type set by
// ParseLine.
bool ReadPointer(const nlohmann::json& obj, InputEvent& e, EventFields& fields, std::string& error) {
    double x = 0.0, y = 0.0;
    if (!ReadNumber(obj, "x", x, error) || !ReadNumber(obj, "y", y, error)) return false;
    // Positions are floats: a double beyond their range would become infinity.
    for (auto [name, v] : {std::pair{"x", x}, std::pair{"y", y}})
        if (!detail::FitsFloat(v)) {
            error = std::string("\"") + name + "\" is beyond the range of a screen position";
            return false;
        }
    e.topLeft = {static_cast<float>(x), static_cast<float>(y)};
    // Keeps the double beside the float, because the height is subtracted from it later. Near 960
    // neighbouring floats are about 0.00006 apart, so a pixel at 0.3 from the bottom, written as
    // roughly 959.7, would come back slightly moved if it went through the float.
    e.topY = y;
    fields.insert(fields.end(), {"x", "y"});
    return true;
}

// Checks only that a name is given. Whether such a control exists is found out in Apply, since it
// depends on what is on screen at that moment.
bool ReadPress(const nlohmann::json& obj, InputEvent& e, EventFields& fields, std::string& error) {
    auto control = obj.find("control");
    if (control == obj.end() || !control->is_string() || control->get<std::string>().empty()) {
        error = "\"press\" needs \"control\": the name of a UI control";
        return false;
    }
    e.control = control->get<std::string>();
    fields.push_back("control");
    return true;
}

bool ReadKey(const nlohmann::json& obj, InputEvent& e, EventFields& fields, std::string& error) {
    auto key = obj.find("key");
    if (key == obj.end() || !key->is_string()) {
        error = "\"key\" needs \"key\": a key name such as \"Left\"";
        return false;
    }
    // A misspelled key stops the whole script here instead of being skipped during playback.
    auto parsed = KeyFromName(key->get<std::string>());
    if (!parsed) {
        error = "unknown key \"" + key->get<std::string>() + "\"";
        return false;
    }
    e.key = *parsed;
    auto down = obj.find("down");
    if (down == obj.end() || !down->is_boolean()) {
        error = "\"key\" needs \"down\": true or false";
        return false;
    }
    e.down = down->get<bool>();
    fields.insert(fields.end(), {"key", "down"});
    return true;
}

bool ReadScreen(const nlohmann::json& obj, InputEvent& e, EventFields& fields, std::string& error) {
    int64_t w = 0, h = 0;
    auto width = obj.find("width"), height = obj.find("height");
    if (width == obj.end() || height == obj.end() || !ReadWhole(*width, 1, kMaxScreenSide, w) ||
        !ReadWhole(*height, 1, kMaxScreenSide, h)) {
        error = "\"screen\" needs \"width\" and \"height\": whole pixels, 1 or more";
        return false;
    }
    e.width = static_cast<int>(w);
    e.height = static_cast<int>(h);
    fields.insert(fields.end(), {"width", "height"});
    return true;
}

bool ReadFocus(const nlohmann::json& obj, InputEvent& e, EventFields& fields, std::string& error) {
    auto focused = obj.find("focused");
    if (focused == obj.end() || !focused->is_boolean()) {
        error = "\"focus\" needs \"focused\": true or false";
        return false;
    }
    e.focused = focused->get<bool>();
    fields.push_back("focused");
    return true;
}

// Ties the name used in a script to the event's type and to the function that reads its own
// fields.
struct EventType {
    const char* name;
    InputEvent::Type type;
    EventReader read;
};
// A new event type needs a row here, a reader above and a case in Apply.
constexpr EventType kEventTypes[] = {
    {"down", InputEvent::Type::Down, ReadPointer}, {"move", InputEvent::Type::Move, ReadPointer},
    {"up", InputEvent::Type::Up, ReadPointer},     {"press", InputEvent::Type::Press, ReadPress},
    {"key", InputEvent::Type::Key, ReadKey},       {"screen", InputEvent::Type::Screen, ReadScreen},
    {"focus", InputEvent::Type::Focus, ReadFocus},
};

// The fields every event has: its time, its type and, in a recording, its frame.
bool ReadEventHead(const nlohmann::json& obj, InputEvent& e, std::string& kind, std::string& error) {
    // The time is required even when a frame is given, because Parse sorts by time alone.
    if (!ReadNumber(obj, "t", e.t, error)) return false;
    if (e.t < 0.0) {
        error = "\"t\" must not be negative";
        return false;
    }
    auto type = obj.find("type");
    if (type == obj.end() || !type->is_string()) {
        error = "missing \"type\" (down, move, up, press or key)";
        return false;
    }
    // Without this field e.frame keeps 0, which Apply takes to mean "go by time"; that is why a
    // written frame must be at least 1.
    if (auto frame = obj.find("frame"); frame != obj.end()) {
        if (!ReadWhole(*frame, 1, INT64_MAX, e.frame)) {
            error = "\"frame\" must be a whole number, 1 or more";
            return false;
        }
    }
    kind = type->get<std::string>();
    return true;
}

bool ParseLine(const nlohmann::json& obj, InputEvent& e, std::string& error) {
    std::string kind;
    if (!ReadEventHead(obj, e, kind, error)) return false;
    const EventType* type = nullptr;
    for (const EventType& t : kEventTypes)
        if (kind == t.name) type = &t;
    if (!type) {
        error = "unknown type \"" + kind + "\" (expected down, move, up, press or key)";
        return false;
    }
    e.type = type->type;
    // Starts with the fields any event may have; the reader adds its own. The loop below then
    // refuses the rest, so a "down" field in an "up" event is an error, and a misspelled "frame"
    // cannot quietly turn the event into one applied by time.
    EventFields allowed = {"t", "frame", "type", "comment"};
    if (!type->read(obj, e, allowed, error)) return false;
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end()) {
            error = "unknown field \"" + it.key() + "\" for type \"" + kind + "\"";
            return false;
        }
    return true;
}

}  // namespace

InputScript ScriptedInput::Parse(std::string_view text, std::string_view sourceName) {
    InputScript script;
    std::string_view rest = text;
    int number = 0;
    bool firstLine = true;  // only the first line can be a recording's header
    // Empties the header and events before returning, so a caller never gets the good half of a
    // bad script. The message uses number as it stands, the line being read.
    auto fail = [&](const std::string& error) {
        script.header.reset();
        script.events.clear();
        script.error = std::string(sourceName) + ":" + std::to_string(number) + ": " + error;
        return script;
    };
    while (!rest.empty()) {
        // A last line without a newline gives npos: substr then takes all that is left and rest
        // becomes empty, which ends the loop.
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        ++number;
        // Lets files with Windows line ends through.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A blank line has been counted, so later error messages still match the file, but
        // firstLine stays true and a header may follow it.
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        Result<nlohmann::json> parsed = ParseJsonStrict(line);
        if (!parsed) {
            const std::string& problem = parsed.error().problem;
            // The rfind from position 0 tests for a prefix. Such problems get one short wording,
            // while others, already more specific, pass unchanged.
            return fail(problem.rfind("not JSON", 0) == 0 ? std::string("not valid JSON") : problem);
        }
        const nlohmann::json& obj = *parsed;
        if (!obj.is_object()) return fail("expected a JSON object");
        std::string error;
        // A first line with no "type" is a header only if it has one of these four fields. One
        // with just "frames" is read as an event and fails for its missing "t".
        const bool header =
            firstLine && !obj.contains("type") &&
            (obj.contains("seed") || obj.contains("frameTime") || obj.contains("frameTimes") || obj.contains("screen"));
        firstLine = false;
        if (header) {
            RecordingHeader h;
            if (!ParseHeader(obj, h, error)) return fail(error);
            script.header = std::move(h);
            continue;
        }
        InputEvent e;
        if (!ParseLine(obj, e, error)) return fail(error);
        e.line = number;
        script.events.push_back(std::move(e));
    }
    // Apply stops at the first event that is not due, so the order matters. The sort must be
    // stable: a "down" and an "up" with the same time have to stay as written, or the tap would
    // end held.
    std::stable_sort(script.events.begin(), script.events.end(),
                     [](const InputEvent& a, const InputEvent& b) { return a.t < b.t; });
    return script;
}

InputScript ScriptedInput::Load(const std::filesystem::path& file) {
    InputScript failed;
    // Pipes are fine (a script fed from another program); a directory must not pass for a
    // script without events, and a device such as /dev/zero stops at the cap.
    Result<std::string> text = ReadFileCapped(file, kInputScriptLimit);
    if (!text) {
        std::string problem = text.error().problem;
        // These comparisons depend on the exact wording that ReadFileCapped uses; any other
        // problem is passed on as it is.
        if (problem == "is a folder, not a file") problem = "is a directory, not an input script";
        if (problem == "no such file") problem = "cannot be read";
        failed.error = file.string() + ": " + problem;
        return failed;
    }
    return Parse(*text, file.string());
}

// Takes the events in the order given and does not sort them, so a list that does not come from
// Parse must already be in order.
ScriptedInput::ScriptedInput(std::vector<InputEvent> events) : events_(std::move(events)) {}

void ScriptedInput::Apply(double time) {
    // Ends the tap begun by a "press" in the previous call, at the same place. It comes before
    // this frame's events, so the tap is seen held for one frame and a new press can start in the
    // frame of the release.
    if (releasePending_) {
        releasePending_ = false;
        pointerDown_ = false;
        Input::SetPointer(pointer_, false);
    }
    // A frame number, when given, decides alone and the time is ignored. An event whose frame has
    // already passed is still applied, not lost. By time, an event at 0.5 is due when the frame's
    // time is 0.4999995, thanks to the slack.
    auto due = [&](const InputEvent& e) {
        return e.frame > 0 ? Time::frameCount >= e.frame : e.t <= time + kTimeSlack;
    };
    // Several events may apply in one call. The first one not yet due holds back all those behind
    // it, even one that would be due by itself.
    while (next_ < events_.size() && due(events_[next_])) {
        const InputEvent& e = events_[next_++];
        switch (e.type) {
            case InputEvent::Type::Screen:
                // Takes effect at once, so pointer events later in the same frame are converted
                // with the new height, just as they were recorded.
                Screen::SetSize(e.width, e.height);
                break;
            case InputEvent::Type::Down:
            case InputEvent::Type::Move:
            case InputEvent::Type::Up:
                // In double: a recorded position comes back as the very pixel it was.
                pointer_ = {e.topLeft.x, static_cast<float>(static_cast<double>(Screen::height()) - e.topY)};
                // A move keeps the held state, so it is a drag after a "down" and a hover after an
                // "up".
                if (e.type != InputEvent::Type::Move) pointerDown_ = e.type == InputEvent::Type::Down;
                Input::SetPointer(pointer_, pointerDown_);
                break;
            case InputEvent::Type::Press: {
                // The position found is already measured from the bottom-left, so it is used
                // without the flip that script positions need.
                std::optional<Vec2> centre = Input::LocateControl(e.control);
                if (!centre) {
                    // A missing control does not stop the playback: the problem is logged and kept
                    // for problems(), and the pointer stays as it was.
                    std::string problem = "scripted input line " + std::to_string(e.line) + ": no control named \"" +
                                          e.control + "\" on screen";
                    Log::Warning(problem);
                    problems_.push_back(std::move(problem));
                    break;
                }
                pointer_ = *centre;
                pointerDown_ = true;
                // The next call does the release. Until then finished() stays false, even when
                // this was the last event, so whoever waits for it does not leave the button held.
                releasePending_ = true;
                Input::SetPointer(pointer_, true);
                break;
            }
            case InputEvent::Type::Key:
                Input::SetKey(e.key, e.down);
                break;
            case InputEvent::Type::Focus:
                // As a window losing or getting back the focus (the game pauses on a loss).
                Application::SetFocused(e.focused);
                break;
        }
    }
}

}  // namespace bz
