/*
 * Gives static access to the current world's physics. Getters go through Read, which falls back to
 * defaults when no world is current; setters go through Current and then do nothing. Raycasts and
 * overlap tests reach the world's PhysicsWorld through CurrentPhysics. The matrix functions keep
 * the masks symmetric, bit b of mask a matching bit a of mask b, and raise layerMatrixVersion when
 * they write a world's masks. LoadLayerMatrix fills either those masks or the project matrix,
 * which the PhysicsSettings constructor copies.
 */
#include "engine/physics/physics.h"

#include <algorithm>
#include <iterator>
#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/core/file_read.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/detail/physics_world.h"
#include "engine/physics/physics_system.h"

namespace bz {

namespace {

// The layer matrix new worlds start with: every pair meets, unless a physics.json was loaded
// while no world was current (the program loads its assets before it makes its world). A
// world copies it when it makes its settings, under a lock since worlds on two threads may
// be made at once.
struct ProjectMatrix {
    std::mutex lock;
    uint32_t masks[32];
    ProjectMatrix() { std::fill(std::begin(masks), std::end(masks), ~0u); }
};

ProjectMatrix& Project() {
    // Built on first use, so it exists before any PhysicsSettings constructor copies from it,
    // whatever the order of static initialisation.
    static ProjectMatrix matrix;
    return matrix;
}

// The current world's settings, or none.
PhysicsSettings* Current() { return World::CurrentState<PhysicsSettings>(); }

const PhysicsSettings& Read() {
    static const PhysicsSettings kDefaults;
    const PhysicsSettings* s = Current();
    return s ? *s : kDefaults;
}

// Checked before a layer is used as an index or a shift count: a shift of a 32-bit mask by 32 or
// more is undefined.
bool ValidLayer(int layer) {
    return layer >= 0 && layer < 32;
}

// Null when no world is current or the world has no PhysicsSystem; callers turn that into a miss,
// a count of 0 or no action.
detail::PhysicsWorld* CurrentPhysics() {
    World* w = World::current();
    if (!w) return nullptr;
    PhysicsSystem* s = w->FindSystem<PhysicsSystem>();
    return s ? &s->impl() : nullptr;
}

// Shortens a path for messages: "data/physics.json" gives "physics.json", and a path without a
// slash comes back whole.
std::string FileName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

PhysicsSettings::PhysicsSettings() {
    ProjectMatrix& p = Project();
    std::lock_guard<std::mutex> hold(p.lock);
    // layerMasks has no initialiser of its own, so this copy is what gives it values.
    std::copy(std::begin(p.masks), std::end(p.masks), std::begin(layerMasks));
}

Vec3 Physics::gravity() { return Read().gravity; }
void Physics::SetGravity(const Vec3& gravity) {
    if (PhysicsSettings* s = Current()) s->gravity = gravity;
}
bool Physics::queriesHitTriggers() { return Read().queriesHitTriggers; }
void Physics::SetQueriesHitTriggers(bool hit) {
    if (PhysicsSettings* s = Current()) s->queriesHitTriggers = hit;
}
PhysicsSettings& Physics::SettingsOf(World& world) { return world.State<PhysicsSettings>(); }

Rigidbody* RaycastHit::rigidbody() const {
    return collider ? collider->attachedRigidbody() : nullptr;
}

Transform* RaycastHit::transform() const {
    return collider ? collider->transform() : nullptr;
}

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit, int layerMask) {
    detail::PhysicsWorld* p = CurrentPhysics();
    // With no physics the call stops at p and hit keeps its old contents, so read hit only after a
    // true result.
    return p && p->Raycast(origin, direction, maxDistance, &hit, layerMask);
}

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance, int layerMask) {
    return Raycast(origin, direction, maxDistance, hit, layerMask);
}

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, int layerMask) {
    detail::PhysicsWorld* p = CurrentPhysics();
    // The null hit tells the physics world that the caller wants just the yes or no.
    return p && p->Raycast(origin, direction, maxDistance, nullptr, layerMask);
}

int Physics::OverlapSphere(const Vec3& centre, float radius, int layerMask, std::vector<Collider*>& out) {
    // Cleared before the physics is looked up, so a return of 0 for lack of a world leaves no old
    // results in out.
    out.clear();
    detail::PhysicsWorld* p = CurrentPhysics();
    return p ? p->OverlapSphere(centre, radius, layerMask, out) : 0;
}

