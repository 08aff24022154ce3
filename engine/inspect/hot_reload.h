// Hot reload: a file of assets/ changed while the game runs is read again, checked as the
// loader checks it, and applied only when valid:
//   - a template: copies made from then on are of the new file (copies already made stay);
//   - a scene: when it is the scene being played, it is loaded again (the level number is
//     a saved setting, so it reloads at the same level);
//   - an asset of a kind that can take new content in place (materials, sounds: the kind's
//     AssetKindLoader::replace): every user sees the new content at once;
//   - a file the program handles itself (AddHandler: the level table).
// An invalid file leaves the running game as it was; its problems ("file: object: field:
// problem") are kept for the inspector and written to the log as errors.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world.h"

namespace bz {
class SceneFileLoader;
}

namespace bz::inspect {

class FileWatcher;

// The file of a scene of the list (scenes/index.json under assetsDir), or empty.
std::string SceneFileOf(const std::filesystem::path& assetsDir, int index);

class HotReload {
public:
    HotReload(World& world, SceneFileLoader& loader);

    // A file the program checks and applies itself (relative to assets/); returns the
    // problems, none when applied.
    using Handler = std::function<std::vector<std::string>()>;
    void AddHandler(std::string file, Handler handler);

    // Reads a changed file (relative to assets/) again and applies it when valid; its
    // problems, none when it was applied or is not something that reloads.
    std::vector<std::string> Apply(const std::string& file);

    // The inspector wrote file with text itself: its next change with that text is already
    // in the game (the edits were made live), so it only refreshes the loader's copy.
    void ExpectWrite(std::string file, std::string text) { expected_[std::move(file)] = std::move(text); }

    // Files whose last change was invalid, with its problems; a file leaves when it is valid again.
    const std::map<std::string, std::vector<std::string>>& problems() const { return problems_; }
    // What happened, a line a change, newest last ("templates/x.json: applied").
    const std::vector<std::string>& journal() const { return journal_; }

private:
    std::vector<std::string> ApplyAssets(const std::string& kind, const std::vector<std::string>& names);
    void Note(std::string line);

    World& world_;
    SceneFileLoader& loader_;
    std::map<std::string, Handler, std::less<>> handlers_;
    std::map<std::string, std::vector<std::string>> problems_;
    std::vector<std::string> journal_;
    std::map<std::string, std::string> expected_;
};

// Watches the assets folder and applies its changes at the start of a frame (at most ten
// times a second), before anything reads input, so a frame sees either the old file or the
// new one, never half.
class HotReloadSystem : public WorldSystem {
public:
    HotReloadSystem(World& world, SceneFileLoader& loader);
    ~HotReloadSystem() override;

    SystemOrder order() const override { return SystemOrder::Input; }
    void PollInput() override;

    HotReload& reload() { return reload_; }
    // Why files are not watched (no inotify), or empty.
    const std::string& watchError() const;

private:
    std::unique_ptr<FileWatcher> watcher_;
    HotReload reload_;
    double lastPoll_ = -1e9;  // Time::unscaledTime of the last look at the files
};

}  // namespace bz::inspect
