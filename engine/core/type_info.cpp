/*
 * Looks up registered components, records and enums by name or C++ type, and turns what is known
 * of their fields into readable text. One registry, reached through TypeRegistry::Get, owns the
 * infos; Add and AddRecord return a reference for the caller to fill in, and lookups give pointers
 * into the registry. Questions about fields, methods and kinship walk the base chain. DescribeType
 * finds a type, flattens its fields through DescribeFields and words each line with DescribeValue.
 */
#include "engine/core/type_info.h"

#include <nlohmann/json.hpp>

#include <sstream>

namespace bz {

const char* FieldKindName(FieldKind kind) {
    switch (kind) {
        case FieldKind::Bool: return "bool";
        case FieldKind::Int: return "int";
        case FieldKind::Float: return "float";
        case FieldKind::String: return "string";
        case FieldKind::Enum: return "enum";
        case FieldKind::Vec2: return "Vec2";
        case FieldKind::Vec3: return "Vec3";
        case FieldKind::Color: return "ColorRGBA";
        case FieldKind::Bounds: return "WorldBoundaries";
        case FieldKind::ObjectRef: return "object";
        case FieldKind::ComponentRef: return "component";
        case FieldKind::Asset: return "asset";
        case FieldKind::Binding: return "binding";
        case FieldKind::List: return "list";
        case FieldKind::Record: return "record";
    }
    return "?";
}

namespace {

std::string Number(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

bool IsPathStart(std::string_view problem) { return !problem.empty() && (problem[0] == '[' || problem[0] == '.'); }

// A value's own line goes in before those of its members, depth first. Member x of a record pos
// becomes pos.x; of a list nodes, nodes[].x. The lines hold value's address, so the type info must
// outlive them.
void AddLines(const std::string& path, const ValueInfo& value, bool required, std::vector<FieldLine>& out) {
    out.push_back({path, &value, required});
    if (!value.record) return;
    const std::string below = path + (value.kind == FieldKind::List ? "[]." : ".");
    for (const MemberInfo& m : value.record->members) AddLines(below + m.name, m, m.required, out);
}

}  // namespace

// A problem that starts with a path carries on from the field: nodes and "[2].x: missing" give
// "nodes[2].x: missing", while speed and "missing" give "speed: missing".
std::string JoinFieldPath(std::string_view field, std::string_view problem) {
    std::string out(field);
    if (!IsPathStart(problem)) out += ": ";
    out += problem;
    return out;
}

// A limit of 0 counts, as the tests are for presence. Limits 0 and 10 with unit m give "0 to 10
// m", a lone lower limit "at least 0 m", and no limits the unit alone, which may be empty.
std::string OptionsText(const FieldOptions& o) {
    std::string range;
    if (o.min && o.max) range = Number(*o.min) + " to " + Number(*o.max);
    else if (o.min) range = "at least " + Number(*o.min);
    else if (o.max) range = "at most " + Number(*o.max);
    if (range.empty()) return o.unit;
    return o.unit.empty() ? range : range + " " + o.unit;
}

std::string WithOptions(std::string problem, const FieldOptions& options) {
    // A path start means the problem lies in a member or element further down, which this field's
    // limits do not describe. The search for text keeps the same limits from being added twice.
    const bool below = !problem.empty() && (problem[0] == '[' || problem[0] == '.');
    if (std::string text = OptionsText(options); !below && !text.empty() && problem.find(text) == std::string::npos)
        problem += " (" + text + ")";
    return problem;
}

// In a list, detail names the element type, so SplineNode records read "list of SplineNode". A
// float with limits 0 and 10 reads "float, 0 to 10".
std::string DescribeValue(const ValueInfo& v) {
    auto kindText = [&](FieldKind kind) {
        // A record or an asset is named by its type alone ("SplineNode", "template").
        if (kind == FieldKind::Record || kind == FieldKind::Asset) return v.detail;
        if (kind == FieldKind::ObjectRef) return std::string("object");
        return v.detail.empty() ? std::string(FieldKindName(kind)) : std::string(FieldKindName(kind)) + " " + v.detail;
    };
    std::string text = v.kind == FieldKind::List ? "list of " + kindText(v.elementKind) : kindText(v.kind);
    if (std::string options = OptionsText(v.options); !options.empty()) text += ", " + options;
    return text;
}

const MemberInfo* RecordInfo::FindMember(std::string_view member) const {
    for (const MemberInfo& m : members)
        if (m.name == member) return &m;
    return nullptr;
}

std::string RecordInfo::MemberNames() const {
    std::string names;
    for (const MemberInfo& m : members) names += (names.empty() ? "" : ", ") + m.name;
    return names;
}

std::vector<FieldLine> DescribeFields(const TypeInfo& type) {
    std::vector<const FieldInfo*> fields;
    type.AllFields(fields);
    std::vector<FieldLine> out;
    // A component's own fields are never marked required; members of a record inside one bring
    // their own flag.
    for (const FieldInfo* f : fields) AddLines(f->name, *f, false, out);
    return out;
}

std::vector<FieldLine> DescribeFields(const RecordInfo& record) {
    std::vector<FieldLine> out;
    for (const MemberInfo& m : record.members) AddLines(m.name, m, m.required, out);
    return out;
}

// Components are tried before records, so a component wins a shared name; an unknown name gives an
// empty string.
std::string DescribeType(std::string_view name) {
    const TypeRegistry& registry = TypeRegistry::Get();
    std::vector<FieldLine> lines;
    std::string text;
    if (const TypeInfo* t = registry.Find(name)) {
        text = t->name + " (component)\n";
        lines = DescribeFields(*t);
    } else if (const RecordInfo* r = registry.FindRecord(name)) {
        text = r->name + " (record)\n";
        lines = DescribeFields(*r);
    } else {
        return {};
    }
    for (const FieldLine& l : lines)
        text += "  " + l.path + ": " + DescribeValue(*l.value) + (l.required ? ", required" : "") + "\n";
    return text;
}

// Goes from the type itself up through its bases, so a field declared again in a derived type
// hides the base's.
const FieldInfo* TypeInfo::FindField(std::string_view field) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const FieldInfo& f : t->fields)
            if (f.name == field) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view method) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const MethodInfo& m : t->methods)
            if (m.name == method) return &m;
    return nullptr;
}

