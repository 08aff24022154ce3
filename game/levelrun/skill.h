// How well the built-in player plays, modelled on people: how long it takes to react to a
// gate or an obstacle that comes into view, how far off its aim is, how far ahead it reads
// the road, and how far its fight steering strays. Every figure is in seconds, units or
// degrees, never in frames, so a skill plays alike at any frame rate.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace game {

struct Skill {
    float reactionSeconds = 0.0f;    // from a gate or obstacle coming into view to acting on it
    float aimNoise = 0.0f;           // units: standard deviation of where it judges a thing to be sideways
    float lookaheadSeconds = 0.0f;   // reads only what it reaches within this time; 0: all it can see
    float steerErrorDegrees = 0.0f;  // standard deviation of the fight's steering direction

    static Skill Casual() { return {0.45f, 0.4f, 2.5f, 25.0f}; }
    static Skill Good() { return {0.3f, 0.2f, 3.5f, 10.0f}; }
    // The player at its best: no delay, no error, everything in sight.
    static Skill Expert() { return {}; }

    // "casual", "good", "expert", or a number from 0 (casual) through 0.5 (good) to 1
    // (expert), in between by straight lines; nothing when the text is none of these.
    static std::optional<Skill> Parse(std::string_view text);
    bool operator==(const Skill&) const = default;
};

}  // namespace game
