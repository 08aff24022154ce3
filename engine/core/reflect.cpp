/*
 * Holds the work of field loading that needs no template: number checks, path lookup, reading
 * records by their description, and the readers of colours, boundaries and method bindings. A
 * reader returns an empty string on success and otherwise a text describing the problem; the
 * record reader puts the member's name in front, so a nested problem comes out with its path.
 * Objects are found through the LoadContext and types through TypeRegistry, so both must be filled
 * before fields that name them are read.
 */
#include "engine/core/reflect.h"

#include <cfloat>
#include <cmath>
#include <sstream>

#include "engine/core/world.h"

namespace bz {

namespace detail {

namespace {
// A stream prints six significant digits without trailing zeros: 0.5 gives "0.5", where
// std::to_string would give "0.500000".
std::string Number(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}
}  // namespace

// Both limits are optional and inclusive. With min 0, max 3 and unit "s", 5 gives "5 s is outside
// 0 to 3 s". NaN fails both comparisons and so counts as in range; FitsFloat is what rejects it.
std::string RangeProblem(double v, const FieldOptions& o) {
    if ((o.min && v < *o.min) || (o.max && v > *o.max)) {
        const std::string unit = o.unit.empty() ? std::string() : " " + o.unit;
        return Number(v) + unit + " is outside " + (o.min ? Number(*o.min) : "-inf") + " to " +
               (o.max ? Number(*o.max) : "inf") + unit;
    }
    return {};
}

// Tested on the double, before narrowing: 1e39 is a finite double but past FLT_MAX, so it is
// refused.
bool FitsFloat(double v) { return std::isfinite(v) && std::fabs(v) <= static_cast<double>(FLT_MAX); }

// Fills out as it goes, so a bad third number leaves the first two written. Callers pass a local
// array and copy it only when the result is empty.
std::string ReadFloatArray(const nlohmann::json& j, float* out, int n) {
    std::string expected = "expected [" + std::string(n == 2 ? "x, y" : n == 3 ? "x, y, z" : "r, g, b, a") + "]";
    if (!j.is_array() || static_cast<int>(j.size()) != n) return expected;
    for (int i = 0; i < n; ++i) {
        if (!j[static_cast<size_t>(i)].is_number()) return expected;
        double v = j[static_cast<size_t>(i)].get<double>();
        if (!FitsFloat(v)) return "expected finite numbers within a float's range";
        out[i] = static_cast<float>(v);
    }
    return {};
}

// The last colon splits the text: "Canvas/Coins:Text" gives path "Canvas/Coins" and typeName
// "Text". Without a colon typeName is left untouched, so callers pass it in empty.
GameObject* ResolvePath(const nlohmann::json& j, LoadContext& ctx, std::string& typeName, std::string& problem) {
    if (!j.is_string()) {
        problem = "expected a path to an object in the same file";
        return nullptr;
    }
    std::string text = j.get<std::string>();
    std::string path = text;
    size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
        path = text.substr(0, colon);
        typeName = text.substr(colon + 1);
    }
    GameObject* go = ctx.FindObject(path);
    if (!go) problem = "no object at \"" + path + "\"";
    return go;
}

// Returns the first live component whose type is the named one or derives from it. "Transform" is
// matched by name against the object's own transform, so it is found even when the registry has no
// such type.
Component* FindComponentByTypeName(GameObject* go, std::string_view typeName) {
    const TypeInfo* wanted = TypeRegistry::Get().Find(typeName);
    for (const auto& c : go->components()) {
        if (c->destroyed()) continue;
        if (typeName == "Transform" && c.get() == go->transform()) return c.get();
        if (wanted && c->type() && c->type()->IsA(*wanted)) return c.get();
    }
    return nullptr;
}

namespace {

// For the SplineNode of the header's example: expected SplineNode {"position": .., "roll": ..}.
std::string ExpectedRecord(const RecordInfo& info) {
    std::string members;
    for (const MemberInfo& m : info.members) members += (members.empty() ? "\"" : ", \"") + m.name + "\": ..";
    std::string text = "expected " + info.name + " {" + members + "}";
    if (info.readsFromList) text += " or [" + info.MemberNames() + "]";
    return text;
}

// A member's problem below the record's path, with the member's unit or range when the
// problem does not already say it.
std::string MemberProblem(const MemberInfo& m, const std::string& problem) {
    return JoinFieldPath("." + m.name, WithOptions(problem, m.options));
}

}  // namespace

// Members go straight into out, so a failure can leave earlier ones set; FieldCodec<R>::Read
// therefore passes a fresh record and keeps it only on success. The list form needs exactly one
// value per member, in the order of description.
std::string ReadRecord(const RecordInfo& info, void* out, const nlohmann::json& j, LoadContext& ctx) {
    if (j.is_array() && info.readsFromList) {
        if (j.size() != info.members.size()) return ExpectedRecord(info);
        for (size_t i = 0; i < j.size(); ++i)
            if (auto p = info.members[i].read(out, j[i], ctx); !p.empty()) return MemberProblem(info.members[i], p);
        return {};
    }
    if (!j.is_object()) return ExpectedRecord(info);
    // Runs before any member is read, so a missing required member is reported ahead of a bad
    // value elsewhere.
    for (const MemberInfo& m : info.members)
        if (m.required && !j.contains(m.name))
            return JoinFieldPath("." + m.name, "missing; every " + info.name + " names it (" + DescribeValue(m) + ")");
    for (auto it = j.begin(); it != j.end(); ++it) {
        const MemberInfo* m = info.FindMember(it.key());
        if (!m)
            return JoinFieldPath("." + it.key(),
                                 info.name + " has no member \"" + it.key() + "\" (" + info.MemberNames() + ")");
        if (auto p = m->read(out, *it, ctx); !p.empty()) return MemberProblem(*m, p);
    }
    return {};
}

nlohmann::json WriteRecord(const RecordInfo& info, const void* record) {
    nlohmann::json j = nlohmann::json::object();
    for (const MemberInfo& m : info.members) j[m.name] = m.write(record);
    return j;
}

// Touches described members only; the codec assigns the whole record first.
void CopyRecordMembers(const RecordInfo& info, const void* from, void* to, const CopyMap& map) {
    for (const MemberInfo& m : info.members) m.copy(from, to, map);
}

}  // namespace detail

