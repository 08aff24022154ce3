/*
 * Checks the table that changes scene and template values by level number: how faulty tables are
 * reported, how the built program refuses one, which entry a level gets, and how values are set
 * and put back from one scene load to the next. The fixture writes a tiny asset folder that the
 * validator, the program and the scene loader then read like real assets. The last test plays the
 * real level instead and compares hashes of the end state. Settings, clock and random streams are
 * shared by the whole process, so they are set up before a world loads its scene.
 */
#include "game/progression/level_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/level_tools.h"
#include "app/modules.h"
#include "engine/core/template.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/io/scene_file_loader.h"
#include "engine/services/analytics.h"
#include "engine/services/clock.h"
#include "engine/services/random.h"
#include "engine/services/settings.h"
#include "game/levelrun/autoplay.h"
#include "game/core/game_manager.h"
#include "game/road/obstacle_controller.h"
#include "game/road/obstacle_manager.h"
#include "game/levelrun/state_hash.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using game::LevelTable;
using nlohmann::json;

// Creates the folders first, since a file stream does not make them. The stream is a temporary and
// closes at the end of the statement, so the text is on disk before anything reads it.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A level of one manager object and one obstacle template.
class TableFixture : public ::testing::Test {
protected:
    // The types have to be registered before a scene or template that names them is read. The
    // files written here are valid by themselves, so a problem that Validate reports comes from
    // the table.
    TableFixture() {
        bz::app::RegisterModuleTypes();
        bz::Settings::OpenInMemory();
        bz::Analytics::OpenInMemory();
        Write(dir.path() / "scenes/index.json", R"([{"name": "Level", "file": "scenes/level.json"}])");
        Write(dir.path() / "scenes/level.json", R"({"objects": [{"name": "Managers", "components": [
            {"type": "GameManager"},
            {"type": "ObstacleManager", "obstacles": ["spin"], "spacing": 3}]}]})");
        // rotateSpeed is left out on purpose of the written values: a copy of this template shows
        // the class's default of 0.7 unless a table sets it.
        Write(dir.path() / "templates/spin.json", R"({"name": "Spin", "children": [
            {"name": "Blade", "components": [{"type": "ObstacleController", "moveSpeed": 0.5}]}]})");
    }
    // Replaces the folder's table and validates the whole folder, so one fixture can try many
    // tables in turn. An empty result means that no problem was found.
    std::vector<std::string> Validate(const std::string& table) {
        Write(dir.path() / LevelTable::kFile, table);
        return bz::app::ValidateAssets(dir.path());
    }

    // Members are constructed before the constructor's body runs, so the folder exists when the
    // body writes into it.
    bz::testing::TempDir dir{"buzzline-levels"};
};

TEST_F(TableFixture, EachProblemOfTheTableIsNamedWithTheEntryTheFieldAndItsUnit) {
    const std::string e0 = "levels.json: entries[0] (level 1): ";
    struct Case {
        const char* table;
        std::vector<std::string> problems;
    };
    // The first row is a sound table and must give no problem, which shows that the later rows
    // fail for their one fault and not because of the fixture's files.
    const Case cases[] = {
        {R"({"entries": [{"levels": 1, "scene": {"Managers:ObstacleManager": {"spacing": 7}},
            "templates": {"spin": {"Blade:ObstacleController": {"moveSpeed": 2}}}}]})",
         {}},
        {R"({"entries": [{"levels": 1, "scene": {"Nope:ObstacleManager": {"spacing": 7}}}]})",
         {e0 + "Nope:ObstacleManager: no object at \"Nope\""}},
        {R"({"entries": [{"levels": 1, "scene": {"Managers:Gizmo": {"spacing": 7}}}]})",
         {e0 + "Managers:Gizmo: spacing: no Gizmo on this object"}},
        {R"({"entries": [{"levels": 1, "scene": {"Managers:ObstacleManager": {"spaceing": 7}}}]})",
         {e0 + "Managers:ObstacleManager: spaceing: ObstacleManager has no field \"spaceing\""}},
        {R"({"entries": [{"levels": 1, "scene": {"Managers:ObstacleManager": {"spacing": 12}}}]})",
         {e0 + "Managers:ObstacleManager: spacing: 12 units is outside 1 to 10 units"}},
        {R"({"entries": [{"levels": 1, "scene": {"Managers:ObstacleManager": {"spacing": "wide"}}}]})",
         {e0 + "Managers:ObstacleManager: spacing: expected a number (1 to 10 units)"}},
        {R"({"entries": [{"levels": 1, "templates": {"spin": {"Blade:ObstacleController": {"restDistance": -1}}}}]})",
         {e0 + "template spin: Blade:ObstacleController: restDistance: -1 units is outside 0 to 1000 units"}},
        {R"({"entries": [{"levels": 1, "templates": {"spin": {"Blade:ObstacleController": {"moveSpeed": true}}}}]})",
         {e0 + "template spin: Blade:ObstacleController: moveSpeed: expected a number (sweeps/s)"}},
        {R"({"entries": [{"levels": 1, "templates": {"spun": {"Blade:ObstacleController": {"moveSpeed": 1}}}}]})",
         {e0 + "template spun: no template \"spun\" (no file templates/spun.json)"}},
        {R"({"entries": [{"levels": "1-3"}, {"levels": "3-5"}]})",
         {"levels.json: entries[1] (levels 3-5): levels: overlap entries[0] (levels 1-3); a level takes one entry"}},
        {R"({"entries": [{"levels": "4-2"}]})",
         {"levels.json: entries[0]: levels: expected a level number or a range \"A-B\" (1 or more, A <= B) (got \"4-2\")"}},
        {R"({"entries": [{"levels": 1, "enemies": 3}]})",
         {e0 + "enemies: unknown key; an entry has levels, scene and templates"}},
        {R"({"entries": [], "beyondLast": {"repeatLevels": 0}})",
         {"levels.json: beyondLast: expected {\"repeatLevels\": N} with N from 1 to 1000 levels"}},
        {R"({"entries": [)", {"levels.json: not JSON"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got = Validate(c.table);
        // Stops at a wrong count, because the loop below indexes the expected list by the position
        // of each reported problem.
        ASSERT_EQ(got.size(), c.problems.size()) << c.table << "\n" << ::testing::PrintToString(got);
        // A reverse search from position 0 can match only at the start, so each row gives the
        // beginning of a message and the text after it is free to vary.
        for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].rfind(c.problems[i], 0), 0u) << got[i];
    }
}

