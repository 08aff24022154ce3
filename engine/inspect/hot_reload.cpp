/*
 * Turns a changed file of the assets folder into a change of the running game. HotReloadSystem
 * asks its FileWatcher for changed names and hands each to HotReload::Apply, which chooses by the
 * path who reads the file again: a registered handler, the loader's template or scene reload, or
 * an asset kind through ApplyAssets. Each way answers with a list of problems. A filled list is
 * kept for the file in problems_ and logged, while an empty one may leave a line in the journal.
 * Paths are relative to the assets folder with '/' between folders, and every comparison here
 * counts on that form.
 */
#include "engine/inspect/hot_reload.h"

#include <nlohmann/json.hpp>

#include "engine/core/asset.h"
#include "engine/core/time.h"
#include "engine/inspect/file_watcher.h"
#include "engine/io/asset_loaders.h"
#include "engine/io/asset_path.h"
#include "engine/io/scene_file_loader.h"
#include "engine/services/log.h"

namespace bz::inspect {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

bool StartsWith(std::string_view s, std::string_view start) { return s.substr(0, start.size()) == start; }
bool EndsWith(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

}  // namespace

// A negative or too large index, a list that is missing or does not parse, and an entry without a
// text "file" all give an empty string. The list is read from disk at each call.
std::string SceneFileOf(const fs::path& assetsDir, int index) {
    Result<std::string> text = ReadTextFile(assetsDir / "scenes/index.json");
    if (!text) return {};
    json list = json::parse(*text, nullptr, false);
    if (!list.is_array() || index < 0 || index >= static_cast<int>(list.size())) return {};
    const json& e = list[static_cast<size_t>(index)];
    if (!e.is_object() || !e.contains("file") || !e["file"].is_string()) return {};
    return e["file"].get<std::string>();
}

HotReload::HotReload(World& world, SceneFileLoader& loader) : world_(world), loader_(loader) {}

void HotReload::AddHandler(std::string file, Handler handler) { handlers_[std::move(file)] = std::move(handler); }

void HotReload::Note(std::string line) {
    constexpr size_t kKept = 200;
    journal_.push_back(std::move(line));
    // With 201 lines the first one goes, so back() is still the newest.
    if (journal_.size() > kKept) journal_.erase(journal_.begin(), journal_.begin() + (journal_.size() - kKept));
}

// Gives new content to assets that are already loaded. A kind without replace returns no problems
// either, so Apply looks at replace itself before it calls the file applied.
std::vector<std::string> HotReload::ApplyAssets(const std::string& kind, const std::vector<std::string>& names) {
    const AssetKindLoader* loader = FindAssetLoader(kind);
    if (!loader || !loader->replace) return {};
    // Every asset is read first: one bad entry and none of them changes.
    std::vector<std::string> problems;
    std::vector<std::pair<std::shared_ptr<Asset>, std::shared_ptr<Asset>>> swaps;
    for (const std::string& name : names) {
        std::shared_ptr<Asset> loaded = AssetRegistry::Get().Find(kind, name);
        // A name that is not loaded has no object to refill; it is skipped and is not a problem.
        if (!loaded) continue;
        if (auto fresh = loader_.ReadAssetAgain(kind, name, problems)) swaps.emplace_back(loaded, fresh);
    }
    if (!problems.empty()) return problems;
    // The content goes into the object its users already hold, so nobody has to be handed a new
    // pointer.
    for (auto& [loaded, fresh] : swaps) loader->replace(*loaded, *fresh);
    return problems;
}

std::vector<std::string> HotReload::Apply(const std::string& file) {
    std::vector<std::string> problems;
    bool applied = false;
    std::string what;
    if (auto e = expected_.find(file); e != expected_.end()) {
        Result<std::string> text = ReadTextFile(loader_.assetsDir() / file);
        // Text on disk that differs from the expected one means somebody else wrote after the
        // inspector did, and the file goes on as an ordinary change. The entry is dropped in both
        // cases, after this comparison has read it: one ExpectWrite covers one change.
        const bool same = text && *text == e->second;
        expected_.erase(e);
        if (same) {
            // The inspector refreshed the loader's copy when it saved; the game has the edits.
            Note(file + ": saved from the inspector");
            return {};
        }
    }
    // Handlers are asked first, so one registered for a path under templates/ or scenes/ takes the
    // place of the branches below.
    if (auto h = handlers_.find(file); h != handlers_.end()) {
        problems = h->second();
        applied = problems.empty();
    } else if (file == "scenes/index.json") {
        what = "the scene list is read at start: restart to see it";
    } else if (StartsWith(file, "templates/") && EndsWith(file, ".json")) {
        // "templates/" is 10 characters and ".json" 5, hence 15: "templates/ui/x.json" has 19, so
        // 4 are kept from position 10, "ui/x".
        problems = loader_.ReloadTemplate(file.substr(10, file.size() - 15));
        applied = problems.empty();
    } else if (StartsWith(file, "scenes/") && EndsWith(file, ".json")) {
        problems = loader_.ReloadScene(file);
        applied = problems.empty();
        const int active = world_.activeSceneIndex();
        // A scene that is not being played is only refreshed in the loader.
        if (applied && active >= 0 && SceneFileOf(loader_.assetsDir(), active) == file) world_.LoadScene(active);
    } else {
        for (const auto& [kind, l] : AssetLoaders()) {
            // One table file describes many assets of the kind, so every loaded one is read again.
            if (!l.table.empty() && file == l.table) {
                std::vector<std::string> names;
                if (const auto* all = AssetRegistry::Get().All(kind))
                    for (const auto& [name, _] : *all) names.push_back(name);
                problems = ApplyAssets(kind, names);
                applied = problems.empty() && l.replace;
            } else if (!l.folder.empty() && StartsWith(file, l.folder + "/") && EndsWith(file, l.extension)) {
                // With folder "sounds" and extension ".wav", "sounds/ui/click.wav" becomes
                // "ui/click.wav" and then the name "ui/click".
                std::string name = file.substr(l.folder.size() + 1);
                name.resize(name.size() - l.extension.size());
                problems = ApplyAssets(kind, {name});
                applied = problems.empty() && l.replace;
            } else {
                continue;
            }
            if (!l.replace) what = kind + " assets are read at start: restart to see the change";
            break;
        }
    }
    if (problems.empty()) {
        // erase stands first in the condition so that it runs whatever the other two say. A file
        // that no branch took leaves no journal line.
        if (problems_.erase(file) && what.empty() && !applied) what = "valid again";
        if (applied) Note(file + ": applied");
        else if (!what.empty()) Note(file + ": " + what);
        return problems;
    }
    Note(file + ": not applied, " + std::to_string(problems.size()) + " problem(s); the game goes on as it was");
    for (const std::string& p : problems) Log::Error(p);
    problems_[file] = problems;
    return problems;
}

HotReloadSystem::HotReloadSystem(World& world, SceneFileLoader& loader)
    : watcher_(std::make_unique<FileWatcher>(loader.assetsDir())), reload_(world, loader) {
    // The system stays even when watching is off, since the inspector reaches the problems, the
    // journal and ExpectWrite through reload().
    if (!watcher_->ok()) Log::Warning("hot reload is off: " + watcher_->error());
}

// Defined here because the header only declares FileWatcher, and unique_ptr needs the whole type
// to delete it.
HotReloadSystem::~HotReloadSystem() = default;

const std::string& HotReloadSystem::watchError() const { return watcher_->error(); }

void HotReloadSystem::PollInput() {
    // A tenth of a second is soon enough for a designer, and keeps the frame clear of a
    // system call most of the time.
    constexpr double kPollSeconds = 0.1;
    // Unscaled time, so files are still looked at while timeScale is 0. lastPoll_ starts at -1e9,
    // which lets the first frame through.
    if (Time::unscaledTime - lastPoll_ < kPollSeconds) return;
    lastPoll_ = Time::unscaledTime;
    for (const std::string& file : watcher_->Poll()) reload_.Apply(file);
}

}  // namespace bz::inspect
