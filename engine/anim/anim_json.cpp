/*
 * Turns parsed JSON into animation clips and animator controllers, checking each value on the way
 * in. Small readers take one JSON value each, write the result through a reference and return an
 * empty string, or return a problem text. Their callers put the place in front of that text, so
 * "expected a number" comes out as "states[1].speed: expected a number". Both loaders fill a local
 * object and move it into the output as their last step, so an early return cannot leave the
 * output half changed.
 */
#include "engine/anim/anim_json.h"

#include <cfloat>
#include <cmath>
#include <initializer_list>

#include <nlohmann/json.hpp>

namespace bz {

namespace {

using nlohmann::json;

// Reports the first key that is not in the list. Callers check is_object() first, because key() on
// the iterator of a JSON list throws.
std::string UnknownKey(const json& j, std::initializer_list<const char*> known) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool ok = false;
        for (const char* k : known) ok = ok || it.key() == k;
        if (!ok) return "unknown key \"" + it.key() + "\"";
    }
    return {};
}

// Integers and fractions both pass. The range is checked while the value is still a double, so
// 1e39 is refused here instead of turning into infinity in the cast below. On a problem `out`
// keeps its value.
std::string ReadNumber(const json& j, float& out) {
    if (!j.is_number()) return "expected a number";
    double v = j.get<double>();
    // Values are floats: a double beyond their range would become infinity.
    if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(FLT_MAX))
        return "expected a finite number within a float's range";
    out = static_cast<float>(v);
    return {};
}

// The count must match exactly. If a later element is bad, the earlier ones have already been
// written, so callers pass a scratch array and copy it only on success.
std::string ReadFloats(const json& j, float* out, size_t n) {
    if (!j.is_array() || j.size() != n) return "expected a list of " + std::to_string(n) + " numbers";
    for (size_t i = 0; i < n; ++i)
        if (auto p = ReadNumber(j[i], out[i]); !p.empty()) return p;
    return {};
}

// Keys of one kind: [{"time": t, "value": v}, ...], times not going backwards.
template <class Key, class ReadValue>
std::string ReadKeys(const json& j, std::vector<Key>& out, const std::string& where, ReadValue readValue) {
    if (!j.is_array()) return where + ": expected a list of keys";
    // Keys gather here first, so `out` is replaced only when the whole list is good.
    std::vector<Key> keys;
    for (size_t i = 0; i < j.size(); ++i) {
        const std::string at = where + "[" + std::to_string(i) + "]";
        const json& k = j[i];
        if (!k.is_object()) return at + ": expected {\"time\": ..., \"value\": ...}";
        if (auto p = UnknownKey(k, {"time", "value"}); !p.empty()) return at + ": " + p;
        // This has to come before k["time"] and k["value"]: k is const, and operator[] on a const
        // object needs the key to exist.
        if (!k.contains("time") || !k.contains("value")) return at + ": needs \"time\" and \"value\"";
        Key key;
        if (auto p = ReadNumber(k["time"], key.time); !p.empty()) return at + ".time: " + p;
        if (key.time < 0.0f) return at + ".time: must be 0 or more seconds";
        // Equal times are allowed and make a jump: with keys at 0, 1 and 1, the value runs towards
        // the second key until time 1 and takes the third from there on. Sampling searches by
        // time, so the order must hold.
        if (!keys.empty() && key.time < keys.back().time) return at + ": time goes backwards";
        if (auto p = readValue(k["value"], key.value); !p.empty()) return at + ".value: " + p;
        keys.push_back(key);
    }
    out = std::move(keys);
    return {};
}

std::string ReadVec3(const json& j, Vec3& v) {
    float f[3];
    if (auto p = ReadFloats(j, f, 3); !p.empty()) return p;
    v = {f[0], f[1], f[2]};
    return {};
}

