// One node of a Spline: where the path passes and its handle, in the spline's local space.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/reflect.h"
#include "engine/math/vec.h"

namespace bz {

struct SplineNode {
    Vec3 position;
    // The handle: the curve leaves this node towards it, and arrives from its mirror image
    // (2 * position - direction).
    Vec3 direction{0.0f, 0.0f, 1.0f};
    Vec3 up = Vec3::Up();
    Vec2 scale{1.0f, 1.0f};
    float roll = 0.0f;  // degrees about the path's tangent

    constexpr bool operator==(const SplineNode&) const = default;
};

// Reflection of a node in files: {"position": [x,y,z], "direction": [x,y,z], "up": [...],
// "scale": [x,y], "roll": deg}; every key but position and direction may be left out.
template <>
struct FieldCodec<SplineNode> {
    static constexpr FieldKind kind = FieldKind::Record;
    static std::string Detail() { return "SplineNode"; }
    static std::string Read(SplineNode& out, const nlohmann::json& j, LoadContext& ctx, const FieldOptions& o) {
        if (!j.is_object()) return "expected a node {\"position\": [x, y, z], \"direction\": [x, y, z]}";
        SplineNode n;
        for (const char* key : {"position", "direction"})
            if (!j.contains(key)) return std::string("node: missing \"") + key + "\"";
        for (auto it = j.begin(); it != j.end(); ++it) {
            std::string p;
            const std::string& k = it.key();
            if (k == "position") p = FieldCodec<Vec3>::Read(n.position, *it, ctx, o);
            else if (k == "direction") p = FieldCodec<Vec3>::Read(n.direction, *it, ctx, o);
            else if (k == "up") p = FieldCodec<Vec3>::Read(n.up, *it, ctx, o);
            else if (k == "scale") p = FieldCodec<Vec2>::Read(n.scale, *it, ctx, o);
            else if (k == "roll") p = FieldCodec<float>::Read(n.roll, *it, ctx, {});
            else p = "unknown key (position, direction, up, scale, roll)";
            if (!p.empty()) return "node: " + k + ": " + p;
        }
        out = n;
        return {};
    }
    static void Copy(const SplineNode& from, SplineNode& to, const CopyMap&) { to = from; }
    static nlohmann::json Write(const SplineNode& n) {
        return {{"position", FieldCodec<Vec3>::Write(n.position)},
                {"direction", FieldCodec<Vec3>::Write(n.direction)},
                {"up", FieldCodec<Vec3>::Write(n.up)},
                {"scale", FieldCodec<Vec2>::Write(n.scale)},
                {"roll", n.roll}};
    }
};

}  // namespace bz
