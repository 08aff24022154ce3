/*
 * Turns an animator controller into local transform writes, one Evaluate per frame. Binding
 * happens when the controller pointer changes: Bind flattens the track paths of the states' clips
 * into one list of targets and compiles transitions to indexes, then enters the entry state.
 * Evaluate then picks a transition, advances the playing times, samples one or two poses over that
 * target list, blends and writes them, and applies root motion last. Parameter values are kept
 * apart from the binding and synced lazily, so they can be set before the first frame.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"

namespace bz {

void Animator::Reflect(TypeBuilder<Animator>& t) {
    t.Base<Component>()
        .Field("controller", &Animator::controller)
        .Field("applyRootMotion", &Animator::applyRootMotion)
        .Field("speed", &Animator::speed, Range(0.0, 10.0, "× playback rate"));
}

// Rebuilds the parameter lists in the controller's order, which the parameter indexes compiled by
// Bind depend on. It is const, working on mutable fields, because GetBool and HasParameter need it
// too.
void Animator::SyncParameters() const {
    if (controller.get() == paramsFor_) return;
    std::vector<std::string> names;
    std::vector<bool> values;
    if (controller) {
        for (const AnimatorParameter& p : controller->parameters) {
            names.push_back(p.name);
            bool v = p.defaultValue;
            // A value set under the previous controller carries over by name.
            for (size_t i = 0; i < paramNames_.size(); ++i)
                if (paramNames_[i] == p.name) v = paramValues_[i];
            values.push_back(v);
        }
    }
    paramNames_ = std::move(names);
    paramValues_ = std::move(values);
    paramsFor_ = controller.get();
    // Holding the controller stops its address from being reused by a new one, which the pointer
    // comparison above would take for the same controller.
    paramsKeepAlive_ = controller;
}

void Animator::SetBool(std::string_view name, bool value) {
    SyncParameters();
    for (size_t i = 0; i < paramNames_.size(); ++i)
        if (paramNames_[i] == name) paramValues_[i] = value;
}

bool Animator::GetBool(std::string_view name) const {
    SyncParameters();
    for (size_t i = 0; i < paramNames_.size(); ++i)
        if (paramNames_[i] == name) return paramValues_[i];
    return false;
}

bool Animator::HasParameter(std::string_view name) const {
    SyncParameters();
    return std::find(paramNames_.begin(), paramNames_.end(), name) != paramNames_.end();
}

// Binding comes first: otherwise the next Evaluate would bind and enter the entry state over the
// one chosen here.
bool Animator::Play(std::string_view state) {
    if (!EnsureBound()) return false;
    int index = boundFor_->FindState(state);
    if (index < 0) return false;
    Enter(index);
    return true;
}

std::string_view Animator::currentState() const {
    if (!boundFor_ || current_ < 0) return {};
    return boundFor_->states[static_cast<size_t>(current_)].name;
}

float Animator::StateDuration(int state) const {
    const auto& clip = boundFor_->states[static_cast<size_t>(state)].clip;
    return clip ? clip->Duration() : 0.0f;
}

// The time is not wrapped, so 1.5 s into a 1 s clip gives 1.5. A state with no clip or a zero
// duration stays at 0, so a transition with a positive exit time never leaves it.
float Animator::normalizedTime() const {
    if (!boundFor_ || current_ < 0) return 0.0f;
    float d = StateDuration(current_);
    return d > 0.0f ? currentTime_ / d : 0.0f;
}

// Clearing boundFor_ makes EnsureBound run Bind in full. That also restarts the entry state and
// takes the transforms' present values as the new rest pose.
void Animator::Rebind() {
    boundFor_ = nullptr;
    EnsureBound();
}

bool Animator::EnsureBound() {
    if (!controller) {
        boundFor_ = nullptr;
        keepAlive_.reset();
        current_ = -1;
        return false;
    }
    if (controller.get() != boundFor_) {
        SyncParameters();
        Bind();
    }
    return current_ >= 0;
}

// Tracks with the same path share one binding across states. With idle keying "" and "Body", and
// run keying "Body" and "Body/Arm", there are three bindings and trackBindings_ holds {0, 1} and
// {1, 2}.
void Animator::Bind() {
    const AnimatorController& c = *controller;
    boundFor_ = &c;
    // boundFor_ is a raw pointer; this reference keeps it valid when code replaces the controller
    // between frames.
    keepAlive_ = controller;
    bindings_.clear();
    trackBindings_.assign(c.states.size(), {});
    std::vector<std::string> paths;
    for (size_t s = 0; s < c.states.size(); ++s) {
        const auto& clip = c.states[s].clip;
        if (!clip) continue;
        for (const TransformTrack& track : clip->tracks) {
            auto it = std::find(paths.begin(), paths.end(), track.path);
            size_t b = static_cast<size_t>(it - paths.begin());
            if (it == paths.end()) {
                paths.push_back(track.path);
                Binding binding;
                Transform* target = track.path.empty() ? transform() : transform()->Find(track.path);
                if (target) {
                    binding.target = target;
                    binding.rest = {target->localPosition(), target->localRotation(), target->localScale()};
                }
                // Added even when no transform was found, so that bindings_ and paths keep the
                // same indexes; Evaluate skips a binding without a target.
                bindings_.push_back(binding);
            }
            // The flags gather over all states, so a value keyed in one state is also written in
            // the others, where it returns to rest.
            bindings_[b].position |= !track.position.empty();
            bindings_[b].rotation |= !track.rotation.empty();
            bindings_[b].scale |= !track.scale.empty();
            trackBindings_[s].push_back(static_cast<int>(b));
        }
    }
    auto root = std::find(paths.begin(), paths.end(), std::string());
    rootBinding_ = root == paths.end() ? -1 : static_cast<int>(root - paths.begin());

    transitions_.clear();
    for (const AnimatorTransition& t : c.transitions) {
        Transition compiled;
        compiled.from = t.from == AnimatorController::kAnyState ? -1 : c.FindState(t.from);
        compiled.to = c.FindState(t.to);
        // An unresolved "from" must be dropped here, because its -1 would otherwise read as any
        // state.
        if ((compiled.from < 0 && t.from != AnimatorController::kAnyState) || compiled.to < 0) continue;
        bool known = true;
        for (const AnimatorCondition& cond : t.conditions) {
            int p = c.FindParameter(cond.parameter);
            if (p < 0) known = false;
            compiled.conditions.emplace_back(p, cond.value);
        }
        // Without a condition or an exit time a transition would fire every frame.
        if (!known || (t.conditions.empty() && t.exitTime < 0.0f)) continue;
        compiled.blendSeconds = std::max(0.0f, t.blendSeconds);
        compiled.exitTime = t.exitTime;
        transitions_.push_back(std::move(compiled));
    }
    Enter(c.EntryIndex());
}

void Animator::Enter(int state) {
    current_ = state;
    currentTime_ = 0.0f;
    blending_ = false;
    source_ = -1;
}

void Animator::CheckTransitions() {
    for (const Transition& t : transitions_) {
        // Skipping the current state as target keeps an any-state transition from restarting it
        // every frame while its conditions hold. The first transition in list order that passes
        // every test wins.
        if (t.to == current_ || (t.from >= 0 && t.from != current_)) continue;
        bool holds = true;
        for (auto [param, value] : t.conditions)
            if (paramValues_[static_cast<size_t>(param)] != value) holds = false;
        if (!holds) continue;
        // A negative exit time means no waiting; 0.9 on a 2 s clip waits until 1.8 s have played.
        if (t.exitTime >= 0.0f && normalizedTime() < t.exitTime) continue;
        if (t.blendSeconds > 0.0f) {
            // The old state moves to the source slot with its time intact and plays on from there,
            // while the new one starts at 0.
            blending_ = true;
            source_ = current_;
            sourceTime_ = currentTime_;
            blendElapsed_ = 0.0f;
            blendSeconds_ = t.blendSeconds;
            current_ = t.to;
            currentTime_ = 0.0f;
        } else {
            Enter(t.to);
        }
        return;
    }
}

// Fills out with one pose per binding, starting from rest, so whatever this state's clip does not
// key keeps its rest value.
void Animator::SamplePose(int state, float time, std::vector<Pose>& out) const {
    out.resize(bindings_.size());
    for (size_t i = 0; i < bindings_.size(); ++i) out[i] = bindings_[i].rest;
    const auto& clip = boundFor_->states[static_cast<size_t>(state)].clip;
    if (!clip) return;
    float local = clip->LocalTime(time);
    const std::vector<int>& map = trackBindings_[static_cast<size_t>(state)];
    // The second bound covers tracks added to the clip after Bind, which have no entry in the map.
    for (size_t i = 0; i < clip->tracks.size() && i < map.size(); ++i) {
        const TransformTrack& track = clip->tracks[i];
        Pose& p = out[static_cast<size_t>(map[i])];
        p.position = AnimationClip::Sample(track.position, local, p.position);
        p.rotation = AnimationClip::Sample(track.rotation, local, p.rotation);
        p.scale = AnimationClip::Sample(track.scale, local, p.scale);
    }
}

// Returns the root's movement between two play times as a relative step. A clip without a track
// for the object itself gives no movement.
Animator::RootDelta Animator::RootMotion(int state, float t0, float t1) const {
    RootDelta total;
    const auto& clip = boundFor_->states[static_cast<size_t>(state)].clip;
    if (!clip || rootBinding_ < 0) return total;
    const TransformTrack* track = nullptr;
    const std::vector<int>& map = trackBindings_[static_cast<size_t>(state)];
    for (size_t i = 0; i < map.size(); ++i)
        if (map[i] == rootBinding_) track = &clip->tracks[i];
    if (!track) return total;

    // The motion from a to b, seen from the root's pose at a, added onto the total so far.
    // Without rotation keys the clip's frame is the object's own.
    auto segment = [&](float a, float b) {
        Vec3 pa = AnimationClip::Sample(track->position, a, Vec3{});
        Vec3 pb = AnimationClip::Sample(track->position, b, Vec3{});
        Quat ra = AnimationClip::Sample(track->rotation, a, Quat{});
        Quat rb = AnimationClip::Sample(track->rotation, b, Quat{});
        Quat inv = ra.Inverse();
        // The inverse rotation at a expresses the step in the root's own frame there;
        // total.rotation then carries it into the frame of the first segment's start.
        total.position += total.rotation * (inv * (pb - pa));
        total.rotation = (total.rotation * (inv * rb)).Normalized();
    };
    float d = clip->Duration();
    if (d <= 0.0f) return total;
    // A clip that does not loop is clamped by LocalTime, so once both times lie past its end the
    // step is zero.
    if (!clip->loop || t1 < t0) {
        segment(clip->LocalTime(t0), clip->LocalTime(t1));
        return total;
    }
    // With a 1 s loop going from 0.8 to 2.3, the passes are 0 and 2, giving the segments 0.8 to 1,
    // one whole pass, and 0 to 0.3.
    double n0 = std::floor(t0 / d), n1 = std::floor(t1 / d);
    if (n0 == n1) {
        segment(clip->LocalTime(t0), clip->LocalTime(t1));
        return total;
    }
    // Across the end of the loop: to the end, whole passes, then from the start.
    segment(clip->LocalTime(t0), d);
    // The cap bounds the work of a huge step; whole passes beyond 16 add no movement.
    int whole = static_cast<int>(std::min(n1 - n0 - 1.0, 16.0));
    for (int i = 0; i < whole; ++i) segment(0.0f, d);
    segment(0.0f, clip->LocalTime(t1));
    return total;
}

void Animator::Evaluate(float dt) {
    if (!EnsureBound()) return;
    // EnsureBound syncs only when it binds. If the controller was swapped away and back between
    // frames with a SetBool in between, the values would still belong to the other one.
    SyncParameters();
    // Scaling dt here speeds up blends as well: at speed 2 a 0.2 s blend lasts 0.1 s.
    dt *= speed;
    if (!blending_) CheckTransitions();
    const auto& states = boundFor_->states;

    // Read after CheckTransitions, so a state entered this frame starts its root motion from 0.
    float current0 = currentTime_;
    currentTime_ += dt * states[static_cast<size_t>(current_)].speed;
    float source0 = sourceTime_;
    float weight = 1.0f;
    if (blending_) {
        sourceTime_ += dt * states[static_cast<size_t>(source_)].speed;
        blendElapsed_ += dt;
        // This is the new state's share: 0.05 s into a 0.2 s blend gives 0.25.
        weight = blendSeconds_ > 0.0f ? Clamp01(blendElapsed_ / blendSeconds_) : 1.0f;
    }

    SamplePose(current_, currentTime_, poseA_);
    if (blending_ && weight < 1.0f) {
        SamplePose(source_, sourceTime_, poseB_);
        for (size_t i = 0; i < poseA_.size(); ++i) {
            poseA_[i].position = LerpUnclamped(poseB_[i].position, poseA_[i].position, weight);
            poseA_[i].rotation = Nlerp(poseB_[i].rotation, poseA_[i].rotation, weight);
            poseA_[i].scale = LerpUnclamped(poseB_[i].scale, poseA_[i].scale, weight);
        }
    }

    for (size_t i = 0; i < bindings_.size(); ++i) {
        const Binding& b = bindings_[i];
        Transform* target = b.target.get();
        if (!target) continue;
        const Pose& p = poseA_[i];
        if (b.scale && !(target->localScale() == p.scale)) target->SetLocalScale(p.scale);
        // The root's scale has been written like any other; its position and rotation change only
        // through the root motion below.
        if (static_cast<int>(i) == rootBinding_) continue;
        if (b.position && !(target->localPosition() == p.position)) target->SetLocalPosition(p.position);
        if (b.rotation && !(target->localRotation() == p.rotation)) target->SetLocalRotation(p.rotation);
    }

    if (applyRootMotion && rootBinding_ >= 0) {
        RootDelta delta = RootMotion(current_, current0, currentTime_);
        if (blending_ && weight < 1.0f) {
            RootDelta from = RootMotion(source_, source0, sourceTime_);
            delta.position = LerpUnclamped(from.position, delta.position, weight);
            delta.rotation = Nlerp(from.rotation, delta.rotation, weight);
        }
        Transform* t = transform();
        // Read before either write, so the step is turned by the rotation the object had at its
        // start.
        Quat r = t->localRotation();
        if (delta.position.SqrLength() > 0.0f) t->SetLocalPosition(t->localPosition() + r * delta.position);
        if (!(delta.rotation == Quat::Identity())) t->SetLocalRotation((r * delta.rotation).Normalized());
    }

    // Ended only after the pose and root motion have used the source state; the next Evaluate
    // checks transitions again.
    if (blending_ && weight >= 1.0f) {
        blending_ = false;
        source_ = -1;
    }
}

void Animator::Update() { Evaluate(Time::deltaTime); }

}  // namespace bz
