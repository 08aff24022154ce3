/*
 * Turns a JSON document into settings per level range and writes them into components through
 * field reflection. Load and Parse build the table, ForLevel picks the entry, and CheckLevelTable
 * and ApplyLevelEntry both walk settings with EachSetting, Resolve and ReadValue; the check reads
 * into a throwaway component, the other into the real one. Problems are collected as text, and the
 * remaining settings are still handled. TemplateRestore holds the earlier values of changed
 * template fields, and LevelTableSystem puts them back before it applies another entry.
 */
#include "game/progression/level_table.h"

#include <algorithm>
#include <charconv>
#include <fstream>

#include "engine/core/component.h"
#include "engine/core/file_read.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/template.h"
#include "engine/core/transform.h"
#include "engine/core/type_info.h"
#include "engine/io/scene_file_loader.h"
#include "engine/services/log.h"
#include "game/core/game_manager.h"

namespace game {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string Prefix() { return std::string(LevelTable::kFile) + ": "; }

// "7" or "5-9" (or a bare number): the first and last level; false when it is neither.
bool ParseLevels(const json& j, int& first, int& last) {
    if (j.is_number_integer()) {
        const int64_t n = j.get<int64_t>();
        // Tested in 64 bits before the cast, so a number too large for int is refused instead of
        // being cut down.
        if (n < 1 || n > INT32_MAX) return false;
        first = last = static_cast<int>(n);
        return true;
    }
    if (!j.is_string()) return false;
    const std::string s = j.get<std::string>();
    // The first dash splits the text: "5-9" gives 5 and 9. "-3" fails on its empty first half, and
    // "5-9-12" fails because "9-12" is not a whole number.
    const size_t dash = s.find('-');
    auto whole = [](std::string_view text, int& out) {
        // from_chars stops at the first character that is no digit, so the end pointer has to
        // reach the end of the text; otherwise "7a" would pass as 7.
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
        return !text.empty() && ec == std::errc() && ptr == text.data() + text.size() && out >= 1;
    };
    if (dash == std::string::npos) {
        if (!whole(s, first)) return false;
        last = first;
        return true;
    }
    return whole(std::string_view(s).substr(0, dash), first) && whole(std::string_view(s).substr(dash + 1), last) &&
           first <= last;
}

std::string RangeText(int first, int last) {
    return first == last ? "level " + std::to_string(first)
                         : "levels " + std::to_string(first) + "-" + std::to_string(last);
}

// {"Path:Type": {field: value}} into settings; shape problems go to `problems`.
std::vector<LevelSetting> ParseSettings(const json& j, const std::string& where, std::vector<std::string>& problems) {
    std::vector<LevelSetting> out;
    if (!j.is_object()) {
        problems.push_back(where + ": expected {\"Object/Path:Type\": {field: value, ...}, ...}");
        return out;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        // The last colon separates path and type, so the path itself may contain colons. ":Type"
        // leaves an empty path, while a key without a colon or with nothing after it is reported
        // and skipped.
        const size_t colon = it.key().rfind(':');
        if (colon == std::string::npos || colon + 1 == it.key().size()) {
            problems.push_back(where + ": " + it.key() + ": expected \"Object/Path:Type\" (the component's type after ':')");
            continue;
        }
        if (!it.value().is_object()) {
            problems.push_back(where + ": " + it.key() + ": expected {field: value, ...}");
            continue;
        }
        std::string object = it.key().substr(0, colon);
        // "." and the empty path both stand for the root, and FindBelow tests only for the empty
        // one.
        if (object == ".") object.clear();
        // Each field becomes a setting of its own, so two fields under one key give two settings
        // with the same object and type.
        for (auto f = it.value().begin(); f != it.value().end(); ++f)
            out.push_back({object, it.key().substr(colon + 1), f.key(), f.value()});
    }
    return out;
}

// An empty path means the root itself; anything else is looked up relative to it. A null root or
// an unknown path gives null, which Resolve later turns into a message.
bz::GameObject* FindBelow(bz::GameObject* root, std::string_view path) {
    if (!root) return nullptr;
    if (path.empty()) return root;
    bz::Transform* t = root->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
}

// The first path segment has to match a top-level object's name and the rest is searched below it:
// "Managers/Spawner" looks for "Spawner" under "Managers". If several top-level objects share the
// name, the search goes on until one of them contains the rest.
bz::GameObject* FindInScene(const std::vector<bz::GameObject*>& tops, std::string_view path) {
    const size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    for (bz::GameObject* go : tops) {
        if (!go || go->destroyed() || go->name() != first) continue;
        if (slash == std::string_view::npos) return go;
        if (bz::Transform* t = go->transform()->Find(path.substr(slash + 1))) return t->gameObject();
    }
    return nullptr;
}

// What a value's references resolve against: paths in the scene or below the template's
// root, assets through the loader.
class TableContext final : public bz::LoadContext {
public:
    TableContext(const LevelTarget& target, bz::GameObject* templateRoot)
        : target_(target), templateRoot_(templateRoot) {}
    bz::GameObject* FindObject(std::string_view path) override {
        // Inside a template, references see only that template's objects, never the scene's.
        if (templateRoot_) return FindBelow(templateRoot_, path == "." ? std::string_view{} : path);
        return FindInScene(target_.sceneObjects, path);
    }
    std::shared_ptr<bz::Asset> FindAsset(std::string_view kind, std::string_view name, std::string& problem) override {
        if (!target_.loader) {
            problem = "no assets folder to find " + std::string(kind) + " \"" + std::string(name) + "\" in";
            return nullptr;
        }
        bz::SceneFileLoader::Lookup found = target_.loader->FindAsset(kind, name);
        // A failed lookup leaves a text in problem even when the loader gave none, so the failure
        // can be reported.
        if (!found.asset) problem = found.problem.empty() ? "cannot be loaded" : found.problem;
        return found.asset;
    }

private:
    // Held by reference, so the context must not outlive the target it was made with.
    const LevelTarget& target_;
    bz::GameObject* templateRoot_;
};

// Both pointers are borrowed and hold only while the component and its type information exist.
// Resolve fills them only on success.
struct Resolved {
    bz::Component* component = nullptr;
    const bz::FieldInfo* field = nullptr;
};

// The component and field a setting names; a problem's text when there is none.
std::string Resolve(const LevelSetting& s, bz::GameObject* object, Resolved& out) {
    if (!object) return "no object at \"" + s.object + "\"";
    bz::Component* c = nullptr;
    // The first live component with exactly this type name wins; a second one of the same type on
    // the object cannot be reached from the table.
    for (const auto& owned : object->components())
        if (!owned->destroyed() && owned->type() && owned->typeName() == s.type) {
            c = owned.get();
            break;
        }
    if (!c) return "no " + s.type + " on this object";
    const bz::FieldInfo* f = c->type()->FindField(s.field);
    if (!f) return s.type + " has no field \"" + s.field + "\"";
    out = {c, f};
    return {};
}

// Reads the setting's value into `into` (the target itself, or a scratch copy of its kind).
std::string ReadValue(const LevelSetting& s, const Resolved& r, bz::Component& into, bz::LoadContext& ctx) {
    std::string problem;
    try {
        // An exception from reading the value becomes a problem text here, so one bad value does
        // not end the walk over the others. An empty text means success.
        problem = r.field->read(into, s.value, ctx);
    } catch (const std::exception& e) {
        problem = "cannot be read: " + bz::ExceptionText(e);
    }
    return problem.empty() ? problem : bz::WithOptions(std::move(problem), r.field->options);
}

// Walks every setting of the entry with its object found: fn(setting, object, ctx, where).
template <class Fn>
void EachSetting(const LevelEntry& entry, const LevelTarget& target, std::vector<std::string>& problems, Fn fn) {
    // fn is also called with a null object when the path finds nothing, so it has to pass the
    // object through Resolve before using it. Scene settings call it with four arguments and
    // template settings with a fifth, the template, which is why the callbacks give that parameter
    // a default of null.
    const std::string where = Prefix() + entry.label + ": ";
    {
        TableContext ctx(target, nullptr);
        for (const LevelSetting& s : entry.scene) fn(s, FindInScene(target.sceneObjects, s.object), ctx, where + s.key());
    }
    for (const auto& [name, settings] : entry.templates) {
        std::shared_ptr<bz::Template> t;
        std::string problem = target.loader ? target.loader->LoadTemplate(name, &t) : "no assets folder";
        // A template that cannot be loaded is reported once, and its settings are skipped instead
        // of each adding a message.
        if (!t || !t->root()) {
            problems.push_back(where + "template " + name + ": " + (problem.empty() ? "cannot be loaded" : problem));
            continue;
        }
        TableContext ctx(target, t->root());
        for (const LevelSetting& s : settings)
            fn(s, FindBelow(t->root(), s.object), ctx, where + "template " + name + ": " + s.key(), t);
    }
}

// Maps every object to itself, so a reference held in a copied field still points at the same
// object after the copy.
class SameObjects final : public bz::CopyMap {
public:
    bz::Object* Map(bz::Object* original) const override { return original; }
};

}  // namespace

