/*
 * Stores a material's named colours and converts materials to and from JSON. LoadMaterial checks
 * each key as it goes, using ReadColor for colours and ParseShading for the shading name, and
 * reports the first problem as text. SaveMaterial writes the same keys back through WriteColor and
 * ShadingName. An empty string means success throughout the loading path.
 */
#include "engine/render/material.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

namespace bz {

void Material::SetColor(std::string_view name, const ColorRGBA& c) {
    // The main colour lives only in `color`. Were it also put in colors_, the two could disagree
    // and SaveMaterial would write it twice.
    if (name == "_Color") {
        color = c;
        return;
    }
    // The map's std::less<> lets find take the string_view directly; a std::string is built only
    // for a new name.
    auto it = colors_.find(name);
    if (it != colors_.end())
        it->second = c;
    else
        colors_.emplace(std::string(name), c);
}

ColorRGBA Material::GetColor(std::string_view name) const {
    if (name == "_Color") return color;
    auto it = colors_.find(name);
    return it != colors_.end() ? it->second : ColorRGBA::Black();
}

bool Material::HasProperty(std::string_view name) const { return name == "_Color" || colors_.count(name) > 0; }

const char* ShadingName(Shading s) {
    switch (s) {
        case Shading::Lit: return "Lit";
        case Shading::Unlit: return "Unlit";
        case Shading::Emissive: return "Emissive";
        case Shading::Transparent: return "Transparent";
    }
    // Reached only by a value outside the enum.
    return nullptr;
}

bool ParseShading(std::string_view name, Shading& out) {
    // Comparing with ShadingName keeps both directions on one spelling, but a new enumerator has
    // to be added to this list too. On failure `out` is untouched.
    for (Shading s : {Shading::Lit, Shading::Unlit, Shading::Emissive, Shading::Transparent})
        if (name == ShadingName(s)) {
            out = s;
            return true;
        }
    return false;
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string ReadColor(const nlohmann::json& j, ColorRGBA& out) {
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return "expected \"#rrggbb\" or \"#rrggbbaa\"";
        float ch[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        // Two digits make one channel: "#ff3333" gives 1.0, 0.2 and 0.2, and alpha keeps its
        // initial 1. The length check above ensures that s[i + 1] exists.
        for (size_t i = 1, k = 0; i < s.size(); i += 2, ++k) {
            int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
            if (hi < 0 || lo < 0) return "\"" + s + "\" is not a hex colour";
            ch[k] = (hi * 16 + lo) / 255.0f;
        }
        out = {ch[0], ch[1], ch[2], ch[3]};
        return {};
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return "expected [r, g, b] or [r, g, b, a]";
    float ch[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return "expected numbers in the colour";
        double v = j[i].get<double>();
        // There is no cap at 1: [2, 0, 0] loads as it is.
        if (!std::isfinite(v) || v < 0.0) return "colour channels must be 0 or more";
        // Channels are floats: a double beyond their range would become infinity.
        if (v > static_cast<double>(FLT_MAX)) return "colour channels must be within a float's range";
        ch[i] = static_cast<float>(v);
    }
    out = {ch[0], ch[1], ch[2], ch[3]};
    return {};
}

nlohmann::json WriteColor(const ColorRGBA& c) { return {c.r, c.g, c.b, c.a}; }

}  // namespace

std::string LoadMaterial(const nlohmann::json& j, Material& out) {
    if (!j.is_object()) return "a material is an object {\"name\": ..., \"color\": ...}";
    // Everything is read into a fresh material, so an error leaves `out` alone, and on success
    // keys absent from the file take their defaults instead of keeping what `out` had.
    Material m;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const nlohmann::json& v = it.value();
        if (key == "name") {
            if (!v.is_string() || v.get_ref<const std::string&>().empty()) return "name: expected a non-empty text";
            m.name = v.get<std::string>();
        } else if (key == "shading") {
            if (!v.is_string() || !ParseShading(v.get_ref<const std::string&>(), m.shading))
                return "shading: expected one of Lit, Unlit, Emissive, Transparent";
        } else if (key == "color") {
            if (auto p = ReadColor(v, m.color); !p.empty()) return "color: " + p;
        } else if (key == "smoothness") {
            if (!v.is_number() || v.get<double>() < 0.0 || v.get<double>() > 1.0)
                return "smoothness: expected a number from 0 to 1";
            m.smoothness = v.get<float>();
        } else if (key == "colors") {
            if (!v.is_object()) return "colors: expected an object of name: colour";
            for (auto c = v.begin(); c != v.end(); ++c) {
                ColorRGBA col;
                if (auto p = ReadColor(c.value(), col); !p.empty()) return "colors: " + c.key() + ": " + p;
                m.SetColor(c.key(), col);
            }
        } else {
            // Unknown keys are errors, so a misspelt one is reported instead of being silently
            // ignored.
            return key + ": unknown key (name, shading, color, smoothness, colors)";
        }
    }
    if (m.name.empty()) return "name: missing";
    out = std::move(m);
    return {};
}

// Give the material a name first, since LoadMaterial refuses an empty one. The colours always
// include _Color2 and _EmissionColor, even at their defaults.
nlohmann::json SaveMaterial(const Material& m) {
    nlohmann::json j;
    j["name"] = m.name;
    j["shading"] = ShadingName(m.shading);
    j["color"] = WriteColor(m.color);
    j["smoothness"] = m.smoothness;
    nlohmann::json colors = nlohmann::json::object();
    for (const auto& [name, c] : m.extraColors()) colors[name] = WriteColor(c);
    j["colors"] = colors;
    return j;
}

}  // namespace bz
