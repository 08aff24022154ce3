/*
 * Turns a skill name or a number from 0 to 1 into a Skill, blending numbers between the
 * neighbouring presets.
 */
#include "game/levelrun/skill.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace game {

namespace {

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// Expert reads the whole road: its lookahead is "all", which blends as a long one.
constexpr float kFarLookahead = 6.0f;

Skill Blend(const Skill& a, const Skill& b, float t) {
    // A lookahead of 0 means unlimited, so it becomes a long finite time before blending; line by
    // line it would otherwise shrink towards 0 as skill rises.
    const float la = a.lookaheadSeconds > 0.0f ? a.lookaheadSeconds : kFarLookahead;
    const float lb = b.lookaheadSeconds > 0.0f ? b.lookaheadSeconds : kFarLookahead;
    Skill s{Lerp(a.reactionSeconds, b.reactionSeconds, t), Lerp(a.aimNoise, b.aimNoise, t), Lerp(la, lb, t),
            Lerp(a.steerErrorDegrees, b.steerErrorDegrees, t)};
    if (s.lookaheadSeconds >= kFarLookahead) s.lookaheadSeconds = 0.0f;
    return s;
}

}  // namespace

std::optional<Skill> Skill::Parse(std::string_view text) {
    if (text == "casual") return Casual();
    if (text == "good") return Good();
    if (text == "expert") return Expert();
    double v = std::numeric_limits<double>::quiet_NaN();
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The end pointer check rejects trailing text such as "0.5x", and the negated range test also
    // rejects NaN.
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || !(v >= 0.0 && v <= 1.0))
        return std::nullopt;
    const float t = static_cast<float>(v);
    // Each half is stretched to 0..1: 0.75 lies halfway from good to expert, giving a reaction of
    // 0.15 s and a lookahead of 4.75 s.
    return t <= 0.5f ? Blend(Casual(), Good(), t * 2.0f) : Blend(Good(), Expert(), (t - 0.5f) * 2.0f);
}

}  // namespace game