LevelTable LevelTable::Load(const fs::path& assetsDir, std::vector<std::string>& problems) {
    std::error_code ec;
    const fs::path file = assetsDir / kFile;
    // The error_code form reports a failed check as "not there" instead of throwing, and that too
    // gives an empty table.
    if (!fs::exists(file, ec)) return {};
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bz::Result<json> doc = bz::ParseJsonStrict(text);
    if (!doc) {
        problems.push_back(Prefix() + doc.error().problem);
        return {};
    }
    return Parse(*doc, problems);
}

// Keeps what is well formed and reports the rest, so a table with problems can still hold usable
// entries. Only a document that is no object, or an entries value that is no list, ends the
// parsing early.
LevelTable LevelTable::Parse(const json& doc, std::vector<std::string>& problems) {
    LevelTable table;
    if (!doc.is_object()) {
        problems.push_back(Prefix() + "expected {\"entries\": [...], \"beyondLast\": {...}}");
        return table;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "entries" && it.key() != "beyondLast")
            problems.push_back(Prefix() + it.key() + ": unknown key; the table has entries and beyondLast");
    if (auto b = doc.find("beyondLast"); b != doc.end()) {
        auto n = b->is_object() ? b->find("repeatLevels") : b->end();
        // The order of the tests matters: n is compared and read only after b is known to be an
        // object with exactly one key. A refused rule leaves repeatLevels at 0, which means no
        // repeating.
        if (!b->is_object() || b->size() != 1 || n == b->end() || !n->is_number_integer() || n->get<int64_t>() < 1 ||
            n->get<int64_t>() > 1000)
            problems.push_back(Prefix() + "beyondLast: expected {\"repeatLevels\": N} with N from 1 to 1000 levels");
        else
            table.repeatLevels = n->get<int>();
    }
    auto list = doc.find("entries");
    if (list == doc.end()) return table;
    if (!list->is_array()) {
        problems.push_back(Prefix() + "entries: expected a list of {\"levels\": ..., \"scene\": ..., \"templates\": ...}");
        return table;
    }
    for (size_t i = 0; i < list->size(); ++i) {
        const json& e = (*list)[i];
        std::string where = Prefix() + "entries[" + std::to_string(i) + "]";
        if (!e.is_object()) {
            problems.push_back(where + ": expected {\"levels\": ..., \"scene\": ..., \"templates\": ...}");
            continue;
        }
        LevelEntry entry;
        auto levels = e.find("levels");
        // The range is read before the other keys because the label and the overlap test need it.
        // An entry without a valid range is dropped whole, with one message.
        if (levels == e.end() || !ParseLevels(*levels, entry.first, entry.last)) {
            problems.push_back(where + ": levels: expected a level number or a range \"A-B\" (1 or more, A <= B)" +
                               (levels == e.end() ? std::string() : " (got " + levels->dump() + ")"));
            continue;
        }
        // The number is the position in the JSON list, so it still leads to the right entry in the
        // file when an earlier one was dropped.
        entry.label = "entries[" + std::to_string(i) + "] (" + RangeText(entry.first, entry.last) + ")";
        where = Prefix() + entry.label;
        for (auto it = e.begin(); it != e.end(); ++it) {
            if (it.key() == "levels") continue;
            if (it.key() == "scene") {
                entry.scene = ParseSettings(it.value(), where + ": scene", problems);
            } else if (it.key() == "templates") {
                if (!it.value().is_object()) {
                    problems.push_back(where + ": templates: expected {\"template/name\": {\"Path:Type\": {...}}, ...}");
                    continue;
                }
                for (auto t = it.value().begin(); t != it.value().end(); ++t)
                    entry.templates.emplace_back(t.key(),
                                                 ParseSettings(t.value(), where + ": template " + t.key(), problems));
            } else {
                problems.push_back(where + ": " + it.key() + ": unknown key; an entry has levels, scene and templates");
            }
        }
        // Two ranges overlap when each starts no later than the other ends: 2-9 and 9-12 share
        // level 9, since 2 <= 12 and 9 <= 9.
        for (const LevelEntry& other : table.entries)
            if (entry.first <= other.last && other.first <= entry.last)
                problems.push_back(where + ": levels: overlap " + other.label + "; a level takes one entry");
        // An overlapping entry is added all the same; ForLevel takes the first match, so the
        // earlier entry in the list plays.
        table.entries.push_back(std::move(entry));
    }
    return table;
}

