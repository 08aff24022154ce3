// One obstacle. Spikes stand still; a plain spinner turns about y in place; a ground
// spinner turns about z and sweeps to its mirror position across x = 0 and back. A runner
// touching it divides the saws' size by 2 and the obstacle disappears. Once the runner is
// restDistance past it, it switches itself off, so the road behind costs nothing.
//
// The turn and the sweep advance with the physics step, not the frame: the runner's
// triggers are tested at every step, and an obstacle that jumped once a frame would stand
// somewhere else at long frames than at short ones when the runner comes by.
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
    void FixedUpdate() override;
    void OnTriggerEnter(bz::Collider& other) override;

private:
    // One repeating movement: a step of rest, then t runs from 0 to 1 by dt × speed, one
    // physics step at a time, from where the obstacle stood when the round began.
    struct Cycle {
        bool on = false;       // the obstacle makes this movement
        bool running = false;  // inside a round (else the next step rests, then one begins)
        bool rested = false;   // the rest before the next round is over
        bool ranOnce = false;  // a round has been run (a sweep ends its rest on the far side)
        float t = 0.0f;        // progress of the round, 0 to 1
        bz::Vec3 from{};       // the round's start: the angles (turn) or the position (sweep)
        // Advances the round by one step; false for a rest step, which moves nothing. A
        // round that begins reads `from` with `begin` first.
        template <class Begin>
        bool Advance(float dt, float speed, Begin begin);
    };
    void StepTurn(float dt);
    void StepSweep(float dt);

    Cycle turn_;
    Cycle sweep_;
};

}  // namespace game
