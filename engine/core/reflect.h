// Registering component classes with the reflection registry:
//
//   void GameManager::Reflect(TypeBuilder<GameManager>& t) {
//       t.Base<Component>()
//        .Field("gOUIDelay", &GameManager::gOUIDelay, Range(0, 3))
//        .Method("ShowGOMenu", &GameManager::ShowGOMenu);
//   }
//   RegisterType<GameManager>("GameManager");
//
// Field types understood: bool, int, float, std::string, enumerations registered with
// RegisterEnum, Vec2, Vec3, ColorRGBA, WorldBoundaries, Ref<GameObject>, Ref<Transform>
// and Ref<any component> (a path in the same file, "Canvas/Coins" or "Canvas/Coins:Text"),
// std::shared_ptr<asset> (by name), MethodBinding ("MenuManager.PlayGame"), records
// (below), and std::vector of any of these.
//
// A record is a plain struct whose members are described once, beside the struct:
//
//   template <>
//   struct RecordReflection<SplineNode> {
//       static constexpr const char* name = "SplineNode";
//       static void Reflect(RecordBuilder<SplineNode>& r) {
//           r.Required("position", &SplineNode::position, Unit("units"))
//            .Field("roll", &SplineNode::roll, Unit("degrees"));
//       }
//   };
//
// In files it is an object of its members ({"position": [0, 0, 1], "roll": 30}); a member
// left out keeps the struct's default, a required one must be named.
#pragma once

#include <cmath>
#include <concepts>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/reflect_fwd.h"

namespace bz {

// Values are kept as int, so an enumerator must fit one. Register E before the components that use
// it: their field descriptions take its name when they are built, while reading looks it up
// afresh.
template <class E>
void RegisterEnum(std::string name, std::initializer_list<std::pair<const char*, E>> values) {
    EnumInfo info;
    info.name = std::move(name);
    for (auto& [n, v] : values) info.values.emplace_back(n, static_cast<int>(v));
    TypeRegistry::Get().AddEnum(std::type_index(typeid(E)), std::move(info));
}

namespace detail {

std::string RangeProblem(double v, const FieldOptions& o);
// Finite and small enough to become a finite float.
bool FitsFloat(double v);

// The codecs' work on the JSON values, kept out of line (engine/core/reflect.cpp) so that a
// source describing its fields compiles without the JSON library.
std::string ReadFloatArray(const nlohmann::json& j, float* out, int n);
// Splits "path:Type" and finds the object; sets problem when there is none.
GameObject* ResolvePath(const nlohmann::json& j, LoadContext& ctx, std::string& typeName, std::string& problem);
Component* FindComponentByTypeName(GameObject* go, std::string_view typeName);

// An enumeration's value by its name in `info` (null when E was never registered; `type`
// names it then).
std::string ReadEnum(const EnumInfo* info, const std::type_info& type, int& out, const nlohmann::json& j);
void WriteEnum(const EnumInfo* info, int value, nlohmann::json& out);
// A reference to a component of some class, by "path" or "path:Type". `cast` turns any
// component into the wanted class (null when it is not one), `find` finds the class's
// component on an object; `wanted` names the class. Null JSON gives null.
std::string ReadComponentRef(const nlohmann::json& j, LoadContext& ctx, const std::string& wanted,
                             Component* (*cast)(Component*), Component* (*find)(GameObject*), Component*& out);
// An object's name, or null without one.
void WriteObjectName(const GameObject* go, nlohmann::json& out);
// A named asset of a kind; null JSON gives null.
std::string ReadAsset(const char* kind, const nlohmann::json& j, LoadContext& ctx, std::shared_ptr<Asset>& out);
// An asset's name, or null without one.
void WriteAssetName(const Asset* asset, nlohmann::json& out);
// A list's length; the problem when j is no list.
std::string ListLength(const nlohmann::json& j, size_t& n);
const nlohmann::json& ListItem(const nlohmann::json& j, size_t i);
// Makes out an empty list / appends a null item to the list out and gives it.
void StartList(nlohmann::json& out);
nlohmann::json& AppendItem(nlohmann::json& list);

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};
template <class T>
struct IsSharedAsset : std::false_type {};
template <class T>
struct IsSharedAsset<std::shared_ptr<T>> : std::is_base_of<Asset, T> {};
// Lets RecordOf look through a list to its element type.
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

// The record codec's work, from its description; out is changed only on success.
std::string ReadRecord(const RecordInfo& info, void* out, const nlohmann::json& j, LoadContext& ctx);
void WriteRecord(const RecordInfo& info, const void* record, nlohmann::json& out);
void CopyRecordMembers(const RecordInfo& info, const void* from, void* to, const CopyMap& map);

}  // namespace detail

