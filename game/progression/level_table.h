// The level table (assets/levels.json): what changes from one level number to the next, as
// designer data. Each entry names the levels it is for and sets designer fields of named
// objects of the level's scene and of templates, through the same reflection the scene
// loader reads files with, so every value is checked against its field's type, unit and
// range. Nothing in the game reads the level number to decide how hard a level is; the
// table does it all.
//
//   {"entries": [
//      {"levels": 1, "scene": {"Managers:EnemyManager": {"enemiesCount": 8}},
//       "templates": {"road/gate_red": {"Frame/Gate:PortalController": {"maxAddition": 20}}}},
//      {"levels": "2-9", ...}],
//    "beyondLast": {"repeatLevels": 10}}
//
// Scene keys are "Object/Path:Type" from a top-level object of the scene; template keys the
// same from below the template's root (":Type" for the root). Levels past the last entry
// play as the last `repeatLevels` levels again, in turn; without the rule (or for a level in
// no entry) the scene plays as written. An absent or empty table changes nothing.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/world.h"

namespace bz {
class Component;
class GameObject;
class SceneFileLoader;
class Template;
struct FieldInfo;
}  // namespace bz

namespace game {

// One value of the table: field `field` of the first `type` component on the object at
// `object` (a path; empty for a template's root).
struct LevelSetting {
    std::string object;
    std::string type;
    std::string field;
    nlohmann::json value;
    std::string key() const { return object + ":" + type; }
};

struct LevelEntry {
    int first = 1, last = 1;  // the levels it is for, both included
    std::string label;        // "entries[2] (levels 5-9)", for messages
    std::vector<LevelSetting> scene;
    std::vector<std::pair<std::string, std::vector<LevelSetting>>> templates;  // by template name
};

class LevelTable {
public:
    static constexpr const char* kFile = "levels.json";

    // The table of assets/levels.json; an absent file is an empty table. Problems of the
    // file's shape (unknown keys, bad level ranges, overlapping entries) are added to
    // `problems`, one line each, starting "levels.json: ".
    static LevelTable Load(const std::filesystem::path& assetsDir, std::vector<std::string>& problems);
    static LevelTable Parse(const nlohmann::json& doc, std::vector<std::string>& problems);

    bool empty() const { return entries.empty(); }
    // The entry a level plays with, or null (the scene as written).
    const LevelEntry* ForLevel(int level) const;

    std::vector<LevelEntry> entries;
    int repeatLevels = 0;  // levels past the last entry play as the last this many again
};

// Where a table's settings land: the scene's top-level objects and the loader's templates.
struct LevelTarget {
    std::vector<bz::GameObject*> sceneObjects;
    bz::SceneFileLoader* loader = nullptr;  // templates and named assets
};

// Every problem the table's values would meet in the target (no such object, component or
// field, a wrong type, a value out of range), named with the file, the entry, the object and
// the field with its unit. Nothing is changed.
std::vector<std::string> CheckLevelTable(const LevelTable& table, const LevelTarget& target);
// --validate's check of assets/levels.json against the level's scene (entry 0 of the scene
// list) and the templates of the loader.
std::vector<std::string> ValidateLevelTable(bz::SceneFileLoader& loader);

// Template fields the table changed, with their values from before, so that the next level
// starts from the templates as written.
class TemplateRestore {
public:
    TemplateRestore();
    ~TemplateRestore();
    TemplateRestore(const TemplateRestore&) = delete;
    TemplateRestore& operator=(const TemplateRestore&) = delete;
    // Keeps the field's present value, unless it is kept already.
    void Keep(std::shared_ptr<bz::Template> owner, bz::Component& target, const bz::FieldInfo& field);
    // Puts every kept value back, and forgets them.
    void RestoreAll();

private:
    struct Kept;
    std::vector<std::unique_ptr<Kept>> kept_;
};

// Applies one entry; problems (none for a table that passed CheckLevelTable) as messages.
std::vector<std::string> ApplyLevelEntry(const LevelEntry& entry, const LevelTarget& target, TemplateRestore& restore);

// Applies the table at every load of a level scene: after the creation steps (GameManager
// has read the level number), before any first frame. Templates go back to what their files
// say before each load.
class LevelTableSystem : public bz::WorldSystem {
public:
    // The world's system, added on first use. Its table is read from the process's assets
    // folder at the first scene load, unless SetTable gave it one.
    static LevelTableSystem& Of(bz::World& world);
    explicit LevelTableSystem(bz::World& world) : world_(world) {}

    void SetTable(LevelTable table);
    bz::SystemOrder order() const override { return bz::SystemOrder::Input; }
    void OnSceneUnloaded() override;
    void OnSceneLoaded() override;
    // The level the last load applied, 0 when the scene had no level.
    int appliedLevel() const { return appliedLevel_; }

private:
    bz::World& world_;
    LevelTable table_;
    bool haveTable_ = false;
    TemplateRestore restore_;
    int appliedLevel_ = 0;
};

}  // namespace game