// The length of the list picks the form: four numbers are a quaternion, three are Euler degrees.
std::string ReadRotation(const json& j, Quat& q) {
    float f[4];
    if (j.is_array() && j.size() == 4) {
        if (auto p = ReadFloats(j, f, 4); !p.empty()) return p;
        Quat raw{f[0], f[1], f[2], f[3]};
        // Dot gives the squared length, so anything shorter than 0.0001 counts as zero, having no
        // usable direction to normalise. Other lengths are accepted: [0, 0, 0, 2] becomes [0, 0,
        // 0, 1].
        if (Dot(raw, raw) < 1e-8f) return "a rotation [x, y, z, w] cannot be all zero";
        q = raw.Normalized();
        return {};
    }
    // Checked here although ReadFloats checks the count too, so that the message can name both
    // accepted forms.
    if (!j.is_array() || j.size() != 3) return "expected Euler degrees [x, y, z] or a rotation [x, y, z, w]";
    if (auto p = ReadFloats(j, f, 3); !p.empty()) return p;
    q = Quat::Euler(f[0], f[1], f[2]);
    return {};
}

// Strict on purpose of type: 0, 1 and "true" are refused.
std::string ReadBool(const json& j, bool& out) {
    if (!j.is_boolean()) return "expected true or false";
    out = j.get<bool>();
    return {};
}

std::string ReadString(const json& j, std::string& out) {
    if (!j.is_string()) return "expected a text in quotes";
    out = j.get<std::string>();
    return {};
}

// Reads j[key] with `read` when the key is there; a problem comes back as
// "<prefix><key>: <problem>".
template <class T, class Read>
std::string ReadOptional(const json& j, const char* key, T& out, Read read, const std::string& prefix = {}) {
    auto it = j.find(key);
    // A missing key leaves `out` at the value the caller gave it, which is how defaults work. A
    // key that is present but null still goes to `read`, and the readers here refuse null.
    if (it == j.end()) return {};
    if (auto p = read(*it, out); !p.empty()) return prefix + key + ": " + p;
    return {};
}

}  // namespace

std::string LoadClip(const json& j, AnimationClip& out) {
    if (!j.is_object()) return "a clip must be an object {...}";
    if (auto p = UnknownKey(j, {"name", "length", "loop", "tracks"}); !p.empty()) return p;
    AnimationClip clip;
    // Only the name carries over from `out`; any other field missing from the JSON takes the
    // default of a new clip, not the old value.
    clip.name = out.name;
    if (auto p = ReadOptional(j, "name", clip.name, ReadString); !p.empty()) return p;
    if (auto p = ReadOptional(j, "length", clip.length, ReadNumber); !p.empty()) return p;
    // 0 is valid and makes Duration() use the time of the last key.
    if (clip.length < 0.0f) return "length: must be 0 or more seconds";
    if (auto p = ReadOptional(j, "loop", clip.loop, ReadBool); !p.empty()) return p;
    if (j.contains("tracks")) {
        const json& tracks = j["tracks"];
        if (!tracks.is_array()) return "tracks: expected a list [...]";
        for (size_t i = 0; i < tracks.size(); ++i) {
            const std::string where = "tracks[" + std::to_string(i) + "]";
            const json& t = tracks[i];
            if (!t.is_object()) return where + ": expected an object {...}";
            if (auto p = UnknownKey(t, {"path", "position", "rotation", "scale"}); !p.empty()) return where + ": " + p;
            TransformTrack track;
            if (auto p = ReadOptional(t, "path", track.path, ReadString, where + "."); !p.empty()) return p;
            // A track without "path" has the path "", so two such tracks clash here as well.
            if (clip.FindTrack(track.path)) return where + ": a second track for path \"" + track.path + "\"";
            if (t.contains("position"))
                if (auto p = ReadKeys(t["position"], track.position, where + ".position", ReadVec3); !p.empty()) return p;
            if (t.contains("rotation"))
                if (auto p = ReadKeys(t["rotation"], track.rotation, where + ".rotation", ReadRotation); !p.empty())
                    return p;
            if (t.contains("scale"))
                if (auto p = ReadKeys(t["scale"], track.scale, where + ".scale", ReadVec3); !p.empty()) return p;
            // Added only once complete, so the FindTrack check above compares a track with the
            // earlier ones and not with itself.
            clip.tracks.push_back(std::move(track));
        }
    }
    out = std::move(clip);
    return {};
}

