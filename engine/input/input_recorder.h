// Records a run's input: every change that a feeder (the window, a script, the built-in
// player) makes to Input, with the frame and the frame's time, plus the length of every
// frame and the screen's size. The text is a script that ScriptedInput reads back: a first
// line holding the run's seed, the screen size and the frame times, then one event a line,
// each with its frame, so that a replay applies it in the very frame it was applied in.
//
//   {"seed": 7, "screen": [540, 960], "frames": 600, "frameTime": 0.016666668}
//   {"t": 0.5, "frame": 30, "type": "down", "x": 270.0, "y": 480.0}
//
// A windowed run, whose frames vary in length, writes "frameTimes": [...] instead of
// "frameTime". Positions are top-left pixels written exactly, so they convert back to the
// same pixel. Buttons other than the primary one are not part of the format and are left out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/input/input.h"

namespace bz {

class InputRecorder : public WorldSystem {
public:
    // Listens to the current world's Input from now on; seed is the run's seed (none:
    // written as null).
    explicit InputRecorder(std::optional<int64_t> seed);
    ~InputRecorder() override;
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    // Notes the frame's length (the world's clamped frame time, before any pause) and a
    // change of screen size.
    void PollInput() override;
    SystemOrder order() const override { return SystemOrder::Input; }

    // The recording so far, as the script text.
    std::string Text() const;
    // Writes Text() to file through a temporary file and a rename, so that a reader never
    // sees half a recording. The problem, or empty.
    std::string Write(const std::filesystem::path& file) const;

    size_t eventCount() const { return lines_.size(); }
    int64_t frameCount() const { return static_cast<int64_t>(frameTimes_.size()); }

private:
    void OnChange(const Input::Change& change);
    void NoteScreen();
    void NoteFocus();

    World* world_ = World::current();  // whose input it listens to
    std::optional<int64_t> seed_;
    std::vector<float> frameTimes_;
    std::vector<std::string> lines_;
    bool focused_ = true;  // as of the last "focus" line (a run starts focused)
    int screenWidth_ = 0, screenHeight_ = 0;  // as of the header, then of the last "screen" line
    int initialWidth_ = 0, initialHeight_ = 0;
    int64_t lastFrame_ = -1;
    bool pointerHeld_ = false;
};

}  // namespace bz