void Physics::SyncTransforms() {
    if (detail::PhysicsWorld* p = CurrentPhysics()) p->Push();
}

void Physics::SetLayerCollision(int a, int b, bool collide) {
    PhysicsSettings* m = Current();
    if (!m || !ValidLayer(a) || !ValidLayer(b)) return;
    if (collide) {
        // Both directions are written to keep the matrix symmetric: layers 2 and 5 set bit 5 of
        // mask 2 and bit 2 of mask 5. If a equals b, both lines touch the same bit.
        m->layerMasks[a] |= 1u << b;
        m->layerMasks[b] |= 1u << a;
    } else {
        m->layerMasks[a] &= ~(1u << b);
        m->layerMasks[b] &= ~(1u << a);
    }
    ++m->layerMatrixVersion;
}

bool Physics::GetLayerCollision(int a, int b) {
    if (!ValidLayer(a) || !ValidLayer(b)) return false;
    return (Read().layerMasks[a] >> b) & 1u;
}

void Physics::ResetLayerMatrix() {
    PhysicsSettings* m = Current();
    if (!m) return;
    // Goes back to every pair meeting, not to the project's matrix that the world started with.
    std::fill(std::begin(m->layerMasks), std::end(m->layerMasks), ~0u);
    ++m->layerMatrixVersion;
}

uint32_t Physics::LayerCollisionMask(int a) {
    return ValidLayer(a) ? Read().layerMasks[a] : 0u;
}

uint64_t Physics::layerMatrixVersion() {
    return Read().layerMatrixVersion;
}

std::string Physics::LoadLayerMatrix(const std::string& path) {
    std::string name = FileName(path);
    // The matrix is a few pairs of numbers: a megabyte is already far more than it needs.
    Result<std::string> text = ReadFileCapped(path, {kMiB, "a layer matrix"});
    // A missing file gives the same empty string as success, but returns before any masks are
    // written.
    if (!text) return text.error().problem == "no such file" ? "" : name + ": " + text.error().problem;
    Result<nlohmann::json> parsed = ParseJsonStrict(*text);
    if (!parsed) {
        const std::string& problem = parsed.error().problem;
        // rfind with position 0 tests for a prefix: problems that start with "not JSON" get one
        // short wording, others pass through as they are.
        return name + ": " + (problem.rfind("not JSON", 0) == 0 ? "not valid JSON" : problem);
    }
    const nlohmann::json& j = *parsed;
    if (!j.is_object()) return name + ": expected an object {\"ignore\": [[a, b], ...]}";
    // Refusing unknown keys makes a misspelt "ignore" an error instead of a file that silently
    // changes nothing.
    for (auto& [key, _] : j.items())
        if (key != "ignore") return name + ": " + key + ": unknown setting (only \"ignore\")";
    // The new matrix is built here and copied out after the last check, so an error in a late pair
    // leaves the live masks untouched.
    uint32_t next[32];
    std::fill(std::begin(next), std::end(next), ~0u);
    if (j.contains("ignore")) {
        const nlohmann::json& list = j["ignore"];
        if (!list.is_array()) return name + ": ignore: expected a list of layer pairs [[a, b], ...]";
        for (size_t i = 0; i < list.size(); ++i) {
            const nlohmann::json& pair = list[i];
            std::string where = name + ": ignore[" + std::to_string(i) + "]: ";
            // is_number_integer also accepts unsigned values, while 1.5 or "3" is refused here.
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
            // [3, 7] clears bit 7 of mask 3 and bit 3 of mask 7; [3, 3] stops layer 3 from meeting
            // itself. A repeated pair clears the same bits again, with no further effect.
            next[a] &= ~(1u << b);
            next[b] &= ~(1u << a);
        }
    }
    if (PhysicsSettings* m = Current()) {
        std::copy(std::begin(next), std::end(next), std::begin(m->layerMasks));
        ++m->layerMatrixVersion;
    } else {
        // No version is raised here: worlds copy these masks once, in their settings' constructor,
        // so existing worlds keep what they have.
        ProjectMatrix& p = Project();
        std::lock_guard<std::mutex> hold(p.lock);
        std::copy(std::begin(next), std::end(next), std::begin(p.masks));
    }
    return {};
}

}  // namespace bz