const LevelEntry* LevelTable::ForLevel(int level) const {
    int lastCovered = 0;
    for (const LevelEntry& e : entries) {
        if (level >= e.first && level <= e.last) return &e;
        // The highest level of any entry, as the entries need not be in order.
        lastCovered = std::max(lastCovered, e.last);
    }
    // A level in a gap between entries is not past the last one, so it gets no entry even when the
    // repeat rule is set.
    if (repeatLevels <= 0 || level <= lastCovered) return nullptr;
    const int cycle = std::min(repeatLevels, lastCovered);
    // With entries up to level 12 and a repeat of 10, the cycle runs over levels 3 to 12: level 13
    // plays as 3, level 22 as 12 and level 23 as 3 again. If the entries end at level 4, the cycle
    // shrinks to 4 and starts at level 1.
    const int as = lastCovered - cycle + 1 + (level - lastCovered - 1) % cycle;
    for (const LevelEntry& e : entries)
        if (as >= e.first && as <= e.last) return &e;
    // The repeated level can itself fall into a gap, and then the scene plays as written.
    return nullptr;
}

std::vector<std::string> CheckLevelTable(const LevelTable& table, const LevelTarget& target) {
    std::vector<std::string> problems;
    for (const LevelEntry& entry : table.entries) {
        // Goes through the same lookup and reading as ApplyLevelEntry, with references resolved
        // against the real target, so both report the same bad values.
        EachSetting(entry, target, problems,
                    [&](const LevelSetting& s, bz::GameObject* object, bz::LoadContext& ctx, const std::string& where,
                        std::shared_ptr<bz::Template> = nullptr) {
                        Resolved r;
                        if (std::string p = Resolve(s, object, r); !p.empty()) {
                            problems.push_back(where + ": " + (object ? s.field + ": " : "") + p);
                            return;
                        }
                        // Read into a scratch component of the same kind: checking changes nothing.
                        std::unique_ptr<bz::Component> scratch = r.component->type()->create
                                                                     ? r.component->type()->create()
                                                                     : nullptr;
                        // A type that cannot be created has no scratch component to read into, so
                        // the setting is reported as unchecked instead of being tried on the real
                        // one.
                        if (!scratch) {
                            problems.push_back(where + ": " + s.field + ": cannot be checked");
                            return;
                        }
                        if (std::string p = ReadValue(s, r, *scratch, ctx); !p.empty())
                            problems.push_back(where + ": " + bz::JoinFieldPath(s.field, p));
                    });
    }
    return problems;
}

