// One obstacle. Spikes stand still; a plain spinner turns about y in place; a ground
// spinner turns about z and sweeps to its mirror position across x = 0 and back. A runner
// touching it divides the saws' size by 2 and the obstacle disappears. Once the runner is
// restDistance past it, it switches itself off, so the road behind costs nothing.
#pragma once

#include "engine/core/reflect_fwd.h"

namespace game {

class ObstacleController : public bz::Component {
public:
    bool groundSpinner = false;  // turns about z and sweeps sideways
    bool spikes = false;         // does not move at all
    float moveSpeed = 0.5f;      // sweeps per second
    float rotateSpeed = 0.7f;    // turns per second
    float magn = 5.0f;           // camera shake magnitude
    float rough = 1.0f;          // camera shake roughness
    float fadeIn = 0.1f;         // seconds
    float fadeOut = 0.5f;        // seconds
    float restDistance = 30.0f;  // units behind the runner at which it stops; 0: never

    // How the obstacle moves, for whatever has to foresee it (the built-in player reads this,
    // never the flags, so a new kind of obstacle only has to say how it moves).
    struct Motion {
        bool turns = false;   // turns in place over time (its reach is that of any turn)
        bool sweeps = false;  // sweeps from side to side across the road
    };
    Motion motion() const { return {!spikes, !spikes && groundSpinner}; }

    // Shakes the main camera once with magn, rough, fadeIn and fadeOut.
    void ShakeCamera();

    static void Reflect(bz::TypeBuilder<ObstacleController>& t);

protected:
    void Start() override;
    void Update() override;
    void OnTriggerEnter(bz::Collider& other) override;

private:
    bz::Routine Rotate();
    bz::Routine Move();
};

}  // namespace game