// Specialised for each record type R: `static constexpr const char* name` and
// `static void Reflect(RecordBuilder<R>&)`.
template <class R>
struct RecordReflection {};

// True only for types with their own RecordReflection giving both a name and a Reflect that takes
// this builder. The general template is empty, so every other type fails the test and gets no
// record codec.
template <class R>
concept ReflectedRecord = requires(RecordBuilder<R>& r) {
    { RecordReflection<R>::name } -> std::convertible_to<const char*>;
    RecordReflection<R>::Reflect(r);
};

// How a field's type is read from a file, copied between objects and written back:
//   static std::string Read(F& out, const nlohmann::json&, LoadContext&, const FieldOptions&);
//     the problem, empty on success (out is left as it was on failure)
//   static void Copy(const F& from, F& to, const CopyMap&);
//   static void Write(const F& value, nlohmann::json& out);
template <class F, class = void>
struct FieldCodec;

namespace detail {

// The plain values' readers (the problem, empty on success) and writers.
std::string ReadValue(bool& out, const nlohmann::json& j, const FieldOptions& o);
std::string ReadValue(int& out, const nlohmann::json& j, const FieldOptions& o);
std::string ReadValue(float& out, const nlohmann::json& j, const FieldOptions& o);
std::string ReadValue(std::string& out, const nlohmann::json& j, const FieldOptions& o);
std::string ReadValue(Vec2& out, const nlohmann::json& j, const FieldOptions& o);
std::string ReadValue(Vec3& out, const nlohmann::json& j, const FieldOptions& o);
std::string ReadValue(ColorRGBA& out, const nlohmann::json& j, const FieldOptions& o);
std::string ReadValue(WorldBoundaries& out, const nlohmann::json& j, const FieldOptions& o);
void WriteValue(bool v, nlohmann::json& out);
void WriteValue(int v, nlohmann::json& out);
void WriteValue(float v, nlohmann::json& out);
void WriteValue(const std::string& v, nlohmann::json& out);
void WriteValue(const Vec2& v, nlohmann::json& out);
void WriteValue(const Vec3& v, nlohmann::json& out);
void WriteValue(const ColorRGBA& v, nlohmann::json& out);
void WriteValue(const WorldBoundaries& v, nlohmann::json& out);

}  // namespace detail

// The codec of a value that is copied as it is (no references to remap).
template <class F, FieldKind K>
struct PlainCodec {
    static constexpr FieldKind kind = K;
    static std::string Detail() { return {}; }
    static std::string Read(F& out, const nlohmann::json& j, LoadContext&, const FieldOptions& o) {
        return detail::ReadValue(out, j, o);
    }
    static void Copy(const F& from, F& to, const CopyMap&) { to = from; }
    static void Write(const F& v, nlohmann::json& out) { detail::WriteValue(v, out); }
};

template <>
struct FieldCodec<bool> : PlainCodec<bool, FieldKind::Bool> {};
template <>
struct FieldCodec<int> : PlainCodec<int, FieldKind::Int> {};
template <>
struct FieldCodec<float> : PlainCodec<float, FieldKind::Float> {};
template <>
struct FieldCodec<std::string> : PlainCodec<std::string, FieldKind::String> {};
template <>
struct FieldCodec<Vec2> : PlainCodec<Vec2, FieldKind::Vec2> {};
template <>
struct FieldCodec<Vec3> : PlainCodec<Vec3, FieldKind::Vec3> {};
template <>
struct FieldCodec<ColorRGBA> : PlainCodec<ColorRGBA, FieldKind::Color> {};
template <>
struct FieldCodec<WorldBoundaries> : PlainCodec<WorldBoundaries, FieldKind::Bounds> {};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static constexpr FieldKind kind = FieldKind::Enum;
    static const EnumInfo* Info() { return TypeRegistry::Get().FindEnum(std::type_index(typeid(E))); }
    static std::string Detail() {
        const EnumInfo* e = Info();
        return e ? e->name : PrettyTypeName(typeid(E));
    }
    static std::string Read(E& out, const nlohmann::json& j, LoadContext&, const FieldOptions&) {
        int v = 0;
        if (auto p = detail::ReadEnum(Info(), typeid(E), v, j); !p.empty()) return p;
        out = static_cast<E>(v);
        return {};
    }
    static void Copy(const E& from, E& to, const CopyMap&) { to = from; }
    static void Write(const E& v, nlohmann::json& out) { detail::WriteEnum(Info(), static_cast<int>(v), out); }
};