std::vector<std::string> ValidateLevelTable(bz::SceneFileLoader& loader) {
    std::vector<std::string> problems;
    LevelTable table = LevelTable::Load(loader.assetsDir(), problems);
    if (table.empty()) return problems;
    // The level is entry 0 of the scene list.
    std::ifstream in(loader.assetsDir() / "scenes" / "index.json", std::ios::binary);
    // Exceptions are switched off, so a missing or broken file gives a discarded value, which
    // fails the is_array test below.
    json list = json::parse(in, nullptr, false);
    if (!list.is_array() || list.empty() || !list[0].is_object() || !list[0].contains("file") ||
        !list[0]["file"].is_string())
        return problems;  // the scene list's own check names it
    std::vector<std::string> sceneProblems;
    std::shared_ptr<bz::Template> staged = loader.StagedScene(list[0]["file"].get<std::string>(), sceneProblems);
    if (!staged || !staged->root()) return problems;  // the scene's own check names it
    LevelTarget target;
    target.loader = &loader;
    // The staged root's children take the place of the parentless objects that OnSceneLoaded
    // collects from the world, so a path means the same in both.
    for (const bz::Transform* t : staged->root()->transform()->rawChildren()) target.sceneObjects.push_back(t->gameObject());
    for (std::string& p : CheckLevelTable(table, target)) problems.push_back(std::move(p));
    return problems;
}

// One changed template field. The owner keeps the template alive while its value is held, and
// value is a spare component of the same type in which only this field carries the kept data.
struct TemplateRestore::Kept {
    std::shared_ptr<bz::Template> owner;
    // A handle: a template read again from its file (hot reload) drops its old objects.
    bz::Ref<bz::Component> target;
    const bz::FieldInfo* field = nullptr;
    std::unique_ptr<bz::Component> value;
};

