// A short burst of particles (sparks, smoke, confetti): when its object becomes active it
// emits `count` particles at once, which fly, fall and fade over their lifetime. Simulated
// in Update (headless too); the renderer draws them as camera-facing round quads.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflect_fwd.h"
#include "engine/math/color.h"
#include "engine/math/vec.h"

namespace bz {

struct Particle {
    Vec3 position;  // world units, in world or in the object's local space (see worldSpace)
    Vec3 velocity;  // units per second, same space
    float age = 0.0f;       // seconds
    float lifetime = 1.0f;  // seconds
    float sizeScale = 1.0f; // this particle's share of the size curve
};

class ParticleBurst : public Component {
public:
    int count = 30;
    float lifetime = 1.0f;           // seconds
    float lifetimeRandomness = 0.3f; // 0..1: each particle lives (1 - r·rand) × lifetime
    float startSpeed = 5.0f;         // units per second
    float speedRandomness = 0.4f;    // 0..1: each particle starts at (1 - r·rand) × startSpeed
    Vec3 direction{0.0f, 1.0f, 0.0f};  // local direction of the burst's axis
    float spreadAngle = 35.0f;       // degrees from the axis; 180 sends particles every way
    float startSize = 0.35f;         // world units across
    float endSize = 0.0f;            // size at the end of life (linear between)
    ColorRGBA startColor = ColorRGBA::White();
    ColorRGBA endColor = ColorRGBA(1.0f, 1.0f, 1.0f, 0.0f);
    float gravityModifier = 1.0f;    // times 9.81 units/s² downwards
    float drag = 0.0f;               // per second: velocity shrinks by this fraction each second
    bool worldSpace = true;          // false: particles move with the object
    bool playOnEnable = true;
    float repeatSeconds = 0.0f;      // plays again this often while active; 0 plays once
    int seed = 0;                    // 0: a different burst each play

    // Emits a fresh burst (the previous particles are dropped).
    void Play();
    void Stop() { particles_.clear(); }
    bool isPlaying() const { return !particles_.empty(); }
    const std::vector<Particle>& particles() const { return particles_; }
    // Advances the particles by dt seconds and drops those past their lifetime.
    void Step(float dt);
    // A particle's world position, its size and colour at its age.
    Vec3 WorldPosition(const Particle& p) const;
    float SizeAt(const Particle& p) const;
    ColorRGBA ColorAt(const Particle& p) const;

    // Enabled on active objects of the current world (or of `world`), in enabling order.
    static const std::vector<ParticleBurst*>& active();
    static const std::vector<ParticleBurst*>& ActiveIn(World& world);
    static void Reflect(TypeBuilder<ParticleBurst>& t);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    float NextRandom();  // [0, 1)

    std::vector<Particle> particles_;
    uint32_t rng_ = 1;
    float sincePlay_ = 0.0f;
};

}  // namespace bz
