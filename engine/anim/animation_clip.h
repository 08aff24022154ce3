// Keyed motion of an object and its descendants: one track per transform, found by its
// child path from the animated object ("" is the object itself, "Body/Arm" a descendant).
// Values are local position, local rotation and local scale; keys are linear in between
// (rotations by normalised lerp) and hold their first and last values outside.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/asset.h"
#include "engine/math/quat.h"
#include "engine/math/vec.h"

namespace bz {

struct Vec3Key {
    float time = 0.0f;  // seconds from the clip's start
    Vec3 value;
};

struct QuatKey {
    float time = 0.0f;  // seconds from the clip's start
    Quat value;
};

struct TransformTrack {
    std::string path;  // "" for the animated object itself
    // Each list sorted by time; an empty list leaves that value alone.
    std::vector<Vec3Key> position;
    std::vector<QuatKey> rotation;
    std::vector<Vec3Key> scale;
};

class AnimationClip : public Asset {
public:
    static constexpr const char* kAssetKind = "clip";

    float length = 0.0f;  // seconds; 0 takes the time of the last key
    bool loop = false;    // wraps at the end; otherwise holds the last pose
    std::vector<TransformTrack> tracks;

    // The track of this path, added when missing.
    TransformTrack& Track(std::string_view path);
    const TransformTrack* FindTrack(std::string_view path) const;

    // Seconds one pass of the clip lasts.
    float Duration() const;
    // Time inside the clip for a play time: wrapped when looping, clamped otherwise.
    float LocalTime(float playTime) const;

    static Vec3 Sample(const std::vector<Vec3Key>& keys, float time, const Vec3& fallback);
    static Quat Sample(const std::vector<QuatKey>& keys, float time, const Quat& fallback);
};

}  // namespace bz
