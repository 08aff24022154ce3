/*
 * Emits a whole burst of particles at once and simulates it until each one has outlived its
 * lifetime. Play fills particles_, Update moves them through Step and starts the burst again when
 * a repeat is due, and WorldPosition, SizeAt and ColorAt work out what to draw from a particle's
 * stored state. worldSpace is read by Play, Step and WorldPosition alike, so switching it in
 * mid-burst makes the stored positions count in another space.
 */
#include "engine/fx/particle_burst.h"

#include "engine/core/reflect.h"
#include "engine/core/world.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/math/quat.h"

namespace bz {

namespace {
constexpr float kGravity = 9.81f;
}

namespace {

// The number of unseeded bursts played in one world.
class BurstPlays : public WorldSystem {
public:
    SystemOrder order() const override { return SystemOrder::Render; }
    uint32_t played = 0;
};

// Counts from 1 and adds the counter to the world on the first unseeded play. Without a world the
// answer is 1 each time, so such bursts all look alike.
uint32_t NextPlay(World* world) {
    if (!world) return 1;
    BurstPlays* plays = world->FindSystem<BurstPlays>();
    if (!plays) plays = world->AddSystem<BurstPlays>();
    return ++plays->played;
}

}  // namespace

// Needs a non-zero rng_, which Play ensures. The shift by 8 leaves 24 bits, which a float holds
// exactly, so the largest result is 16777215 / 16777216, just under 1.
float ParticleBurst::NextRandom() {
    // xorshift32: cheap, and the same seed gives the same burst.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return static_cast<float>(rng_ >> 8) / 16777216.0f;
}

void ParticleBurst::Play() {
    // Unseeded bursts draw from their world's count of plays: each world (a level running on
    // its own thread) replays the same, whatever other worlds do.
    rng_ = seed != 0 ? static_cast<uint32_t>(seed) : 0x9e3779b9u * NextPlay(world());
    // Xorshift can't leave zero: every draw would be 0.
    if (rng_ == 0) rng_ = 1;
    particles_.clear();
    sincePlay_ = 0.0f;
    int n = std::max(count, 0);
    particles_.reserve(static_cast<size_t>(n));
    Vec3 axis = direction.Normalized();
    if (axis == Vec3{}) axis = Vec3::Up();
    Quat toAxis = Quat::FromToRotation(Vec3::Up(), axis);
    // Local particles start unrotated at the origin, because WorldPosition applies the object's
    // transform later.
    Quat worldRot = worldSpace ? transform()->rotation() : Quat::Identity();
    Vec3 origin = worldSpace ? transform()->position() : Vec3{};
    float spread = Clamp(spreadAngle, 0.0f, 180.0f) * kDeg2Rad;
    // Each particle takes five draws in a fixed order: two for direction, then speed, lifetime and
    // size. Adding or reordering draws changes what every existing seed looks like.
    for (int i = 0; i < n; ++i) {
        // Uniform over the spherical cap of half-angle `spread` around +y.
        float cosTheta = 1.0f - NextRandom() * (1.0f - std::cos(spread));
        // Even steps in the cosine cover even areas of the cap: at a spread of 90 degrees, a draw
        // of 0.5 gives cosTheta 0.5, which is 60 degrees off the axis. The max keeps rounding from
        // putting a negative number under the root.
        float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
        float phi = NextRandom() * 2.0f * kPi;
        Vec3 dir{sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi)};
        Particle p;
        p.position = origin;
        // Randomness only slows particles down: startSpeed 5 with speedRandomness 0.4 gives speeds
        // between 3 and 5.
        float speed = startSpeed * (1.0f - Clamp01(speedRandomness) * NextRandom());
        p.velocity = worldRot * (toAxis * dir) * speed;
        // The floor of a millisecond keeps age / lifetime in SizeAt and ColorAt from dividing by
        // zero.
        p.lifetime = std::max(1e-3f, lifetime * (1.0f - Clamp01(lifetimeRandomness) * NextRandom()));
        p.sizeScale = 0.75f + 0.5f * NextRandom();
        particles_.push_back(p);
    }
}

