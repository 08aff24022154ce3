/*
 * Converts component field values to and from JSON. The Read functions return an empty string on
 * success or a sentence naming the problem, so a bad value becomes a message for whoever wrote the
 * file rather than an exception. Plain values are read from the JSON alone; references to objects
 * and assets are looked up through the LoadContext, and type and method names through the
 * TypeRegistry. Records are walked member by member through their RecordInfo, each member bringing
 * its own read, write and copy functions. Single-value readers assign their output only after
 * their checks pass, while ReadRecord fills its record as it goes.
 */
#include "engine/core/reflect.h"

#include <nlohmann/json.hpp>

#include <cfloat>
#include <cmath>
#include <sstream>

#include "engine/core/world.h"

namespace bz {

namespace detail {

namespace {
// Formats for messages only: a default stream keeps six significant digits, so 0.5 gives "0.5" but
// 1234567 gives "1.23457e+06".
std::string Number(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}
}  // namespace

// Both bounds are inclusive and either may be absent. With min 0, max 10 and unit "m", 10 passes
// and 12 gives "12 m is outside 0 to 10 m"; without a max the text ends in "to inf m".
std::string RangeProblem(double v, const FieldOptions& o) {
    if ((o.min && v < *o.min) || (o.max && v > *o.max)) {
        const std::string unit = o.unit.empty() ? std::string() : " " + o.unit;
        return Number(v) + unit + " is outside " + (o.min ? Number(*o.min) : "-inf") + " to " +
               (o.max ? Number(*o.max) : "inf") + unit;
    }
    return {};
}

// Must be asked before narrowing a double to float: converting a value beyond float's range is
// undefined behaviour in C++.
bool FitsFloat(double v) { return std::isfinite(v) && std::fabs(v) <= static_cast<double>(FLT_MAX); }

// Reads exactly n numbers; n is 2, 3 or 4 and also picks the wording of the error. Elements are
// stored as they are checked, so a failure at the third leaves the first two written. Callers
// therefore pass a local array and copy it on success.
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

// Splits "path:Type" and looks up the path. Null is returned exactly when problem is set. typeName
// is written only if the text has a colon, so callers pass it in empty and read "still empty" as
// "no type asked for".
GameObject* ResolvePath(const nlohmann::json& j, LoadContext& ctx, std::string& typeName, std::string& problem) {
    if (!j.is_string()) {
        problem = "expected a path to an object in the same file";
        return nullptr;
    }
    std::string text = j.get<std::string>();
    std::string path = text;
    // The last colon separates the type, so "A:B:Door" means type "Door" on the object at "A:B".
    size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
        path = text.substr(0, colon);
        typeName = text.substr(colon + 1);
    }
    GameObject* go = ctx.FindObject(path);
    if (!go) problem = "no object at \"" + path + "\"";
    return go;
}

// Returns the first live match in component order. Transform is recognised by identity with the
// object's own transform, so that name works even when the registry has no entry for it. Other
// names must be registered, and IsA decides the match rather than equality of types.
Component* FindComponentByTypeName(GameObject* go, std::string_view typeName) {
    const TypeInfo* wanted = TypeRegistry::Get().Find(typeName);
    for (const auto& c : go->components()) {
        if (c->destroyed()) continue;
        if (typeName == "Transform" && c.get() == go->transform()) return c.get();
        if (wanted && c->type() && c->type()->IsA(*wanted)) return c.get();
    }
    return nullptr;
}

// Accepts names only, never the underlying number. e is null for an enumeration that was not
// registered, which is reported here instead of being dereferenced.
std::string ReadEnum(const EnumInfo* e, const std::type_info& type, int& out, const nlohmann::json& j) {
    if (!e) return "enumeration " + PrettyTypeName(type) + " is not registered";
    if (!j.is_string()) return "expected one of the names of " + e->name;
    auto v = e->ValueOf(j.get<std::string>());
    if (!v) {
        std::string names;
        // Lists every accepted name, so the message itself shows what may be written instead.
        for (auto& [n, _] : e->values) names += (names.empty() ? "" : ", ") + n;
        return "\"" + j.get<std::string>() + "\" is not a value of " + e->name + " (" + names + ")";
    }
    out = *v;
    return {};
}

// A value without a name, or an enumeration that is not registered, is written as its bare number.
void WriteEnum(const EnumInfo* e, int value, nlohmann::json& out) {
    const std::string* n = e ? e->NameOf(value) : nullptr;
    out = n ? nlohmann::json(*n) : nlohmann::json(value);
}

// Shared by all component types: cast narrows a Component to the wanted type or gives null, and
// find looks for that type on an object. "Door:Lock" picks the component by its type name and then
// casts it; plain "Door" leaves the choice to find. JSON null clears the reference, and out is
// untouched on an error.
std::string ReadComponentRef(const nlohmann::json& j, LoadContext& ctx, const std::string& wanted,
                             Component* (*cast)(Component*), Component* (*find)(GameObject*), Component*& out) {
    if (j.is_null()) {
        out = nullptr;
        return {};
    }
    std::string typeName, problem;
    GameObject* go = ResolvePath(j, ctx, typeName, problem);
    if (!go) return problem;
    Component* found = nullptr;
    if (!typeName.empty()) {
        Component* c = FindComponentByTypeName(go, typeName);
        if (!c) return "no " + typeName + " on \"" + j.get<std::string>() + "\"";
        found = cast(c);
        if (!found) return typeName + " is not a " + wanted;
    } else {
        found = find(go);
    }
    // Only the find branch can arrive here with null, as the named branch has already returned its
    // own message.
    if (!found) return "no " + wanted + " on \"" + j.get<std::string>() + "\"";
    out = found;
    return {};
}

void WriteObjectName(const GameObject* go, nlohmann::json& out) {
    out = go ? nlohmann::json(go->name()) : nlohmann::json();
}

// JSON null clears the asset. A problem reported by the context, when there is one, takes
// precedence over the general "no such name" text.
std::string ReadAsset(const char* kind, const nlohmann::json& j, LoadContext& ctx, std::shared_ptr<Asset>& out) {
    if (j.is_null()) {
        out = nullptr;
        return {};
    }
    if (!j.is_string()) return std::string("expected the name of a ") + kind;
    std::string problem;
    auto a = ctx.FindAsset(kind, j.get<std::string>(), problem);
    if (!a) return problem.empty() ? std::string("no ") + kind + " named \"" + j.get<std::string>() + "\"" : problem;
    out = std::move(a);
    return {};
}

void WriteAssetName(const Asset* asset, nlohmann::json& out) {
    out = asset ? nlohmann::json(asset->name) : nlohmann::json();
}

std::string ListLength(const nlohmann::json& j, size_t& n) {
    if (!j.is_array()) return "expected a list [...]";
    n = j.size();
    return {};
}

// i must be below the length ListLength gave: indexing a const JSON array is not bounds checked.
const nlohmann::json& ListItem(const nlohmann::json& j, size_t i) { return j[i]; }

void StartList(nlohmann::json& out) { out = nlohmann::json::array(); }

// Appends a null placeholder for the caller to fill in. The reference lasts only until the next
// append, which may move the list's storage.
nlohmann::json& AppendItem(nlohmann::json& list) {
    list.push_back(nullptr);
    return list.back();
}

namespace {

// Builds the hint from the registered members, for example: expected Wave {"count": .., "delay":
// ..}, followed by the list form if the record has one.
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

// Takes an object with named members or, where the record allows it, a list in member order.
// Members are read straight into out: after an error, those read earlier keep their new values,
// and optional members not named in an object keep what out held before.
std::string ReadRecord(const RecordInfo& info, void* out, const nlohmann::json& j, LoadContext& ctx) {
    if (j.is_array() && info.readsFromList) {
        // List items are known only by position, so none may be left out, not even optional ones.
        if (j.size() != info.members.size()) return ExpectedRecord(info);
        for (size_t i = 0; i < j.size(); ++i)
            if (auto p = info.members[i].read(out, j[i], ctx); !p.empty()) return MemberProblem(info.members[i], p);
        return {};
    }
    if (!j.is_object()) return ExpectedRecord(info);
    // Checked before anything is read, so a missing required member leaves the record unchanged.
    for (const MemberInfo& m : info.members)
        if (m.required && !j.contains(m.name))
            return JoinFieldPath("." + m.name, "missing; every " + info.name + " names it (" + DescribeValue(m) + ")");
    // Walks the file's keys rather than the record's members, so that a misspelt key is reported
    // instead of ignored.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const MemberInfo* m = info.FindMember(it.key());
        if (!m)
            return JoinFieldPath("." + it.key(),
                                 info.name + " has no member \"" + it.key() + "\" (" + info.MemberNames() + ")");
        if (auto p = m->read(out, *it, ctx); !p.empty()) return MemberProblem(*m, p);
    }
    return {};
}

void WriteRecord(const RecordInfo& info, const void* record, nlohmann::json& out) {
    out = nlohmann::json::object();
    // Indexing by name creates a null entry, which the member's writer then fills.
    for (const MemberInfo& m : info.members) m.writeTo(record, out[m.name]);
}

// from and to must both point to the record type that info describes; nothing checks the untyped
// pointers.
void CopyRecordMembers(const RecordInfo& info, const void* from, void* to, const CopyMap& map) {
    for (const MemberInfo& m : info.members) m.copy(from, to, map);
}

std::string ReadValue(bool& out, const nlohmann::json& j, const FieldOptions&) {
    if (!j.is_boolean()) return "expected true or false";
    out = j.get<bool>();
    return {};
}
void WriteValue(bool v, nlohmann::json& out) { out = v; }

std::string ReadValue(int& out, const nlohmann::json& j, const FieldOptions& o) {
    // 3.0 is refused as well, because the JSON library stores it as a floating-point number.
    if (!j.is_number_integer()) return "expected a whole number";
    // Unsigned values past the signed range would wrap when read as signed.
    if (j.is_number_unsigned() && j.get<unsigned long long>() > static_cast<unsigned long long>(INT32_MAX))
        return "expected a 32-bit whole number";
    // The parser stores non-negative integers as unsigned, so 3000000000 was stopped above;
    // -3000000000 is stopped here.
    long long v = j.get<long long>();
    if (v < INT32_MIN || v > INT32_MAX) return "expected a 32-bit whole number";
    if (auto p = detail::RangeProblem(static_cast<double>(v), o); !p.empty()) return p;
    out = static_cast<int>(v);
    return {};
}
void WriteValue(int v, nlohmann::json& out) { out = v; }

std::string ReadValue(float& out, const nlohmann::json& j, const FieldOptions& o) {
    if (!j.is_number()) return "expected a number";
    double v = j.get<double>();
    // A designer range says more than the float limit, so it is checked first.
    if (auto p = detail::RangeProblem(v, o); !p.empty()) return p;
    if (!detail::FitsFloat(v)) return "expected a finite number within a float's range";
    out = static_cast<float>(v);
    return {};
}
// Stored as a double, so 0.1f is written as 0.10000000149011612; narrowing it on reading gives the
// same float back.
void WriteValue(float v, nlohmann::json& out) { out = v; }

std::string ReadValue(std::string& out, const nlohmann::json& j, const FieldOptions&) {
    if (!j.is_string()) return "expected a text in quotes";
    out = j.get<std::string>();
    return {};
}
void WriteValue(const std::string& v, nlohmann::json& out) { out = v; }

std::string ReadValue(Vec2& out, const nlohmann::json& j, const FieldOptions&) {
    float v[2];
    if (auto p = detail::ReadFloatArray(j, v, 2); !p.empty()) return p;
    out = {v[0], v[1]};
    return {};
}
void WriteValue(const Vec2& v, nlohmann::json& out) { out = {v.x, v.y}; }

std::string ReadValue(Vec3& out, const nlohmann::json& j, const FieldOptions&) {
    float v[3];
    if (auto p = detail::ReadFloatArray(j, v, 3); !p.empty()) return p;
    out = {v[0], v[1], v[2]};
    return {};
}
void WriteValue(const Vec3& v, nlohmann::json& out) { out = {v.x, v.y, v.z}; }

std::string ReadValue(ColorRGBA& out, const nlohmann::json& j, const FieldOptions&) {
    if (j.is_string()) {
        // "#rrggbb" or "#rrggbbaa"
        std::string s = j.get<std::string>();
        // The length and digit checks come first so that stoul cannot throw: it sees six or eight
        // hex digits and nothing else.
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#' &&
            s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
            unsigned long v = std::stoul(s.substr(1), nullptr, 16);
            if (s.size() == 7) {
                out = ColorRGBA::Hex(static_cast<unsigned>(v));
            } else {
                // The last two digits are alpha: "#ff800080" splits into colour 0xff8000 and alpha
                // 128 / 255, about 0.5.
                out = ColorRGBA::Hex(static_cast<unsigned>(v >> 8), static_cast<float>(v & 0xff) / 255.0f);
            }
            return {};
        }
        return "expected [r, g, b, a] or \"#rrggbb\"";
    }
    // Three numbers are a colour without alpha, which becomes opaque.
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

void WriteValue(const ColorRGBA& c, nlohmann::json& out) {
    out = {c.r, c.g, c.b, c.a};
}

std::string ReadValue(WorldBoundaries& out, const nlohmann::json& j, const FieldOptions&) {
    if (!j.is_object()) return "expected {\"xMin\": .., \"xMax\": .., \"yMin\": .., \"yMax\": .., \"zMin\": .., \"zMax\": ..}";
    // Works on a copy, so {"xMin": -5} changes one side and keeps the other five, and an error in
    // a later key leaves out as it was.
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

void WriteValue(const WorldBoundaries& b, nlohmann::json& out) {
    out = {{"xMin", b.xMin}, {"xMax", b.xMax}, {"yMin", b.yMin}, {"yMax", b.yMax}, {"zMin", b.zMin}, {"zMax", b.zMax}};
}

}  // namespace detail

std::string FieldCodec<Ref<GameObject>>::Read(Ref<GameObject>& out, const nlohmann::json& j, LoadContext& ctx,
                                              const FieldOptions&) {
    if (j.is_null()) {
        out = nullptr;
        return {};
    }
    // typeName is needed only for the call; a type after the colon does not affect which object is
    // referenced.
    std::string typeName, problem;
    GameObject* go = detail::ResolvePath(j, ctx, typeName, problem);
    if (!go) return problem;
    out = go;
    return {};
}

// Reads "Type.Method" or "path:Type.Method". Type and method are checked against the registry, so
// a misspelt name fails on loading rather than when the binding is invoked. The component type
// must be registered by then. Whether the target object carries such a component is not checked
// here.
std::string FieldCodec<MethodBinding>::Read(MethodBinding& out, const nlohmann::json& j, LoadContext& ctx,
                                            const FieldOptions&) {
    if (!j.is_string()) return "expected \"Type.Method\"";
    std::string text = j.get<std::string>();
    MethodBinding b;
    std::string call = text;
    // The path is cut off before the dot is sought, so dots in object names do not disturb the
    // split into type and method.
    size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
        std::string path = text.substr(0, colon);
        call = text.substr(colon + 1);
        GameObject* go = ctx.FindObject(path);
        if (!go) return "no object at \"" + path + "\"";
        b.target = go;
    }
    size_t dot = call.find('.');
    // Refuses "Menu", ".Play" and "Menu.", so both halves are non-empty below.
    if (dot == std::string::npos || dot == 0 || dot + 1 >= call.size()) return "expected \"Type.Method\"";
    b.typeName = call.substr(0, dot);
    b.method = call.substr(dot + 1);
    const TypeInfo* type = TypeRegistry::Get().Find(b.typeName);
    if (!type) return "no component type \"" + b.typeName + "\"";
    if (!type->FindMethod(b.method)) return b.typeName + " has no method \"" + b.method + "\"";
    out = std::move(b);
    return {};
}

void FieldCodec<MethodBinding>::Write(const MethodBinding& b, nlohmann::json& out) { out = b.typeName + "." + b.method; }

}  // namespace bz