template <>
struct FieldCodec<Ref<GameObject>> {
    static constexpr FieldKind kind = FieldKind::ObjectRef;
    static std::string Detail() { return "GameObject"; }
    static std::string Read(Ref<GameObject>& out, const nlohmann::json& j, LoadContext& ctx, const FieldOptions&);
    static void Copy(const Ref<GameObject>& from, Ref<GameObject>& to, const CopyMap& m) {
        Object* o = Object::Resolve(from.id());
        to = o ? static_cast<GameObject*>(m.Map(o)) : nullptr;
    }
    static void Write(const Ref<GameObject>& r, nlohmann::json& out) { detail::WriteObjectName(r.get(), out); }
};

template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static constexpr FieldKind kind = FieldKind::ComponentRef;
    static std::string Detail() { return PrettyTypeName(typeid(T)); }
    static Component* Cast(Component* c) { return dynamic_cast<T*>(c); }
    static Component* Find(GameObject* go) {
        if constexpr (std::is_same_v<T, Transform>) return go->transform();
        else return go->GetComponent<T>();
    }
    static std::string Read(Ref<T>& out, const nlohmann::json& j, LoadContext& ctx, const FieldOptions&) {
        Component* found = nullptr;
        if (auto p = detail::ReadComponentRef(j, ctx, Detail(), &Cast, &Find, found); !p.empty()) return p;
        out = static_cast<T*>(found);
        return {};
    }
    static void Copy(const Ref<T>& from, Ref<T>& to, const CopyMap& m) {
        Object* o = Object::Resolve(from.id());
        to = o ? static_cast<T*>(static_cast<Component*>(m.Map(o))) : nullptr;
    }
    static void Write(const Ref<T>& r, nlohmann::json& out) { detail::WriteObjectName(r ? r->gameObject() : nullptr, out); }
};

template <class A>
struct FieldCodec<std::shared_ptr<A>, std::enable_if_t<std::is_base_of_v<Asset, A>>> {
    static constexpr FieldKind kind = FieldKind::Asset;
    static std::string Detail() { return A::kAssetKind; }
    static std::string Read(std::shared_ptr<A>& out, const nlohmann::json& j, LoadContext& ctx, const FieldOptions&) {
        std::shared_ptr<Asset> a;
        if (auto p = detail::ReadAsset(A::kAssetKind, j, ctx, a); !p.empty()) return p;
        out = std::static_pointer_cast<A>(std::move(a));
        return {};
    }
    static void Copy(const std::shared_ptr<A>& from, std::shared_ptr<A>& to, const CopyMap&) { to = from; }
    static void Write(const std::shared_ptr<A>& a, nlohmann::json& out) { detail::WriteAssetName(a.get(), out); }
};

template <>
struct FieldCodec<MethodBinding> {
    static constexpr FieldKind kind = FieldKind::Binding;
    static std::string Detail() { return {}; }
    static std::string Read(MethodBinding& out, const nlohmann::json& j, LoadContext& ctx, const FieldOptions&);
    static void Copy(const MethodBinding& from, MethodBinding& to, const CopyMap& m) {
        to = from;
        Object* o = Object::Resolve(from.target.id());
        to.target = o ? static_cast<GameObject*>(m.Map(o)) : nullptr;
    }
    static void Write(const MethodBinding& b, nlohmann::json& out);
};

template <class E>
struct FieldCodec<std::vector<E>> {
    static constexpr FieldKind kind = FieldKind::List;
    static constexpr FieldKind elementKind = FieldCodec<E>::kind;
    static std::string Detail() { return FieldCodec<E>::Detail(); }
    static std::string Read(std::vector<E>& out, const nlohmann::json& j, LoadContext& ctx, const FieldOptions& o) {
        size_t n = 0;
        if (auto p = detail::ListLength(j, n); !p.empty()) return p;
        std::vector<E> items(n);
        for (size_t i = 0; i < n; ++i) {
            if (auto p = FieldCodec<E>::Read(items[i], detail::ListItem(j, i), ctx, o); !p.empty())
                return JoinFieldPath("[" + std::to_string(i) + "]", p);
        }
        out = std::move(items);
        return {};
    }
    static void Copy(const std::vector<E>& from, std::vector<E>& to, const CopyMap& m) {
        to.resize(from.size());
        for (size_t i = 0; i < from.size(); ++i) FieldCodec<E>::Copy(from[i], to[i], m);
    }
    static void Write(const std::vector<E>& v, nlohmann::json& out) {
        detail::StartList(out);
        for (const E& e : v) FieldCodec<E>::Write(e, detail::AppendItem(out));
    }
};

