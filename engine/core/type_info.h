// The reflection registry: every component class by name, with its designer fields
// (name, type, default, designer range) and its callable methods. It serves the scene
// loader, template copies, button bindings, delayed calls and error messages.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace bz {

class Asset;
class Component;
class GameObject;
class Object;

// Record: a structured value written as an object of named members (a spline node, an
// effect entry); FieldInfo::detail names its type and FieldInfo::record describes it.
enum class FieldKind {
    Bool, Int, Float, String, Enum, Vec2, Vec3, Color, Bounds, ObjectRef, ComponentRef, Asset, Binding, List, Record
};

const char* FieldKindName(FieldKind kind);

// What a file's references resolve against while it loads.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    // The object at a path in the same file ("Player/HpCanvas"), or null.
    virtual GameObject* FindObject(std::string_view path) = 0;
    // A named asset of a kind ("material", "mesh", "template"...), or null. May set problem
    // to say why (for example a cycle of templates).
    virtual std::shared_ptr<Asset> FindAsset(std::string_view kind, std::string_view name, std::string& problem) = 0;
};

// Maps every object of a copied hierarchy to its copy; anything else maps to itself.
class CopyMap {
public:
    virtual ~CopyMap() = default;
    virtual Object* Map(Object* original) const = 0;
};

// What a designer may set: a range, and the unit the number is in ("s", "units/s",
// "degrees"...), which --validate's messages and an inspector show beside the value.
struct FieldOptions {
    std::optional<double> min;
    std::optional<double> max;
    std::string unit;
};
inline FieldOptions Range(double lo, double hi, std::string unit = {}) { return {lo, hi, std::move(unit)}; }
inline FieldOptions Unit(std::string unit) { return {std::nullopt, std::nullopt, std::move(unit)}; }

struct RecordInfo;

// What a designer sets, and what an inspector shows of it: a component's field or a
// record's member.
struct ValueInfo {
    std::string name;
    FieldKind kind = FieldKind::Int;
    FieldKind elementKind = FieldKind::Int;  // for lists
    std::string detail;                      // enum, component, asset or record type
    FieldOptions options;
    // The members of a record, or of a list's records; null for any other kind.
    const RecordInfo* record = nullptr;
};

struct FieldInfo : ValueInfo {
    // Sets the field from a file's value; returns the problem, empty on success. A problem
    // inside a list or record starts with the path below the field ("[2].position: ...");
    // JoinFieldPath puts the two together.
    std::function<std::string(Component&, const nlohmann::json&, LoadContext&)> read;
    std::function<void(const Component& from, Component& to, const CopyMap&)> copy;
    // Puts the field's value into out, as a file holds it.
    std::function<void(const Component&, nlohmann::json& out)> writeTo;
    nlohmann::json write(const Component& c) const;
    // For a reference field (an object or a component): what it refers to now, or null; an
    // inspector shows it by its path. Null for other kinds.
    std::function<Object*(const Component&)> referent;
};

// A member of a record; the callbacks take the record itself.
struct MemberInfo : ValueInfo {
    bool required = false;  // a file must name it; any other member left out keeps its default
    std::function<std::string(void* record, const nlohmann::json&, LoadContext&)> read;
    std::function<void(const void* from, void* to, const CopyMap&)> copy;
    std::function<void(const void* record, nlohmann::json& out)> writeTo;
    nlohmann::json write(const void* record) const;
};

// A structured value written as an object of named members ({"position": [..], "roll": 30}),
// described once per type (RecordBuilder in reflect.h) and read, written and copied from
// that description.
struct RecordInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::vector<MemberInfo> members;
    // Also read from a list of every member in order ([yPosOffset, yDirOffset]); always
    // written as an object.
    bool readsFromList = false;

    const MemberInfo* FindMember(std::string_view member) const;
    // "position, direction, up": the names in order.
    std::string MemberNames() const;
};

// "nodes" and "[2].position: expected [x, y, z]" make "nodes[2].position: expected [x, y, z]";
// a problem that is not a path below the field gets ": " between.
std::string JoinFieldPath(std::string_view field, std::string_view problem);

// A designer's options as words: "degrees", "0 to 1", "0 to 3 s", "at least 0"; empty
// without a unit or a range.
std::string OptionsText(const FieldOptions& options);
// A value's problem with the value's unit or range after it, unless the problem says them
// already or is a problem of a part below the value ("[2].position: ...").
std::string WithOptions(std::string problem, const FieldOptions& options);

// A value's kind, type and options as an inspector shows them: "float, degrees",
// "float, 0 to 1", "list of SplineNode", "template", "enum EffectType".
std::string DescribeValue(const ValueInfo& value);

struct MethodInfo {
    std::string name;
    std::function<void(Component&)> call;
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    const TypeInfo* base = nullptr;
    std::function<std::unique_ptr<Component>()> create;  // null for abstract classes
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    // How a component of this class must sit in its hierarchy, checked by --validate on
    // every template: the problem, empty when it is well placed. May be empty.
    std::function<std::string(const Component&)> placementCheck;
    // A scene holds at most one of these (its managers); `--validate` names a second one.
    // Set from a class's `static constexpr bool kOnePerScene` at registration.
    bool onePerScene = false;

    // Searches this class, then its bases.
    const FieldInfo* FindField(std::string_view field) const;
    const MethodInfo* FindMethod(std::string_view method) const;
    bool IsA(const TypeInfo& other) const;
    // Every field, bases first.
    void AllFields(std::vector<const FieldInfo*>& out) const;
};

struct EnumInfo {
    std::string name;
    std::vector<std::pair<std::string, int>> values;
    const std::string* NameOf(int value) const;
    std::optional<int> ValueOf(std::string_view name) const;
};

class TypeRegistry {
public:
    static TypeRegistry& Get();

    TypeInfo& Add(std::string name, std::type_index type);
    const TypeInfo* Find(std::string_view name) const;
    const TypeInfo* Find(std::type_index type) const;
    template <class T>
    const TypeInfo* Find() const {
        return Find(std::type_index(typeid(T)));
    }
    std::vector<const TypeInfo*> All() const;

    void AddEnum(std::type_index type, EnumInfo info);
    const EnumInfo* FindEnum(std::type_index type) const;
    // By the enumeration's registered name ("SignType"), for an inspector's choice of values.
    const EnumInfo* FindEnum(std::string_view name) const;

    // Records (RegisterRecord in reflect.h); by name and by type.
    RecordInfo& AddRecord(std::string name, std::type_index type);
    const RecordInfo* FindRecord(std::string_view name) const;
    const RecordInfo* FindRecord(std::type_index type) const;
    std::vector<const RecordInfo*> AllRecords() const;

private:
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> byName_;
    std::map<std::type_index, TypeInfo*> byType_;
    std::map<std::type_index, EnumInfo> enums_;
    std::map<std::string, std::unique_ptr<RecordInfo>, std::less<>> recordsByName_;
    std::map<std::type_index, RecordInfo*> recordsByType_;
};

// One line a value for an inspector: a component's fields (bases first) or a record's
// members, and the members of every record among them below their field
// ("nodes[].position").
struct FieldLine {
    std::string path;  // "speed", "node.roll", "nodes[].position"
    const ValueInfo* value = nullptr;
    bool required = false;  // a record member that a file must name
};
std::vector<FieldLine> DescribeFields(const TypeInfo& type);
std::vector<FieldLine> DescribeFields(const RecordInfo& record);
// The text of a component or record type by name, one line a field with its kind and unit
// ("nodes[].roll: float, degrees"); empty when no such type is registered.
std::string DescribeType(std::string_view name);

}  // namespace bz
