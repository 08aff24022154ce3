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

#include <nlohmann/json.hpp>

#include "engine/core/reflect_fwd.h"

namespace bz {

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
std::string ReadFloatArray(const nlohmann::json& j, float* out, int n);
// Splits "path:Type" and finds the object; sets problem when there is none.
GameObject* ResolvePath(const nlohmann::json& j, LoadContext& ctx, std::string& typeName, std::string& problem);
Component* FindComponentByTypeName(GameObject* go, std::string_view typeName);

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};
template <class T>
struct IsSharedAsset : std::false_type {};
template <class T>
struct IsSharedAsset<std::shared_ptr<T>> : std::is_base_of<Asset, T> {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

// The record codec's work, from its description; out is changed only on success.
std::string ReadRecord(const RecordInfo& info, void* out, const nlohmann::json& j, LoadContext& ctx);
nlohmann::json WriteRecord(const RecordInfo& info, const void* record);
void CopyRecordMembers(const RecordInfo& info, const void* from, void* to, const CopyMap& map);

}  // namespace detail

// Specialised for each record type R: `static constexpr const char* name` and
// `static void Reflect(RecordBuilder<R>&)`.
template <class R>
struct RecordReflection {};

template <class R>
concept ReflectedRecord = requires(RecordBuilder<R>& r) {
    { RecordReflection<R>::name } -> std::convertible_to<const char*>;
    RecordReflection<R>::Reflect(r);
};

template <class F, class = void>
struct FieldCodec;

template <>
struct FieldCodec<bool> {
    static constexpr FieldKind kind = FieldKind::Bool;
    static std::string Detail() { return {}; }
    static std::string Read(bool& out, const nlohmann::json& j, LoadContext&, const FieldOptions&) {
        if (!j.is_boolean()) return "expected true or false";
        out = j.get<bool>();
        return {};
    }
    static void Copy(const bool& from, bool& to, const CopyMap&) { to = from; }
    static nlohmann::json Write(const bool& v) { return v; }
};

template <>
struct FieldCodec<int> {
    static constexpr FieldKind kind = FieldKind::Int;
    static std::string Detail() { return {}; }
    static std::string Read(int& out, const nlohmann::json& j, LoadContext&, const FieldOptions& o) {
        if (!j.is_number_integer()) return "expected a whole number";
        // Unsigned values past the signed range would wrap when read as signed.
        if (j.is_number_unsigned() && j.get<unsigned long long>() > static_cast<unsigned long long>(INT32_MAX))
            return "expected a 32-bit whole number";
        long long v = j.get<long long>();
        if (v < INT32_MIN || v > INT32_MAX) return "expected a 32-bit whole number";
        if (auto p = detail::RangeProblem(static_cast<double>(v), o); !p.empty()) return p;
        out = static_cast<int>(v);
        return {};
    }
    static void Copy(const int& from, int& to, const CopyMap&) { to = from; }
    static nlohmann::json Write(const int& v) { return v; }
};

template <>
struct FieldCodec<float> {
    static constexpr FieldKind kind = FieldKind::Float;
    static std::string Detail() { return {}; }
    static std::string Read(float& out, const nlohmann::json& j, LoadContext&, const FieldOptions& o) {
        if (!j.is_number()) return "expected a number";
        double v = j.get<double>();
        // A designer range says more than the float limit, so it is checked first.
        if (auto p = detail::RangeProblem(v, o); !p.empty()) return p;
        if (!detail::FitsFloat(v)) return "expected a finite number within a float's range";
        out = static_cast<float>(v);
        return {};
    }
    static void Copy(const float& from, float& to, const CopyMap&) { to = from; }
    static nlohmann::json Write(const float& v) { return v; }
};

template <>
struct FieldCodec<std::string> {
    static constexpr FieldKind kind = FieldKind::String;
    static std::string Detail() { return {}; }
    static std::string Read(std::string& out, const nlohmann::json& j, LoadContext&, const FieldOptions&) {
        if (!j.is_string()) return "expected a text in quotes";
        out = j.get<std::string>();
        return {};
    }
    static void Copy(const std::string& from, std::string& to, const CopyMap&) { to = from; }
    static nlohmann::json Write(const std::string& v) { return v; }
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static constexpr FieldKind kind = FieldKind::Enum;
    static const EnumInfo* Info() { return TypeRegistry::Get().FindEnum(std::type_index(typeid(E))); }
    static std::string Detail() {
        const EnumInfo* e = Info();
        return e ? e->name : PrettyTypeName(typeid(E));
    }
    static std::string Read(E& out, const nlohmann::json& j, LoadContext&, const FieldOptions&) {
        const EnumInfo* e = Info();
        if (!e) return "enumeration " + PrettyTypeName(typeid(E)) + " is not registered";
        if (!j.is_string()) return "expected one of the names of " + e->name;
        auto v = e->ValueOf(j.get<std::string>());
        if (!v) {
            std::string names;
            for (auto& [n, _] : e->values) names += (names.empty() ? "" : ", ") + n;
            return "\"" + j.get<std::string>() + "\" is not a value of " + e->name + " (" + names + ")";
        }
        out = static_cast<E>(*v);
        return {};
    }
    static void Copy(const E& from, E& to, const CopyMap&) { to = from; }
    static nlohmann::json Write(const E& v) {
        const EnumInfo* e = Info();
        const std::string* n = e ? e->NameOf(static_cast<int>(v)) : nullptr;
        return n ? nlohmann::json(*n) : nlohmann::json(static_cast<int>(v));
    }
};

