/*
 * Checks how Skill::Parse turns text into a skill: a lowercase preset name, or a number from 0 to
 * 1 running from casual through good at 0.5 to expert, with nothing returned for other text.
 */
#include "game/levelrun/skill.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using game::Skill;

TEST(SkillTest, NamesAndNumbersGiveThePresetsAndTheLinesBetweenThem) {
    struct Case {
        const char* text;
        std::optional<Skill> skill;
    };
    // Between presets each field is blended on its own. 0.25 lies halfway from casual to good, so
    // the reaction time is (0.45 + 0.3) / 2 = 0.375 and the steering error (25 + 10) / 2 = 17.5.
    const Case cases[] = {
        {"casual", Skill{0.45f, 0.4f, 2.5f, 25.0f}},
        {"good", Skill{0.3f, 0.2f, 3.5f, 10.0f}},
        {"expert", Skill{0.0f, 0.0f, 0.0f, 0.0f}},
        {"0", Skill::Casual()},
        {"0.5", Skill::Good()},
        {"1", Skill::Expert()},
        {"0.25", Skill{0.375f, 0.3f, 3.0f, 17.5f}},
        // Expert's "everything in sight" blends as a far lookahead of 6 s.
        {"0.75", Skill{0.15f, 0.1f, 4.75f, 5.0f}},
        {"Casual", std::nullopt},
        {"1.5", std::nullopt},
        {"-0.1", std::nullopt},
        {"0.5s", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<Skill> got = Skill::Parse(c.text);
        // ASSERT leaves the test on a mismatch, so past the next line both optionals hold a value.
        ASSERT_EQ(got.has_value(), c.skill.has_value()) << c.text;
        if (!got) continue;
        EXPECT_FLOAT_EQ(got->reactionSeconds, c.skill->reactionSeconds) << c.text;
        EXPECT_FLOAT_EQ(got->aimNoise, c.skill->aimNoise) << c.text;
        EXPECT_FLOAT_EQ(got->lookaheadSeconds, c.skill->lookaheadSeconds) << c.text;
        EXPECT_FLOAT_EQ(got->steerErrorDegrees, c.skill->steerErrorDegrees) << c.text;
    }
}

}  // namespace
