/*
 * Looks up a clip's tracks and turns a play time into a value. A caller first maps its running
 * time into the clip with LocalTime, which relies on Duration, then passes the result to Sample
 * with one key list and a fallback. Sampling needs the keys sorted by time.
 */
#include "engine/anim/animation_clip.h"

#include <algorithm>
#include <cmath>

namespace bz {

// The reference points into the vector, so adding another track can invalidate it.
TransformTrack& AnimationClip::Track(std::string_view path) {
    for (TransformTrack& t : tracks)
        if (t.path == path) return t;
    tracks.push_back({});
    tracks.back().path = std::string(path);
    return tracks.back();
}

const TransformTrack* AnimationClip::FindTrack(std::string_view path) const {
    for (const TransformTrack& t : tracks)
        if (t.path == path) return &t;
    return nullptr;
}

float AnimationClip::Duration() const {
    // An explicit length wins even when keys lie beyond it.
    if (length > 0.0f) return length;
    float last = 0.0f;
    for (const TransformTrack& t : tracks) {
        if (!t.position.empty()) last = std::max(last, t.position.back().time);
        if (!t.rotation.empty()) last = std::max(last, t.rotation.back().time);
        if (!t.scale.empty()) last = std::max(last, t.scale.back().time);
    }
    return last;
}

float AnimationClip::LocalTime(float playTime) const {
    float d = Duration();
    if (d <= 0.0f) return 0.0f;
    if (!loop) return std::clamp(playTime, 0.0f, d);
    // fmod keeps the sign, so negative times are moved up: with d = 1, 2.5 gives 0.5 and -0.25
    // gives 0.75. Exactly d gives 0.
    float t = std::fmod(playTime, d);
    return t < 0.0f ? t + d : t;
}

namespace {

// The value at time: the blend (by `mix`) of the keys either side of it, or the first or
// last key's value outside them.
template <class Key, class Value, class Mix>
Value SampleKeys(const std::vector<Key>& keys, float time, const Value& fallback, Mix mix) {
    if (keys.empty()) return fallback;
    // Finds the first key later than `time`, so among equal times the last one counts. With keys
    // at 1 and 3, time 1.5 blends by 0.25.
    auto it = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& k) { return t < k.time; });
    if (it == keys.begin()) return keys.front().value;
    if (it == keys.end()) return keys.back().value;
    const Key& a = *(it - 1);
    const Key& b = *it;
    float span = b.time - a.time;
    return mix(a.value, b.value, span > 0.0f ? (time - a.time) / span : 1.0f);
}

}  // namespace

Vec3 AnimationClip::Sample(const std::vector<Vec3Key>& keys, float time, const Vec3& fallback) {
    return SampleKeys(keys, time, fallback, [](const Vec3& a, const Vec3& b, float f) { return LerpUnclamped(a, b, f); });
}

Quat AnimationClip::Sample(const std::vector<QuatKey>& keys, float time, const Quat& fallback) {
    return SampleKeys(keys, time, fallback, [](const Quat& a, const Quat& b, float f) { return Nlerp(a, b, f); });
}

}  // namespace bz