template <>
struct FieldCodec<Vec2> {
    static constexpr FieldKind kind = FieldKind::Vec2;
    static std::string Detail() { return {}; }
    static std::string Read(Vec2& out, const nlohmann::json& j, LoadContext&, const FieldOptions&) {
        float v[2];
        if (auto p = detail::ReadFloatArray(j, v, 2); !p.empty()) return p;
        out = {v[0], v[1]};
        return {};
    }
    static void Copy(const Vec2& from, Vec2& to, const CopyMap&) { to = from; }
    static nlohmann::json Write(const Vec2& v) { return {v.x, v.y}; }
};

template <>
struct FieldCodec<Vec3> {
    static constexpr FieldKind kind = FieldKind::Vec3;
    static std::string Detail() { return {}; }
    static std::string Read(Vec3& out, const nlohmann::json& j, LoadContext&, const FieldOptions&) {
        float v[3];
        if (auto p = detail::ReadFloatArray(j, v, 3); !p.empty()) return p;
        out = {v[0], v[1], v[2]};
        return {};
    }
    static void Copy(const Vec3& from, Vec3& to, const CopyMap&) { to = from; }
    static nlohmann::json Write(const Vec3& v) { return {v.x, v.y, v.z}; }
};

template <>
struct FieldCodec<ColorRGBA> {
    static constexpr FieldKind kind = FieldKind::Color;
    static std::string Detail() { return {}; }
    static std::string Read(ColorRGBA& out, const nlohmann::json& j, LoadContext&, const FieldOptions&);
    static void Copy(const ColorRGBA& from, ColorRGBA& to, const CopyMap&) { to = from; }
    static nlohmann::json Write(const ColorRGBA& c) { return {c.r, c.g, c.b, c.a}; }
};

template <>
struct FieldCodec<WorldBoundaries> {
    static constexpr FieldKind kind = FieldKind::Bounds;
    static std::string Detail() { return {}; }
    static std::string Read(WorldBoundaries& out, const nlohmann::json& j, LoadContext&, const FieldOptions&);
    static void Copy(const WorldBoundaries& from, WorldBoundaries& to, const CopyMap&) { to = from; }
    static nlohmann::json Write(const WorldBoundaries& b);
};

template <>
struct FieldCodec<Ref<GameObject>> {
    static constexpr FieldKind kind = FieldKind::ObjectRef;
    static std::string Detail() { return "GameObject"; }
    static std::string Read(Ref<GameObject>& out, const nlohmann::json& j, LoadContext& ctx, const FieldOptions&) {
        if (j.is_null()) {
            out = nullptr;
            return {};
        }
        std::string typeName, problem;
        GameObject* go = detail::ResolvePath(j, ctx, typeName, problem);
        if (!go) return problem;
        out = go;
        return {};
    }
    static void Copy(const Ref<GameObject>& from, Ref<GameObject>& to, const CopyMap& m) {
        Object* o = Object::Resolve(from.id());
        to = o ? static_cast<GameObject*>(m.Map(o)) : nullptr;
    }
    static nlohmann::json Write(const Ref<GameObject>& r) { return r ? nlohmann::json(r->name()) : nlohmann::json(); }
};

template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static constexpr FieldKind kind = FieldKind::ComponentRef;
    static std::string Detail() { return PrettyTypeName(typeid(T)); }
    static std::string Read(Ref<T>& out, const nlohmann::json& j, LoadContext& ctx, const FieldOptions&) {
        if (j.is_null()) {
            out = nullptr;
            return {};
        }
        std::string typeName, problem;
        GameObject* go = detail::ResolvePath(j, ctx, typeName, problem);
        if (!go) return problem;
        T* found = nullptr;
        if (!typeName.empty()) {
            Component* c = detail::FindComponentByTypeName(go, typeName);
            if (!c) return "no " + typeName + " on \"" + j.get<std::string>() + "\"";
            found = dynamic_cast<T*>(c);
            if (!found) return typeName + " is not a " + Detail();
        } else if constexpr (std::is_same_v<T, Transform>) {
            found = go->transform();
        } else {
            found = go->GetComponent<T>();
        }
        if (!found) return "no " + Detail() + " on \"" + j.get<std::string>() + "\"";
        out = found;
        return {};
    }
    static void Copy(const Ref<T>& from, Ref<T>& to, const CopyMap& m) {
        Object* o = Object::Resolve(from.id());
        to = o ? static_cast<T*>(static_cast<Component*>(m.Map(o))) : nullptr;
    }
    static nlohmann::json Write(const Ref<T>& r) {
        return r ? nlohmann::json(r->gameObject()->name()) : nlohmann::json();
    }
};

