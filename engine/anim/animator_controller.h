// The states of an animator and the transitions between them: each state plays a clip,
// transitions fire on bool parameters (all conditions must hold) and blend over a time.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/core/asset.h"

namespace bz {

struct AnimatorParameter {
    std::string name;
    bool defaultValue = false;
};

struct AnimatorState {
    std::string name;
    std::shared_ptr<AnimationClip> clip;  // none: the state holds the rest pose
    float speed = 1.0f;                   // playback rate of the clip
};

struct AnimatorCondition {
    std::string parameter;
    bool value = true;  // the value the parameter must have
};

struct AnimatorTransition {
    std::string from;  // a state's name, or kAnyState
    std::string to;
    std::vector<AnimatorCondition> conditions;  // all must hold
    float blendSeconds = 0.25f;                 // 0 switches at once
    // The source state's normalised time (1 = one pass of its clip) the transition waits
    // for; below 0 it does not wait.
    float exitTime = -1.0f;
};

class AnimatorController : public Asset {
public:
    static constexpr const char* kAssetKind = "animator";
    // A transition from here leaves whichever state is playing.
    static constexpr const char* kAnyState = "Any";

    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    // Checked in this order; the first that may fire does.
    std::vector<AnimatorTransition> transitions;
    std::string entryState;  // empty: the first state

    AnimatorController& AddParameter(std::string name, bool defaultValue = false);
    AnimatorController& AddState(std::string name, std::shared_ptr<AnimationClip> clip, float speed = 1.0f);
    AnimatorController& AddTransition(std::string from, std::string to, std::vector<AnimatorCondition> conditions,
                                      float blendSeconds = 0.25f, float exitTime = -1.0f);

    int FindState(std::string_view name) const;
    int FindParameter(std::string_view name) const;
    // The state played first, or -1 when there are no states.
    int EntryIndex() const;

    // The first problem with names (unknown states or parameters, duplicates, a transition
    // that could never wait for anything), empty when there is none.
    std::string Validate() const;
};

}  // namespace bz
