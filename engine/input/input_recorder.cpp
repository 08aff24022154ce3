/*
 * Turns the changes that Input reports into JSON event lines kept in memory, and builds the header
 * only when the text is asked for. Event lines come from the change listener and from two checks
 * that compare the screen's size and the focus with the values last noted. PollInput runs these
 * checks and samples the frame's length. Text puts the header before the lines and Write saves the
 * result; both leave the recording as it is, so it can go on afterwards.
 */
#include "engine/input/input_recorder.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/core/time.h"
#include "engine/input/key.h"

namespace bz {

namespace {

using Line = nlohmann::ordered_json;

// The line's start: when and in which frame the event was applied.
Line Stamp(const char* type) {
    // The JSON type keeps fields in the order they are added, so every event line starts with its
    // time, frame and type.
    Line j;
    j["t"] = Time::unscaledTime;
    j["frame"] = Time::frameCount;
    j["type"] = type;
    return j;
}

}  // namespace

InputRecorder::InputRecorder(std::optional<int64_t> seed)
    : seed_(seed),
      screenWidth_(Screen::width()),
      screenHeight_(Screen::height()),
      initialWidth_(Screen::width()),
      initialHeight_(Screen::height()) {
    // The listener holds a pointer to this recorder, which is why the recorder cannot be copied
    // and why the destructor has to remove it. With no current world there is nothing to listen to
    // and no changes arrive.
    if (world_) Input::SetChangeListener(*world_, [this](const Input::Change& c) { OnChange(c); });
}

InputRecorder::~InputRecorder() {
    if (world_) Input::SetChangeListener(*world_, nullptr);
}

void InputRecorder::PollInput() {
    NoteScreen();
    NoteFocus();
    // A second poll in the same frame must not add a second length, as the replay takes one entry
    // per frame. lastFrame_ starts at -1, so the first poll counts even in frame 0.
    if (Time::frameCount != lastFrame_) {
        lastFrame_ = Time::frameCount;
        frameTimes_.push_back(Time::unscaledDeltaTime);
    }
}

void InputRecorder::NoteScreen() {
    if (Screen::width() == screenWidth_ && Screen::height() == screenHeight_) return;
    screenWidth_ = Screen::width();
    screenHeight_ = Screen::height();
    Line j = Stamp("screen");
    j["width"] = screenWidth_;
    j["height"] = screenHeight_;
    lines_.push_back(j.dump());
}

void InputRecorder::NoteFocus() {
    if (Application::isFocused() == focused_) return;
    focused_ = Application::isFocused();
    Line j = Stamp("focus");
    j["focused"] = focused_;
    lines_.push_back(j.dump());
}

void InputRecorder::OnChange(const Input::Change& c) {
    // The window sets the screen's size before the frame's input; it must come first in
    // the replay too.
    NoteScreen();
    switch (c.kind) {
        case Input::Change::Kind::Pointer: {
            // An unchanged button state means the pointer only moved. With pointerHeld_ true, a
            // change with down true gives "move" and one with down false gives "up"; the next one
            // with down true gives "down".
            const char* type = c.down == pointerHeld_ ? "move" : (c.down ? "down" : "up");
            pointerHeld_ = c.down;
            Line j = Stamp(type);
            j["x"] = static_cast<double>(c.pixels.x);
            // Exact in double, so the replay's conversion gives back this very float.
            j["y"] = static_cast<double>(Screen::height()) - static_cast<double>(c.pixels.y);
            lines_.push_back(j.dump());
            break;
        }
        case Input::Change::Kind::Key: {
            Line j = Stamp("key");
            j["key"] = std::string(KeyName(static_cast<Key>(c.code)));
            j["down"] = c.down;
            lines_.push_back(j.dump());
            break;
        }
        case Input::Change::Kind::MouseButton:
            break;
    }
}

std::string InputRecorder::Text() const {
    Line header;
    // Both branches are wrapped in Line because an integer and nullptr have no common type for the
    // conditional.
    header["seed"] = seed_ ? Line(*seed_) : Line(nullptr);
    header["screen"] = {initialWidth_, initialHeight_};
    header["frames"] = frameTimes_.size();
    // One frame of a different length is enough to switch to the full list, and the comparison is
    // exact. With no frames yet, steady is false and an empty "frameTimes" is written.
    bool steady = !frameTimes_.empty();
    for (float dt : frameTimes_) steady = steady && dt == frameTimes_.front();
    if (steady) {
        header["frameTime"] = static_cast<double>(frameTimes_.front());
    } else {
        Line times = Line::array();
        for (float dt : frameTimes_) times.push_back(static_cast<double>(dt));
        header["frameTimes"] = std::move(times);
    }
    std::string text = header.dump() + "\n";
    for (const std::string& line : lines_) text += line + "\n";
    return text;
}

std::string InputRecorder::Write(const std::filesystem::path& file) const {
    std::filesystem::path tmp = file;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << Text();
        // Flushing first brings errors of buffered writes into the stream's state, which the next
        // line tests.
        out.flush();
        if (!out) return "cannot write " + tmp.string();
    }
    // The block above has closed the stream by now; some platforms refuse to rename an open file.
    std::error_code ec;
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        return "cannot rename " + tmp.string() + " to " + file.string();
    }
    return {};
}

}  // namespace bz