// Declared ahead because the codec below calls it, while its body needs RecordBuilder, which
// itself uses the codecs.
template <ReflectedRecord R>
const RecordInfo& RegisterRecord();

template <ReflectedRecord R>
struct FieldCodec<R> {
    static constexpr FieldKind kind = FieldKind::Record;
    // Described on first use, once per type.
    static const RecordInfo& Info() {
        static const RecordInfo& info = RegisterRecord<R>();
        return info;
    }
    static std::string Detail() { return Info().name; }
    static std::string Read(R& out, const nlohmann::json& j, LoadContext& ctx, const FieldOptions&) {
        R read{};
        if (auto p = detail::ReadRecord(Info(), &read, j, ctx); !p.empty()) return p;
        out = std::move(read);
        return {};
    }
    // Members the description leaves out are copied too; described ones remap references.
    static void Copy(const R& from, R& to, const CopyMap& m) {
        to = from;
        detail::CopyRecordMembers(Info(), &from, &to, m);
    }
    static void Write(const R& v, nlohmann::json& out) { detail::WriteRecord(Info(), &v, out); }
};

namespace detail {

// The description of a record, or of the records of a list; null for other values.
template <class F>
const RecordInfo* RecordOf() {
    if constexpr (ReflectedRecord<F>) return &FieldCodec<F>::Info();
    else if constexpr (IsVector<F>::value) return RecordOf<typename F::value_type>();
    else return nullptr;
}

// What FieldInfo and MemberInfo share, from the value's codec.
template <class F>
void DescribeFromCodec(ValueInfo& v, const char* name, const FieldOptions& options) {
    using Codec = FieldCodec<F>;
    v.name = name;
    v.kind = Codec::kind;
    // Only the list codec has an elementKind, so the branch must be compiled out for the others.
    if constexpr (Codec::kind == FieldKind::List) v.elementKind = Codec::elementKind;
    // For a record this asks for its name and thereby registers it, so describing an outer type
    // also describes the records inside it.
    v.detail = Codec::Detail();
    v.options = options;
    v.record = RecordOf<F>();
}

}  // namespace detail

// Describes the members of a record type R (see RecordReflection).
template <class R>
class RecordBuilder {
public:
    explicit RecordBuilder(RecordInfo& info) : info_(info) {}

    // A member a file may leave out (it keeps R's default).
    template <class F, class Owner>
    RecordBuilder& Field(const char* name, F Owner::*member, FieldOptions options = {}) {
        return Add(name, member, std::move(options), false);
    }
    // A member every file must name.
    template <class F, class Owner>
    RecordBuilder& Required(const char* name, F Owner::*member, FieldOptions options = {}) {
        return Add(name, member, std::move(options), true);
    }
    // Also reads [a, b, ...], every member in order.
    RecordBuilder& ReadsFromList() {
        // The list form follows the order of the Field and Required calls, so moving one of them
        // changes what existing lists mean.
        info_.readsFromList = true;
        return *this;
    }

private:
    template <class F, class Owner>
    RecordBuilder& Add(const char* name, F Owner::*member, FieldOptions options, bool required) {
        static_assert(std::is_base_of_v<Owner, R>);
        using Codec = FieldCodec<F>;
        MemberInfo m;
        detail::DescribeFromCodec<F>(m, name, options);
        m.required = required;
        m.read = [member, options](void* r, const nlohmann::json& j, LoadContext& ctx) {
            return Codec::Read(static_cast<R*>(r)->*member, j, ctx, options);
        };
        m.copy = [member](const void* from, void* to, const CopyMap& map) {
            Codec::Copy(static_cast<const R*>(from)->*member, static_cast<R*>(to)->*member, map);
        };
        m.writeTo = [member](const void* r, nlohmann::json& out) { Codec::Write(static_cast<const R*>(r)->*member, out); };
        info_.members.push_back(std::move(m));
        return *this;
    }