// Updates velocity first and moves the particle with the new value. A zero or negative dt changes
// nothing.
void ParticleBurst::Step(float dt) {
    if (particles_.empty() || dt <= 0.0f) return;
    Vec3 g = Vec3{0.0f, -kGravity * gravityModifier, 0.0f};
    // Local-space particles feel gravity in the object's frame.
    if (!worldSpace) g = transform()->InverseTransformDirection(g);
    // The exponential makes damping independent of frame rate, as two half steps multiply to one
    // full step. Drag 2 over 0.5 s leaves exp(-1), about 37% of the speed.
    float damping = drag > 0.0f ? std::exp(-drag * dt) : 1.0f;
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity = (p.velocity + g * dt) * damping;
        p.position += p.velocity * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
}

Vec3 ParticleBurst::WorldPosition(const Particle& p) const {
    return worldSpace ? p.position : transform()->TransformPoint(p.position);
}

// Halfway through life, sizes 0.35 to 0 give 0.175, times the particle's own factor of 0.75 to
// 1.25.
float ParticleBurst::SizeAt(const Particle& p) const {
    return LerpUnclamped(startSize, endSize, Clamp01(p.age / p.lifetime)) * p.sizeScale;
}

ColorRGBA ParticleBurst::ColorAt(const Particle& p) const { return Lerp(startColor, endColor, p.age / p.lifetime); }

void ParticleBurst::OnEnable() {
    world()->Enable(this);
    if (playOnEnable) Play();
}

// Clearing here means that enabling again can't resume an old burst.
void ParticleBurst::OnDisable() {
    world()->Disable(this);
    particles_.clear();
}

// Steps before the repeat check, so new particles are first seen at age 0. Play resets sincePlay_
// to zero and drops the overshoot: repeatSeconds 1 with 0.3 s frames replays every 1.2 s. A repeat
// also cuts off particles still alive.
void ParticleBurst::Update() {
    Step(Time::deltaTime);
    sincePlay_ += Time::deltaTime;
    if (repeatSeconds > 0.0f && sincePlay_ >= repeatSeconds) Play();
}

void ParticleBurst::Reflect(TypeBuilder<ParticleBurst>& t) {
    t.Field("count", &ParticleBurst::count, Range(0, 10000))
        .Field("lifetime", &ParticleBurst::lifetime, Range(0.001, 60, "s"))
        .Field("lifetimeRandomness", &ParticleBurst::lifetimeRandomness, Range(0, 1))
        .Field("startSpeed", &ParticleBurst::startSpeed, Range(0, 1000, "units/s"))
        .Field("speedRandomness", &ParticleBurst::speedRandomness, Range(0, 1))
        .Field("direction", &ParticleBurst::direction)
        .Field("spreadAngle", &ParticleBurst::spreadAngle, Range(0, 180, "degrees"))
        .Field("startSize", &ParticleBurst::startSize, Range(0, 1000, "units"))
        .Field("endSize", &ParticleBurst::endSize, Range(0, 1000, "units"))
        .Field("startColor", &ParticleBurst::startColor)
        .Field("endColor", &ParticleBurst::endColor)
        .Field("gravityModifier", &ParticleBurst::gravityModifier, Range(-100, 100))
        .Field("drag", &ParticleBurst::drag, Range(0, 100))
        .Field("worldSpace", &ParticleBurst::worldSpace)
        .Field("playOnEnable", &ParticleBurst::playOnEnable)
        .Field("repeatSeconds", &ParticleBurst::repeatSeconds, Range(0, 3600, "s"))
        .Field("seed", &ParticleBurst::seed)
        .Method("Play", &ParticleBurst::Play)
        .Method("Stop", &ParticleBurst::Stop);
}

const std::vector<ParticleBurst*>& ParticleBurst::ActiveIn(World& world) { return world.EnabledList<ParticleBurst>(); }

const std::vector<ParticleBurst*>& ParticleBurst::active() {
    static const std::vector<ParticleBurst*> none;
    return World::current() ? ActiveIn(*World::current()) : none;
}

}  // namespace bz