// Both are defined here, where Kept is complete, because destroying the vector of unique_ptr needs
// the full type.
TemplateRestore::TemplateRestore() = default;
TemplateRestore::~TemplateRestore() = default;

void TemplateRestore::Keep(std::shared_ptr<bz::Template> owner, bz::Component& target, const bz::FieldInfo& field) {
    // The first value kept is the one from before the table. Without this test, a second setting
    // of the same field would store the already changed value.
    for (const auto& k : kept_)
        if (k->target.get() == &target && k->field == &field) return;
    if (!target.type() || !target.type()->create) return;
    auto k = std::make_unique<Kept>();
    k->owner = std::move(owner);
    k->target = &target;
    k->field = &field;
    k->value = target.type()->create();
    // Copies this one field, not the component, so RestoreAll leaves the component's other fields
    // alone.
    field.copy(target, *k->value, SameObjects{});
    kept_.push_back(std::move(k));
}

void TemplateRestore::RestoreAll() {
    // Newest first, so a field kept twice ends with its oldest value.
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it)
        if (bz::Component* target = (*it)->target.get()) (*it)->field->copy(*(*it)->value, *target, SameObjects{});
    // Forgetting the values also lets go of the templates they kept alive.
    kept_.clear();
}

std::vector<std::string> ApplyLevelEntry(const LevelEntry& entry, const LevelTarget& target, TemplateRestore& restore) {
    std::vector<std::string> problems;
    EachSetting(entry, target, problems,
                [&](const LevelSetting& s, bz::GameObject* object, bz::LoadContext& ctx, const std::string& where,
                    std::shared_ptr<bz::Template> owner = nullptr) {
                    Resolved r;
                    if (std::string p = Resolve(s, object, r); !p.empty()) {
                        problems.push_back(where + ": " + p);
                        return;
                    }
                    // Comes before ReadValue, which writes straight into the template. Scene
                    // settings arrive without an owner and are not kept, since the changed objects
                    // belong to the loaded scene alone.
                    if (owner) restore.Keep(owner, *r.component, *r.field);
                    if (std::string p = ReadValue(s, r, *r.component, ctx); !p.empty())
                        problems.push_back(where + ": " + bz::JoinFieldPath(s.field, p));
                });
    return problems;
}

// Creates the system at most once per world; later calls find the one already added.
LevelTableSystem& LevelTableSystem::Of(bz::World& world) {
    if (LevelTableSystem* s = world.FindSystem<LevelTableSystem>()) return *s;
    return *world.AddSystem<LevelTableSystem>(world);
}

void LevelTableSystem::SetTable(LevelTable table) {
    table_ = std::move(table);
    // Stops OnSceneLoaded from reading the file over this table. The new table is not applied at
    // once but takes effect at the next scene load.
    haveTable_ = true;
}

void LevelTableSystem::OnSceneUnloaded() {
    restore_.RestoreAll();
    appliedLevel_ = 0;
}

void LevelTableSystem::OnSceneLoaded() {
    // Repeated here in case values are still held, since the new entry has to start from the
    // templates' earlier values. With nothing kept it does nothing.
    restore_.RestoreAll();
    appliedLevel_ = 0;
    bz::SceneFileLoader* loader = bz::SceneFiles();
    if (!haveTable_ && loader) {
        std::vector<std::string> problems;
        table_ = LevelTable::Load(loader->assetsDir(), problems);
        // Set even when Load reported problems, so the file is read and its errors are logged only
        // once. Without a loader it stays false and the next scene load tries again.
        haveTable_ = true;
        for (const std::string& p : problems) bz::Log::Error(p);
    }
    const GameManager* gm = world_.FindObjectOfType<GameManager>();
    if (!gm) return;
    // Recorded before the lookup, so appliedLevel() also gives the number of a level that has no
    // entry.
    appliedLevel_ = gm->currentLevel;
    const LevelEntry* entry = table_.ForLevel(gm->currentLevel);
    if (!entry) return;
    LevelTarget target;
    target.loader = loader;
    // Only objects without a parent are collected, because FindInScene matches the first path
    // segment against top-level names.
    for (bz::GameObject* go : world_.AllObjects())
        if (!go->transform()->parent()) target.sceneObjects.push_back(go);
    for (const std::string& p : ApplyLevelEntry(*entry, target, restore_)) bz::Log::Error(p);
}

}  // namespace game
