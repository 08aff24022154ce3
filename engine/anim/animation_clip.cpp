#include "engine/anim/animation_clip.h"

#include <algorithm>
#include <cmath>

namespace bz {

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
    float t = std::fmod(playTime, d);
    return t < 0.0f ? t + d : t;
}

namespace {

// Index of the first key after time, and the blend factor from the key before it.
template <class Key>
bool Bracket(const std::vector<Key>& keys, float time, size_t& hi, float& f) {
    auto it = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& k) { return t < k.time; });
    if (it == keys.begin() || it == keys.end()) return false;
    hi = static_cast<size_t>(it - keys.begin());
    float span = keys[hi].time - keys[hi - 1].time;
    f = span > 0.0f ? (time - keys[hi - 1].time) / span : 1.0f;
    return true;
}

}  // namespace

Vec3 AnimationClip::Sample(const std::vector<Vec3Key>& keys, float time, const Vec3& fallback) {
    if (keys.empty()) return fallback;
    size_t hi = 0;
    float f = 0.0f;
    if (!Bracket(keys, time, hi, f)) return time < keys.front().time ? keys.front().value : keys.back().value;
    return LerpUnclamped(keys[hi - 1].value, keys[hi].value, f);
}

Quat AnimationClip::Sample(const std::vector<QuatKey>& keys, float time, const Quat& fallback) {
    if (keys.empty()) return fallback;
    size_t hi = 0;
    float f = 0.0f;
    if (!Bracket(keys, time, hi, f)) return time < keys.front().time ? keys.front().value : keys.back().value;
    return Nlerp(keys[hi - 1].value, keys[hi].value, f);
}

}  // namespace bz
