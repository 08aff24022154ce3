/*
 * Reduces the state of a world to one 64-bit number, so that two runs can be compared by it.
 * Active objects go in first, then the managers' figures and the runner's health where those
 * exist, and last the random generator's state. The hash depends on order, so the same objects
 * listed in another order give another value.
 */
#include "game/levelrun/state_hash.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "engine/core/transform.h"
#include "engine/services/random.h"
#include "game/core/game_manager.h"
#include "game/player/player_manager.h"
#include "game/player/player_movement_controller.h"

namespace game {

namespace {

// FNV-1a over the bytes fed in; floats go in by their bits, so that any difference counts.
class Hasher {
public:
    void Bytes(const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) h_ = (h_ ^ p[i]) * 0x100000001b3ull;
    }
    template <class T>
    void Value(const T& v) {
        // Hashes the raw memory of the value, so T must be a plain type without padding or
        // pointers, or equal states could differ.
        Bytes(&v, sizeof v);
    }
    // Comparing bits means 0.0 and -0.0 hash differently although they compare equal.
    void Float(float f) {
        uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        Value(bits);
    }
    void Vec(const bz::Vec3& v) {
        Float(v.x);
        Float(v.y);
        Float(v.z);
    }
    void Text(std::string_view s) {
        // The length goes in first to mark where a text ends: "ab" then "c" must not feed the same
        // bytes as "a" then "bc".
        Value(static_cast<uint32_t>(s.size()));
        Bytes(s.data(), s.size());
    }
    uint64_t value() const { return h_; }

private:
    uint64_t h_ = 0xcbf29ce484222325ull;
};

}  // namespace

uint64_t StateHash(const bz::World& world) {
    Hasher h;
    uint32_t active = 0;
    for (const bz::GameObject* go : world.AllObjects()) {
        if (!go->activeInHierarchy()) continue;
        ++active;
        const bz::Transform* t = go->transform();
        h.Text(go->name());
        h.Vec(t->localPosition());
        const bz::Quat& q = t->localRotation();
        h.Float(q.x);
        h.Float(q.y);
        h.Float(q.z);
        h.Float(q.w);
        h.Vec(t->localScale());
    }
    h.Value(active);
    if (const GameManager* gm = world.FindObjectOfType<GameManager>()) {
        h.Value(static_cast<int32_t>(gm->gameState()));
        h.Value(static_cast<int32_t>(gm->currentLevel));
    }
    if (const PlayerManager* pm = world.FindObjectOfType<PlayerManager>()) {
        h.Float(pm->scaleLevel);
        h.Float(pm->speedLevel);
        h.Value(static_cast<int32_t>(pm->currentCoins()));
    }
    if (const PlayerMovementController* p = world.FindObjectOfType<PlayerMovementController>())
        h.Float(p->currentHealth());
    // Worlds that look alike but would draw different random numbers next get different hashes.
    const bz::Random::State r = bz::Random::state();
    h.Value(r.s0);
    h.Value(r.s1);
    h.Value(r.s2);
    h.Value(r.s3);
    return h.value();
}

std::string StateHashText(const bz::World& world) {
    // Sixteen hex digits, padded with leading zeros, plus the terminating null.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(StateHash(world)));
    return text;
}

}  // namespace game