std::string LoadAnimatorController(const json& j, AnimatorController& out, const ClipLookup& findClip) {
    if (!j.is_object()) return "an animator must be an object {...}";
    if (auto p = UnknownKey(j, {"name", "parameters", "entry", "states", "transitions"}); !p.empty()) return p;
    AnimatorController c;
    c.name = out.name;
    if (auto p = ReadOptional(j, "name", c.name, ReadString); !p.empty()) return p;
    if (j.contains("parameters")) {
        const json& params = j["parameters"];
        if (!params.is_object()) return "parameters: expected {\"name\": false, ...}";
        for (auto it = params.begin(); it != params.end(); ++it) {
            bool v = false;
            if (auto p = ReadBool(it.value(), v); !p.empty()) return "parameters." + it.key() + ": " + p;
            c.AddParameter(it.key(), v);
        }
    }
    // Kept as a name only, since the states have not been read yet.
    if (auto p = ReadOptional(j, "entry", c.entryState, ReadString); !p.empty()) return p;
    if (j.contains("states")) {
        const json& states = j["states"];
        if (!states.is_array()) return "states: expected a list [...]";
        for (size_t i = 0; i < states.size(); ++i) {
            const std::string where = "states[" + std::to_string(i) + "]";
            const json& s = states[i];
            if (!s.is_object()) return where + ": expected an object {...}";
            if (auto p = UnknownKey(s, {"name", "clip", "speed"}); !p.empty()) return where + ": " + p;
            AnimatorState state;
            if (!s.contains("name")) return where + ": needs a \"name\"";
            if (auto p = ReadString(s["name"], state.name); !p.empty()) return where + ".name: " + p;
            // A null clip means the same as no clip: the state is valid and has nothing to play.
            if (s.contains("clip") && !s["clip"].is_null()) {
                std::string clipName;
                if (auto p = ReadString(s["clip"], clipName); !p.empty()) return where + ".clip: " + p;
                // An empty std::function tests false, which selects the registry. Either way the
                // clip must be available before the controller is loaded, because the pointer is
                // resolved now.
                state.clip = findClip ? findClip(clipName) : AssetRegistry::Get().Find<AnimationClip>(clipName);
                if (!state.clip) return where + ".clip: no clip named \"" + clipName + "\"";
            }
            if (auto p = ReadOptional(s, "speed", state.speed, ReadNumber, where + "."); !p.empty()) return p;
            c.states.push_back(std::move(state));
        }
    }
    if (j.contains("transitions")) {
        const json& ts = j["transitions"];
        if (!ts.is_array()) return "transitions: expected a list [...]";
        for (size_t i = 0; i < ts.size(); ++i) {
            const std::string where = "transitions[" + std::to_string(i) + "]";
            const json& t = ts[i];
            if (!t.is_object()) return where + ": expected an object {...}";
            if (auto p = UnknownKey(t, {"from", "to", "when", "blend", "exitTime"}); !p.empty()) return where + ": " + p;
            AnimatorTransition tr;
            // Like "name" in a state, both keys must be known to exist before operator[] is used
            // on the const object.
            if (!t.contains("from") || !t.contains("to")) return where + ": needs \"from\" and \"to\"";
            if (auto p = ReadString(t["from"], tr.from); !p.empty()) return where + ".from: " + p;
            if (auto p = ReadString(t["to"], tr.to); !p.empty()) return where + ".to: " + p;
            if (t.contains("when")) {
                const json& when = t["when"];
                if (!when.is_object()) return where + ".when: expected {\"parameter\": true, ...}";
                for (auto it = when.begin(); it != when.end(); ++it) {
                    // The true is a placeholder that ReadBool overwrites. Each entry becomes one
                    // condition, and the animator requires all of them to hold.
                    AnimatorCondition cond{it.key(), true};
                    if (auto p = ReadBool(it.value(), cond.value); !p.empty())
                        return where + ".when." + it.key() + ": " + p;
                    tr.conditions.push_back(std::move(cond));
                }
            }
            if (auto p = ReadOptional(t, "blend", tr.blendSeconds, ReadNumber, where + "."); !p.empty()) return p;
            if (auto p = ReadOptional(t, "exitTime", tr.exitTime, ReadNumber, where + "."); !p.empty()) return p;
            c.transitions.push_back(std::move(tr));
        }
    }
    // Runs once everything has been read, so "entry" and the transitions may be written before the
    // states they name.
    if (auto p = c.Validate(); !p.empty()) return p;
    out = std::move(c);
    return {};
}

}  // namespace bz
