#include "engine/input/scripted_input.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/input/input.h"
#include "engine/services/log.h"

namespace bz {

namespace {

// Frame times are sums of float steps; an event due at exactly a frame's time must not
// slip to the next frame through rounding.
constexpr double kTimeSlack = 1e-6;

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

bool ParseLine(const std::string& text, InputEvent& e, std::string& error) {
    nlohmann::json obj = nlohmann::json::parse(text, nullptr, false);
    if (obj.is_discarded()) {
        error = "not valid JSON";
        return false;
    }
    if (!obj.is_object()) {
        error = "expected a JSON object";
        return false;
    }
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
    const std::string kind = type->get<std::string>();
    std::vector<std::string> allowed = {"t", "type", "comment"};
    if (kind == "down" || kind == "move" || kind == "up") {
        e.type =
            kind == "down" ? InputEvent::Type::Down : (kind == "move" ? InputEvent::Type::Move : InputEvent::Type::Up);
        double x = 0.0, y = 0.0;
        if (!ReadNumber(obj, "x", x, error) || !ReadNumber(obj, "y", y, error)) return false;
        e.topLeft = {static_cast<float>(x), static_cast<float>(y)};
        allowed.insert(allowed.end(), {"x", "y"});
    } else if (kind == "press") {
        e.type = InputEvent::Type::Press;
        auto control = obj.find("control");
        if (control == obj.end() || !control->is_string() || control->get<std::string>().empty()) {
            error = "\"press\" needs \"control\": the name of a UI control";
            return false;
        }
        e.control = control->get<std::string>();
        allowed.push_back("control");
    } else if (kind == "key") {
        e.type = InputEvent::Type::Key;
        auto key = obj.find("key");
        if (key == obj.end() || !key->is_string()) {
            error = "\"key\" needs \"key\": a key name such as \"Left\"";
            return false;
        }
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
        allowed.insert(allowed.end(), {"key", "down"});
    } else {
        error = "unknown type \"" + kind + "\" (expected down, move, up, press or key)";
        return false;
    }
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
    std::istringstream in{std::string(text)};
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        InputEvent e;
        std::string error;
        if (!ParseLine(line, e, error)) {
            script.events.clear();
            script.error = std::string(sourceName) + ":" + std::to_string(number) + ": " + error;
            return script;
        }
        e.line = number;
        script.events.push_back(std::move(e));
    }
    std::stable_sort(script.events.begin(), script.events.end(),
                     [](const InputEvent& a, const InputEvent& b) { return a.t < b.t; });
    return script;
}

InputScript ScriptedInput::Load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        InputScript script;
        script.error = file.string() + ": cannot be read";
        return script;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), file.string());
}

ScriptedInput::ScriptedInput(std::vector<InputEvent> events) : events_(std::move(events)) {}

void ScriptedInput::Apply(double time) {
    if (releasePending_) {
        releasePending_ = false;
        pointerDown_ = false;
        Input::SetPointer(pointer_, false);
    }
    while (next_ < events_.size() && events_[next_].t <= time + kTimeSlack) {
        const InputEvent& e = events_[next_++];
        switch (e.type) {
            case InputEvent::Type::Down:
            case InputEvent::Type::Move:
            case InputEvent::Type::Up:
                pointer_ = Input::FromTopLeft(e.topLeft);
                if (e.type != InputEvent::Type::Move) pointerDown_ = e.type == InputEvent::Type::Down;
                Input::SetPointer(pointer_, pointerDown_);
                break;
            case InputEvent::Type::Press: {
                std::optional<Vec2> centre = Input::LocateControl(e.control);
                if (!centre) {
                    std::string problem = "scripted input line " + std::to_string(e.line) + ": no control named \"" +
                                          e.control + "\" on screen";
                    Log::Warning(problem);
                    problems_.push_back(std::move(problem));
                    break;
                }
                pointer_ = *centre;
                pointerDown_ = true;
                releasePending_ = true;
                Input::SetPointer(pointer_, true);
                break;
            }
            case InputEvent::Type::Key:
                Input::SetKey(e.key, e.down);
                break;
        }
    }
}

}  // namespace bz