    RecordInfo& info_;
};

// Describes R once (later calls return the same entry); FieldCodec<R> calls it on first use.
template <ReflectedRecord R>
const RecordInfo& RegisterRecord() {
    TypeRegistry& reg = TypeRegistry::Get();
    // Returning here keeps a second call from adding the members twice.
    if (const RecordInfo* existing = reg.FindRecord(std::type_index(typeid(R)))) return *existing;
    // The entry exists before its members are described. Describing them may register further
    // records, so entries must not move when others are added.
    RecordInfo& info = reg.AddRecord(RecordReflection<R>::name, std::type_index(typeid(R)));
    RecordBuilder<R> builder(info);
    RecordReflection<R>::Reflect(builder);
    return info;
}

template <class C>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    // Fields and methods of B (registered before) are found through this class too.
    template <class B>
    TypeBuilder& Base() {
        static_assert(std::is_base_of_v<B, C>);
        // Looked up once, at this moment. If B is not registered yet the result is null, and
        // registering B later does not fill it in.
        info_.base = TypeRegistry::Get().Find<B>();
        return *this;
    }

    template <class F, class Owner>
    TypeBuilder& Field(const char* name, F Owner::*member, FieldOptions options = {}) {
        static_assert(std::is_base_of_v<Owner, C>);
        using Codec = FieldCodec<F>;
        FieldInfo f;
        detail::DescribeFromCodec<F>(f, name, options);
        f.read = [member, options](Component& c, const nlohmann::json& j, LoadContext& ctx) {
            return Codec::Read(static_cast<C&>(c).*member, j, ctx, options);
        };
        f.copy = [member](const Component& from, Component& to, const CopyMap& m) {
            Codec::Copy(static_cast<const C&>(from).*member, static_cast<C&>(to).*member, m);
        };
        f.writeTo = [member](const Component& c, nlohmann::json& out) { Codec::Write(static_cast<const C&>(c).*member, out); };
        if constexpr (detail::IsRef<F>::value)
            f.referent = [member](const Component& c) { return Object::Resolve((static_cast<const C&>(c).*member).id()); };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // Takes only methods without arguments or a result, which is all a binding such as
    // "MenuManager.PlayGame" can supply. When fn is virtual, the override of the actual component
    // runs.
    template <class Owner>
    TypeBuilder& Method(const char* name, void (Owner::*fn)()) {
        static_assert(std::is_base_of_v<Owner, C>);
        info_.methods.push_back({name, [fn](Component& c) { (static_cast<C&>(c).*fn)(); }});
        return *this;
    }

    // A check of where a component of C sits (for example how deep below its template's
    // root), run by --validate on every template; returns the problem, empty when fine.
    TypeBuilder& PlacementCheck(std::string (*check)(const C&)) {
        // A type holds one check; a further call replaces the earlier one.
        info_.placementCheck = [check](const Component& c) { return check(static_cast<const C&>(c)); };
        return *this;
    }

private:
    TypeInfo& info_;
};

// Registers C under name; C::Reflect(TypeBuilder<C>&) adds its fields and methods when
// the class has one. Registering twice keeps the first entry.
template <class C>
const TypeInfo& RegisterType(const char* name) {
    TypeRegistry& reg = TypeRegistry::Get();
    // Returns before Reflect runs, so fields and methods are not added twice; a different name
    // passed the second time is ignored.
    if (const TypeInfo* existing = reg.Find<C>()) return *existing;
    TypeInfo& info = reg.Add(name, std::type_index(typeid(C)));
    // Abstract classes and those without a default constructor are still registered, so they can
    // serve as a base or be searched for, but they get no create function here.
    if constexpr (!std::is_abstract_v<C> && std::is_default_constructible_v<C>)
        info.create = [] { return std::unique_ptr<Component>(std::make_unique<C>()); };
    // A class opts in by declaring kOnePerScene; without it the TypeInfo keeps its own default.
    if constexpr (requires { C::kOnePerScene; }) info.onePerScene = C::kOnePerScene;
    TypeBuilder<C> builder(info);
    // The test is on the exact call. A Reflect inherited from a base takes that base's builder and
    // so is not used for C, and one that is private or has another parameter type is passed over
    // without a compile error, leaving C with no fields or methods of its own.
    if constexpr (requires { C::Reflect(builder); }) C::Reflect(builder);
    return info;
}

}  // namespace bz
