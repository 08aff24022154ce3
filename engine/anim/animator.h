// Plays an animator controller on its object and the object's descendants.
//
// Timing: the animator evaluates in its own Update hook, so in creation order among the
// other Update hooks of the frame: a bool set earlier in the frame (Start, FixedUpdate, or
// the Update of a component created before it, such as one on a parent object) is seen the
// same frame, a later one on the next frame. LateUpdate hooks see this frame's pose.
//
// Each frame: transitions are checked (unless a blend is running), the playing states
// advance by Time::deltaTime × speed × the state's speed, and the pose is written. While a
// transition blends, both states play and the pose goes linearly from the old state's to
// the new one's (positions and scales by lerp, rotations by Nlerp).
//
// Only values that some clip of the controller keys are written; a value that the playing
// state does not key goes back to the one it had when the animator bound its targets.
// The animated object's own position and rotation are never set from the clip: with
// applyRootMotion on, the clip's change of them since the last frame moves the object
// (relative to where it is), with it off the object stays where code puts it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animator_controller.h"
#include "engine/core/component.h"
#include "engine/core/reflect_fwd.h"
#include "engine/core/transform.h"

namespace bz {

class Animator : public Component {
public:
    std::shared_ptr<AnimatorController> controller;
    bool applyRootMotion = false;
    float speed = 1.0f;  // playback rate of every state

    static void Reflect(TypeBuilder<Animator>& t);

    // Parameters are the controller's; an unknown name is ignored (GetBool reads false).
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    bool HasParameter(std::string_view name) const;

    // Switches to a state at its start now, without a blend; false when there is none.
    bool Play(std::string_view state);
    // The playing state's name (the target of a running blend), "" without a controller.
    std::string_view currentState() const;
    bool IsInTransition() const { return blending_; }
    // Seconds the current state has played, over its clip's duration (not wrapped).
    float normalizedTime() const;

    // Advances by dt seconds and writes the pose; Update calls it with Time::deltaTime.
    void Evaluate(float dt);
    // Finds the animated transforms again (after children were added or renamed).
    void Rebind();

protected:
    void Update() override;

private:
    struct Pose {
        Vec3 position;
        Quat rotation;
        Vec3 scale{1.0f, 1.0f, 1.0f};
    };
    struct Binding {
        Ref<Transform> target;
        Pose rest;
        bool position = false;  // some clip keys this value
        bool rotation = false;
        bool scale = false;
    };
    struct Transition {
        int from = -1;  // -1: any state
        int to = 0;
        std::vector<std::pair<int, bool>> conditions;
        float blendSeconds = 0.0f;
        float exitTime = -1.0f;
    };
    struct RootDelta {
        Vec3 position;  // in the frame of the root's pose at the start of the step
        Quat rotation;
    };

    void SyncParameters() const;
    bool EnsureBound();
    void Bind();
    void Enter(int state);
    void CheckTransitions();
    float StateDuration(int state) const;
    void SamplePose(int state, float time, std::vector<Pose>& out) const;
    RootDelta RootMotion(int state, float t0, float t1) const;

    mutable const AnimatorController* paramsFor_ = nullptr;
    mutable std::vector<std::string> paramNames_;
    mutable std::vector<bool> paramValues_;
    mutable std::shared_ptr<AnimatorController> paramsKeepAlive_;

    const AnimatorController* boundFor_ = nullptr;
    std::shared_ptr<AnimatorController> keepAlive_;
    std::vector<Binding> bindings_;
    std::vector<std::vector<int>> trackBindings_;  // per state: binding of each clip track
    std::vector<Transition> transitions_;
    int rootBinding_ = -1;

    int current_ = -1;
    float currentTime_ = 0.0f;
    bool blending_ = false;
    int source_ = -1;
    float sourceTime_ = 0.0f;
    float blendElapsed_ = 0.0f;
    float blendSeconds_ = 0.0f;
    std::vector<Pose> poseA_;
    std::vector<Pose> poseB_;
};

}  // namespace bz