TEST_F(TableFixture, TheProgramRefusesABadTableWithExitCodeThree) {
    Write(dir.path() / LevelTable::kFile,
          R"({"entries": [{"levels": 2, "scene": {"Managers:ObstacleManager": {"spacing": 0}}}]})");
    const std::string problem = "levels.json: entries[0] (level 2): Managers:ObstacleManager: spacing: 0 units is outside 1 to 10 units";
    bz::testing::RunResult validate = bz::testing::RunProgram(BUZZLINE_BIN, {"--validate", "--assets", dir.path().string()});
    EXPECT_EQ(validate.exitCode, 3);
    EXPECT_NE(validate.out.find(problem), std::string::npos) << validate.out;
    // Gives the program a data folder of its own, so the run neither reads nor changes data kept
    // elsewhere.
    bz::testing::TempDir data("buzzline-levels-data");
    // Two frames are the most the program would run if it took the table, so a missing refusal
    // shows up as a wrong exit code and not as a hanging test. Here the problem is expected on the
    // error output, while --validate prints it to the standard output.
    bz::testing::RunResult run = bz::testing::RunProgram(
        BUZZLINE_BIN, {"--headless", "--frames", "2", "--assets", dir.path().string(), "--data-dir", data.path().string()});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.err.find(problem), std::string::npos) << run.err;
}

TEST(LevelTableTest, ALevelTakesItsEntryAndLevelsPastTheLastRepeatTheLastOnes) {
    std::vector<std::string> problems;
    LevelTable table = LevelTable::Parse(
        json::parse(R"({"entries": [{"levels": 1}, {"levels": "2-4"}, {"levels": "7-9"}], "beyondLast": {"repeatLevels": 5}})"),
        problems);
    ASSERT_TRUE(problems.empty());
    struct Case {
        int level;
        int entry;  // -1: none
    };
    // The last entry ends at level 9, so levels 5 to 9 repeat and level n past the end plays as 5
    // + (n - 10) % 5. For 17 that is 7, which has entry 2; for 1000 it is 5, which lies in the gap
    // and has none.
    const Case cases[] = {{1, 0}, {2, 1}, {4, 1}, {5, -1}, {6, -1}, {7, 2}, {9, 2},
                          {10, -1} /* plays as 5 */, {12, 2} /* as 7 */, {14, 2}, {15, -1}, {17, 2}, {1000, -1}};
    for (const Case& c : cases) {
        const game::LevelEntry* e = table.ForLevel(c.level);
        // The returned pointer points into the table's own list, so subtracting the start gives
        // the entry's index.
        EXPECT_EQ(e ? static_cast<int>(e - table.entries.data()) : -1, c.entry) << "level " << c.level;
    }
    table.repeatLevels = 0;
    EXPECT_EQ(table.ForLevel(12), nullptr) << "without the rule a level past the table plays the scene as written";
}