std::string FieldCodec<ColorRGBA>::Read(ColorRGBA& out, const nlohmann::json& j, LoadContext&, const FieldOptions&) {
    if (j.is_string()) {
        // "#rrggbb" or "#rrggbbaa"
        std::string s = j.get<std::string>();
        // The digits are checked before std::stoul, which would otherwise throw on a text without
        // digits or stop quietly at the first bad one.
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#' &&
            s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
            unsigned long v = std::stoul(s.substr(1), nullptr, 16);
            if (s.size() == 7) {
                out = ColorRGBA::Hex(static_cast<unsigned>(v));
            } else {
                // The last two digits are alpha: "#ff000080" splits into 0xff0000 and 0x80, so
                // alpha is 128 / 255, about 0.5.
                out = ColorRGBA::Hex(static_cast<unsigned>(v >> 8), static_cast<float>(v & 0xff) / 255.0f);
            }
            return {};
        }
        return "expected [r, g, b, a] or \"#rrggbb\"";
    }
    // Three numbers are taken as r, g, b with full alpha.
    if (j.is_array() && j.size() == 3) {
        float v[3];
        if (auto p = detail::ReadFloatArray(j, v, 3); !p.empty()) return "expected [r, g, b, a] or \"#rrggbb\"";
        out = {v[0], v[1], v[2], 1.0f};
        return {};
    }
    float v[4];
    if (auto p = detail::ReadFloatArray(j, v, 4); !p.empty()) return "expected [r, g, b, a] or \"#rrggbb\"";
    out = {v[0], v[1], v[2], v[3]};
    return {};
}

std::string FieldCodec<WorldBoundaries>::Read(WorldBoundaries& out, const nlohmann::json& j, LoadContext&,
                                              const FieldOptions&) {
    if (!j.is_object()) return "expected {\"xMin\": .., \"xMax\": .., \"yMin\": .., \"yMax\": .., \"zMin\": .., \"zMax\": ..}";
    // Starts from the current values, so boundaries the file leaves out keep theirs, and works on
    // a copy, so an error halfway changes nothing.
    WorldBoundaries b = out;
    std::pair<const char*, float*> names[] = {{"xMin", &b.xMin}, {"xMax", &b.xMax}, {"yMin", &b.yMin},
                                              {"yMax", &b.yMax}, {"zMin", &b.zMin}, {"zMax", &b.zMax}};
    for (auto it = j.begin(); it != j.end(); ++it) {
        float* slot = nullptr;
        for (auto& [n, p] : names)
            if (it.key() == n) slot = p;
        if (!slot) return "unknown boundary \"" + it.key() + "\" (xMin, xMax, yMin, yMax, zMin, zMax)";
        if (!it.value().is_number() || !detail::FitsFloat(it.value().get<double>()))
            return it.key() + ": expected a number";
        *slot = static_cast<float>(it.value().get<double>());
    }
    out = b;
    return {};
}

nlohmann::json FieldCodec<WorldBoundaries>::Write(const WorldBoundaries& b) {
    return {{"xMin", b.xMin}, {"xMax", b.xMax}, {"yMin", b.yMin}, {"yMax", b.yMax}, {"zMin", b.zMin}, {"zMax", b.zMax}};
}

// Type and method are checked here, so a misspelt name is reported at load and not when the button
// is pressed. Whether the target carries such a component is left to Invoke.
std::string FieldCodec<MethodBinding>::Read(MethodBinding& out, const nlohmann::json& j, LoadContext& ctx,
                                            const FieldOptions&) {
    if (!j.is_string()) return "expected \"Type.Method\"";
    std::string text = j.get<std::string>();
    MethodBinding b;
    std::string call = text;
    size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
        std::string path = text.substr(0, colon);
        call = text.substr(colon + 1);
        GameObject* go = ctx.FindObject(path);
        if (!go) return "no object at \"" + path + "\"";
        b.target = go;
    }
    // In "MenuManager.PlayGame" the first dot parts type from method; a text with nothing before
    // or after the dot is refused.
    size_t dot = call.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 >= call.size()) return "expected \"Type.Method\"";
    b.typeName = call.substr(0, dot);
    b.method = call.substr(dot + 1);
    const TypeInfo* type = TypeRegistry::Get().Find(b.typeName);
    if (!type) return "no component type \"" + b.typeName + "\"";
    if (!type->FindMethod(b.method)) return b.typeName + " has no method \"" + b.method + "\"";
    out = std::move(b);
    return {};
}

}  // namespace bz
