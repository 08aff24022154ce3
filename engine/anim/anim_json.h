// The data form of clips and animator controllers, for the asset loader.
//
// A clip:
//   {"length": 1.0, "loop": true,
//    "tracks": [{"path": "", "position": [{"time": 0, "value": [0, 0, 0]}, ...],
//                "rotation": [{"time": 0, "value": [0, 90, 0]}],   // Euler degrees, or [x, y, z, w]
//                "scale": [{"time": 0, "value": [1, 1, 1]}]}]}
// A controller:
//   {"parameters": {"running": false, "dead": false},
//    "entry": "idle",
//    "states": [{"name": "idle", "clip": "player_idle", "speed": 1}],
//    "transitions": [{"from": "idle", "to": "run", "when": {"running": true}, "blend": 0.2,
//                     "exitTime": 0.9}]}     // "from": "Any" leaves any state
// "name" may be given in both; unknown keys are errors. The functions return the first
// problem as "where: what" (for example "tracks[0].position[2]: time goes backwards"),
// empty on success; on a problem the output is left as it was.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator_controller.h"

namespace bz {

std::string LoadClip(const nlohmann::json& j, AnimationClip& out);

// Finds a clip by name for a controller's states; null when there is none.
using ClipLookup = std::function<std::shared_ptr<AnimationClip>(std::string_view name)>;

// Without a lookup, clips are found in the AssetRegistry.
std::string LoadAnimatorController(const nlohmann::json& j, AnimatorController& out, const ClipLookup& findClip = {});

}  // namespace bz
