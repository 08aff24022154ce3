#include "engine/physics/physics.h"


#include <nlohmann/json.hpp>

#include "engine/core/file_read.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/detail/physics_world.h"
#include "engine/physics/physics_system.h"

namespace bz {

namespace {

struct LayerMatrix {
    uint32_t masks[32];
    uint64_t version = 1;
    LayerMatrix() { Reset(); }
    void Reset() {
        for (uint32_t& m : masks) m = ~0u;
    }
};

LayerMatrix& Matrix() {
    static LayerMatrix matrix;
    return matrix;
}

bool ValidLayer(int layer) {
    return layer >= 0 && layer < 32;
}

detail::PhysicsWorld* CurrentPhysics() {
    World* w = World::current();
    if (!w) return nullptr;
    PhysicsSystem* s = w->FindSystem<PhysicsSystem>();
    return s ? &s->impl() : nullptr;
}

std::string FileName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

Rigidbody* RaycastHit::rigidbody() const {
    return collider ? collider->attachedRigidbody() : nullptr;
}

Transform* RaycastHit::transform() const {
    return collider ? collider->transform() : nullptr;
}

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit, int layerMask) {
    detail::PhysicsWorld* p = CurrentPhysics();
    return p && p->Raycast(origin, direction, maxDistance, &hit, layerMask);
}

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance, int layerMask) {
    return Raycast(origin, direction, maxDistance, hit, layerMask);
}

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, int layerMask) {
    detail::PhysicsWorld* p = CurrentPhysics();
    return p && p->Raycast(origin, direction, maxDistance, nullptr, layerMask);
}

int Physics::OverlapSphere(const Vec3& centre, float radius, int layerMask, std::vector<Collider*>& out) {
    out.clear();
    detail::PhysicsWorld* p = CurrentPhysics();
    return p ? p->OverlapSphere(centre, radius, layerMask, out) : 0;
}

void Physics::SyncTransforms() {
    if (detail::PhysicsWorld* p = CurrentPhysics()) p->Push();
}

void Physics::SetLayerCollision(int a, int b, bool collide) {
    if (!ValidLayer(a) || !ValidLayer(b)) return;
    LayerMatrix& m = Matrix();
    if (collide) {
        m.masks[a] |= 1u << b;
        m.masks[b] |= 1u << a;
    } else {
        m.masks[a] &= ~(1u << b);
        m.masks[b] &= ~(1u << a);
    }
    ++m.version;
}

bool Physics::GetLayerCollision(int a, int b) {
    if (!ValidLayer(a) || !ValidLayer(b)) return false;
    return (Matrix().masks[a] >> b) & 1u;
}

void Physics::ResetLayerMatrix() {
    Matrix().Reset();
    ++Matrix().version;
}

uint32_t Physics::LayerCollisionMask(int a) {
    return ValidLayer(a) ? Matrix().masks[a] : 0u;
}

uint64_t Physics::layerMatrixVersion() {
    return Matrix().version;
}

std::string Physics::LoadLayerMatrix(const std::string& path) {
    std::string name = FileName(path);
    // The matrix is a few pairs of numbers: a megabyte is already far more than it needs.
    Result<std::string> text = ReadFileCapped(path, {kMiB, "a layer matrix"});
    if (!text) return text.error().problem == "no such file" ? "" : name + ": " + text.error().problem;
    Result<nlohmann::json> parsed = ParseJsonStrict(*text);
    if (!parsed) {
        const std::string& problem = parsed.error().problem;
        return name + ": " + (problem.rfind("not JSON", 0) == 0 ? "not valid JSON" : problem);
    }
    const nlohmann::json& j = *parsed;
    if (!j.is_object()) return name + ": expected an object {\"ignore\": [[a, b], ...]}";
    for (auto& [key, _] : j.items())
        if (key != "ignore") return name + ": " + key + ": unknown setting (only \"ignore\")";
    LayerMatrix next;
    if (j.contains("ignore")) {
        const nlohmann::json& list = j["ignore"];
        if (!list.is_array()) return name + ": ignore: expected a list of layer pairs [[a, b], ...]";
        for (size_t i = 0; i < list.size(); ++i) {
            const nlohmann::json& pair = list[i];
            std::string where = name + ": ignore[" + std::to_string(i) + "]: ";
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_number_integer() || !pair[1].is_number_integer())
                return where + "expected a pair of layer numbers [a, b]";
            for (int k = 0; k < 2; ++k) {
                // Read unsigned numbers as such: 2^64 - 1 must not pass for -1.
                if (pair[k].is_number_unsigned() && pair[k].get<unsigned long long>() > 31)
                    return where + "layer " + std::to_string(pair[k].get<unsigned long long>()) + " is not in 0..31";
                long long layer = pair[k].get<long long>();
                if (layer < 0 || layer > 31) return where + "layer " + std::to_string(layer) + " is not in 0..31";
            }
            int a = pair[0].get<int>(), b = pair[1].get<int>();
            next.masks[a] &= ~(1u << b);
            next.masks[b] &= ~(1u << a);
        }
    }
    LayerMatrix& m = Matrix();
    for (int i = 0; i < 32; ++i) m.masks[i] = next.masks[i];
    ++m.version;
    return {};
}

}  // namespace bz
