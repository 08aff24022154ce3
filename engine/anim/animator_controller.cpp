/*
 * Builds an animator's graph of parameters, states and transitions, and looks its entries up by
 * name. The Add methods append without checking anything and return the controller so that calls
 * can be chained; a transition may therefore name a state that is added later. Validate is the
 * step that checks the finished graph, using the same linear lookups as other callers. Indices are
 * positions in the public vectors, so reordering a vector changes what an index found earlier
 * refers to.
 */
#include "engine/anim/animator_controller.h"

namespace bz {

AnimatorController& AnimatorController::AddParameter(std::string name, bool defaultValue) {
    parameters.push_back({std::move(name), defaultValue});
    return *this;
}

AnimatorController& AnimatorController::AddState(std::string name, std::shared_ptr<AnimationClip> clip, float speed) {
    states.push_back({std::move(name), std::move(clip), speed});
    return *this;
}

AnimatorController& AnimatorController::AddTransition(std::string from, std::string to,
                                                      std::vector<AnimatorCondition> conditions, float blendSeconds,
                                                      float exitTime) {
    transitions.push_back({std::move(from), std::move(to), std::move(conditions), blendSeconds, exitTime});
    return *this;
}

// The first match wins, which Validate relies on to find duplicates.
int AnimatorController::FindState(std::string_view name) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindParameter(std::string_view name) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

// An entryState that names no state also gives -1, so a caller must handle -1 even when states
// exist.
int AnimatorController::EntryIndex() const {
    if (states.empty()) return -1;
    if (entryState.empty()) return 0;
    return FindState(entryState);
}

std::string AnimatorController::Validate() const {
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (parameters[i].name.empty()) return "parameters: a parameter has no name";
        // With names a, b, a the lookup for index 2 returns 0, and the mismatch reveals the
        // duplicate.
        if (FindParameter(parameters[i].name) != static_cast<int>(i))
            return "parameters: \"" + parameters[i].name + "\" is listed twice";
    }
    for (size_t i = 0; i < states.size(); ++i) {
        const std::string where = "states[" + std::to_string(i) + "]";
        if (states[i].name.empty()) return where + ": a state needs a name";
        if (states[i].name == kAnyState) return where + ": \"" + std::string(kAnyState) + "\" is kept for transitions";
        if (FindState(states[i].name) != static_cast<int>(i))
            return where + ": \"" + states[i].name + "\" is listed twice";
    }
    if (!entryState.empty() && FindState(entryState) < 0) return "entry: no state \"" + entryState + "\"";
    for (size_t i = 0; i < transitions.size(); ++i) {
        const AnimatorTransition& t = transitions[i];
        const std::string where = "transitions[" + std::to_string(i) + "]";
        if (t.from != kAnyState && FindState(t.from) < 0) return where + ": from: no state \"" + t.from + "\"";
        if (FindState(t.to) < 0) return where + ": to: no state \"" + t.to + "\"";
        for (const AnimatorCondition& c : t.conditions)
            if (FindParameter(c.parameter) < 0) return where + ": no parameter \"" + c.parameter + "\"";
        // An exit time of 0 is accepted, since just values below 0 mean that there is no wait.
        if (t.conditions.empty() && t.exitTime < 0.0f)
            return where + ": needs a condition or an exit time, or it would fire at once";
        if (t.blendSeconds < 0.0f) return where + ": blend must be 0 or more seconds";
    }
    return {};
}

}  // namespace bz