template <class A>
struct FieldCodec<std::shared_ptr<A>, std::enable_if_t<std::is_base_of_v<Asset, A>>> {
    static constexpr FieldKind kind = FieldKind::Asset;
    static std::string Detail() { return A::kAssetKind; }
    static std::string Read(std::shared_ptr<A>& out, const nlohmann::json& j, LoadContext& ctx, const FieldOptions&) {
        if (j.is_null()) {
            out = nullptr;
            return {};
        }
        if (!j.is_string()) return std::string("expected the name of a ") + A::kAssetKind;
        std::string problem;
        auto a = ctx.FindAsset(A::kAssetKind, j.get<std::string>(), problem);
        if (!a) return problem.empty() ? std::string("no ") + A::kAssetKind + " named \"" + j.get<std::string>() + "\"" : problem;
        out = std::static_pointer_cast<A>(a);
        return {};
    }
    static void Copy(const std::shared_ptr<A>& from, std::shared_ptr<A>& to, const CopyMap&) { to = from; }
    static nlohmann::json Write(const std::shared_ptr<A>& a) { return a ? nlohmann::json(a->name) : nlohmann::json(); }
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
    static nlohmann::json Write(const MethodBinding& b) { return b.typeName + "." + b.method; }
};

template <class E>
struct FieldCodec<std::vector<E>> {
    static constexpr FieldKind kind = FieldKind::List;
    static constexpr FieldKind elementKind = FieldCodec<E>::kind;
    static std::string Detail() { return FieldCodec<E>::Detail(); }
    static std::string Read(std::vector<E>& out, const nlohmann::json& j, LoadContext& ctx, const FieldOptions& o) {
        if (!j.is_array()) return "expected a list [...]";
        std::vector<E> items(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            if (auto p = FieldCodec<E>::Read(items[i], j[i], ctx, o); !p.empty())
                return JoinFieldPath("[" + std::to_string(i) + "]", p);
        }
        out = std::move(items);
        return {};
    }
    static void Copy(const std::vector<E>& from, std::vector<E>& to, const CopyMap& m) {
        to.resize(from.size());
        for (size_t i = 0; i < from.size(); ++i) FieldCodec<E>::Copy(from[i], to[i], m);
    }
    static nlohmann::json Write(const std::vector<E>& v) {
        nlohmann::json a = nlohmann::json::array();
        for (const E& e : v) a.push_back(FieldCodec<E>::Write(e));
        return a;
    }
};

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
    static nlohmann::json Write(const R& v) { return detail::WriteRecord(Info(), &v); }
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
    if constexpr (Codec::kind == FieldKind::List) v.elementKind = Codec::elementKind;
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
        m.write = [member](const void* r) { return Codec::Write(static_cast<const R*>(r)->*member); };
        info_.members.push_back(std::move(m));
        return *this;
    }

    RecordInfo& info_;
};

// Describes R once (later calls return the same entry); FieldCodec<R> calls it on first use.
template <ReflectedRecord R>
const RecordInfo& RegisterRecord() {
    TypeRegistry& reg = TypeRegistry::Get();
    if (const RecordInfo* existing = reg.FindRecord(std::type_index(typeid(R)))) return *existing;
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
        f.write = [member](const Component& c) { return Codec::Write(static_cast<const C&>(c).*member); };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    template <class Owner>
    TypeBuilder& Method(const char* name, void (Owner::*fn)()) {
        static_assert(std::is_base_of_v<Owner, C>);
        info_.methods.push_back({name, [fn](Component& c) { (static_cast<C&>(c).*fn)(); }});
        return *this;
    }

    // A check of where a component of C sits (for example how deep below its template's
    // root), run by --validate on every template; returns the problem, empty when fine.
    TypeBuilder& PlacementCheck(std::string (*check)(const C&)) {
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
    if (const TypeInfo* existing = reg.Find<C>()) return *existing;
    TypeInfo& info = reg.Add(name, std::type_index(typeid(C)));
    if constexpr (!std::is_abstract_v<C> && std::is_default_constructible_v<C>)
        info.create = [] { return std::unique_ptr<Component>(std::make_unique<C>()); };
    if constexpr (requires { C::kOnePerScene; }) info.onePerScene = C::kOnePerScene;
    TypeBuilder<C> builder(info);
    if constexpr (requires { C::Reflect(builder); }) C::Reflect(builder);
    return info;
}

}  // namespace bz