TEST_F(TableFixture, SetsSceneAndTemplateFieldsForItsLevelsAndPutsTemplatesBackAfter) {
    bz::World world;
    world.MakeCurrent();
    auto scenes = bz::LoadSceneList(dir.path());
    ASSERT_EQ(scenes.message(), "");
    world.SetScenes(*scenes);
    std::vector<std::string> problems;
    // The table must be in place before the first load, since its values are applied as a scene
    // loads.
    game::LevelTableSystem::Of(world).SetTable(LevelTable::Parse(json::parse(R"({"entries": [
        {"levels": "2-3", "scene": {"Managers:ObstacleManager": {"spacing": 7}},
         "templates": {"spin": {"Blade:ObstacleController": {"moveSpeed": 2, "rotateSpeed": 1.5}}}}]})"),
                                                                  problems));
    ASSERT_TRUE(problems.empty());
    // Loaded once, before the first scene, and kept for the whole test. The table therefore has to
    // change and restore this shared template itself for the copies to show it.
    std::shared_ptr<bz::Template> spin;
    ASSERT_EQ(bz::SceneFiles()->LoadTemplate("spin", &spin), "");
    // Makes a new copy on each call, because only a copy made after the load shows what the
    // template holds at that time.
    auto copySpeeds = [&] {
        bz::GameObject* copy = world.Instantiate(*spin);
        const auto* o = copy->GetComponentInChildren<game::ObstacleController>();
        return std::pair{o->moveSpeed, o->rotateSpeed};
    };
    struct Case {
        int level;
        float spacing, moveSpeed, rotateSpeed;
    };
    // Level 4 after 3: the template is as its file says again; 0.7 is the class's default.
    const Case cases[] = {{1, 3, 0.5f, 0.7f}, {2, 7, 2, 1.5f}, {3, 7, 2, 1.5f}, {4, 3, 0.5f, 0.7f}, {2, 7, 2, 1.5f}};
    for (const Case& c : cases) {
        // The load reads the level from the settings, so it has to be stored first.
        bz::Settings::SetInt(game::GameManager::kLevelKey, c.level);
        ASSERT_EQ(world.LoadSceneNow(0), "");
        EXPECT_EQ(game::LevelTableSystem::Of(world).appliedLevel(), c.level);
        EXPECT_FLOAT_EQ(world.FindObjectOfType<game::ObstacleManager>()->spacing, c.spacing) << "level " << c.level;
        const auto [move, rotate] = copySpeeds();
        EXPECT_FLOAT_EQ(move, c.moveSpeed) << "a copy made after the load, level " << c.level;
        EXPECT_FLOAT_EQ(rotate, c.rotateSpeed) << "level " << c.level;
    }
    world.Quit();
}

// The real level, seeded, played by the built-in player with a given table for 32 s, past the arena's spawn.
std::string PlayedHash(uint32_t seed, const std::string& table) {
    bz::app::RegisterModuleTypes();
    bz::Settings::OpenInMemory();
    bz::Analytics::OpenInMemory();
    bz::Clock::UseSequence(seed);
    bz::Random::SeedStreams(seed);
    bz::World world;
    world.MakeCurrent();
    bz::Screen::SetSize(540, 960);
    bz::InputSystem::Of(world);
    bz::app::InstallModuleSystems(world);
    std::vector<std::string> problems;
    game::LevelTableSystem::Of(world).SetTable(LevelTable::Parse(json::parse(table), problems));
    // Expectations and not asserts, because GoogleTest's asserts return without a value and cannot
    // be used in a function that returns a string. If the scene list fails to load, an empty one
    // is used and the failure is still reported.
    EXPECT_TRUE(problems.empty());
    auto scenes = bz::LoadSceneList(BUZZLINE_ASSETS_DIR);
    EXPECT_EQ(scenes.message(), "");
    world.SetScenes(scenes.value_or({}));
    EXPECT_EQ(world.LoadSceneNow(0), "");
    game::EnableAutoplay(world);
    // 32 * 60 = 1920 steps of a fixed length, so the result does not depend on how fast the
    // machine runs.
    for (int i = 0; i < 32 * 60; ++i) world.Step(1.0f / 60.0f);
    // Taken before Quit, while the objects it describes are still in the world.
    std::string hash = game::StateHashText(world);
    world.Quit();
    // The clock is shared by the process, so without this later tests would go on reading the
    // seeded sequence.
    bz::Clock::UseSystemClock();
    return hash;
}

TEST(LevelTableRealLevelTest, AnEmptyTableOrOneOfTheScenesOwnValuesPlaysExactlyTheSceneAsWritten) {
    const std::string empty = R"({"entries": []})";
    // The values main.json holds already, set again.
    const std::string same = R"({"entries": [{"levels": "1-9", "scene": {
        "Managers:EnemyManager": {"enemiesCount": 24, "spawnRadius": 13},
        "Road:RunnerLevelGen": {"MaximumGroundSpawns": 16}}}]})";
    // A table that does change play, from 24 enemies to 5. It guards the comparison above it: a
    // hash blind to such a change would make equal hashes mean nothing.
    const std::string fewer = R"({"entries": [{"levels": 1, "scene": {"Managers:EnemyManager": {"enemiesCount": 5}}}]})";
    for (uint32_t seed : {4u, 9u}) {
        const std::string plain = PlayedHash(seed, empty);
        EXPECT_EQ(PlayedHash(seed, same), plain) << "seed " << seed;
        EXPECT_NE(PlayedHash(seed, fewer), plain) << "seed " << seed << ": the hash sees what a table changes";
    }
}

}  // namespace