// Compares addresses, so it relies on each type having one info; a type is also itself.
bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == &other) return true;
    return false;
}

// Base first, so that inherited fields come before the type's own; out is added to, not cleared.
void TypeInfo::AllFields(std::vector<const FieldInfo*>& out) const {
    if (base) base->AllFields(out);
    for (const FieldInfo& f : fields) out.push_back(&f);
}

const std::string* EnumInfo::NameOf(int value) const {
    for (const auto& [n, v] : values)
        if (v == value) return &n;
    return nullptr;
}

std::optional<int> EnumInfo::ValueOf(std::string_view name) const {
    for (const auto& [n, v] : values)
        if (n == name) return v;
    return std::nullopt;
}

// Made on the first call, so registration code that runs before main finds it ready.
TypeRegistry& TypeRegistry::Get() {
    static TypeRegistry registry;
    return registry;
}

// The name is copied before it is moved into the key, and raw is taken before info is moved.
// byName_ owns the info, byType_ only points to it; its own allocation keeps the returned
// reference valid as the maps grow.
TypeInfo& TypeRegistry::Add(std::string name, std::type_index type) {
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->type = type;
    TypeInfo* raw = info.get();
    byName_[std::move(name)] = std::move(info);
    byType_[type] = raw;
    return *raw;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::Find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() const {
    std::vector<const TypeInfo*> out;
    for (const auto& [_, t] : byName_) out.push_back(t.get());
    return out;
}

void TypeRegistry::AddEnum(std::type_index type, EnumInfo info) { enums_[type] = std::move(info); }

const EnumInfo* TypeRegistry::FindEnum(std::type_index type) const {
    auto it = enums_.find(type);
    return it == enums_.end() ? nullptr : &it->second;
}

// enums_ is keyed by type, so finding one by name takes a walk through the entries.
const EnumInfo* TypeRegistry::FindEnum(std::string_view name) const {
    for (const auto& [_, e] : enums_)
        if (e.name == name) return &e;
    return nullptr;
}

RecordInfo& TypeRegistry::AddRecord(std::string name, std::type_index type) {
    auto info = std::make_unique<RecordInfo>();
    info->name = name;
    info->type = type;
    RecordInfo* raw = info.get();
    recordsByName_[std::move(name)] = std::move(info);
    recordsByType_[type] = raw;
    return *raw;
}

const RecordInfo* TypeRegistry::FindRecord(std::string_view name) const {
    auto it = recordsByName_.find(name);
    return it == recordsByName_.end() ? nullptr : it->second.get();
}

const RecordInfo* TypeRegistry::FindRecord(std::type_index type) const {
    auto it = recordsByType_.find(type);
    return it == recordsByType_.end() ? nullptr : it->second;
}

std::vector<const RecordInfo*> TypeRegistry::AllRecords() const {
    std::vector<const RecordInfo*> out;
    for (const auto& [_, r] : recordsByName_) out.push_back(r.get());
    return out;
}

nlohmann::json FieldInfo::write(const Component& c) const {
    nlohmann::json j;
    writeTo(c, j);
    return j;
}

// record comes untyped, so the caller must pass an object of the record type this member belongs
// to.
nlohmann::json MemberInfo::write(const void* record) const {
    nlohmann::json j;
    writeTo(record, j);
    return j;
}

}  // namespace bz
