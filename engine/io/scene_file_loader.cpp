/*
 * Loads scenes, templates and other assets from one assets folder and keeps the results. A scene
 * is parsed, built into a staged Template by a FileBuilder and then copied into the World. Asset
 * references go through FindAsset, which answers from cache_ or runs a template build or a
 * registered kind loader; these may call FindAsset again for what they name, and two stacks of
 * open names stop such a chain from running in a circle. Failed lookups are cached like good ones,
 * apart from circles. The free functions at the end share one loader per thread, which
 * LoadSceneList has to set up first.
 */
#include "engine/io/scene_file_loader.h"

#include <algorithm>
#include <map>
#include <set>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/io/asset_loaders.h"
#include "engine/io/asset_path.h"
#include "engine/io/detail/file_builder.h"

namespace bz {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr const char* kIndexFile = "scenes/index.json";
constexpr const char* kLayersFile = "layers.json";
constexpr const char* kTemplateFolder = "templates";

// The loader of the last LoadSceneList on this thread: levels loading on two threads each
// read their own files.
std::shared_ptr<SceneFileLoader>& ProcessLoader() {
    static thread_local std::shared_ptr<SceneFileLoader> loader;
    return loader;
}

// The loader whose asset loader is running on this thread, for FindAssetWhileLoading.
thread_local SceneFileLoader* loadingAssetsOf = nullptr;

// Makes a loader the current one while a kind's asset is read and puts the earlier one back, also
// when an exception passes through. Scopes nest, since the reader of an animator may ask for a
// clip, which is loaded in a scope of its own.
class LoadingScope {
public:
    explicit LoadingScope(SceneFileLoader* l) : previous_(loadingAssetsOf) { loadingAssetsOf = l; }
    ~LoadingScope() { loadingAssetsOf = previous_; }
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;

private:
    SceneFileLoader* previous_;
};

bool EndsWith(std::string_view s, std::string_view end) {
    // The size is tested first because the subtraction would wrap round for an s shorter than end.
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// The parsed text, or null with the reason in problem.
std::unique_ptr<json> ParseDoc(std::string_view text, std::string& problem) {
    Result<json> doc = ParseJsonStrict(text);
    if (!doc) {
        problem = doc.error().problem;
        return nullptr;
    }
    return std::make_unique<json>(std::move(doc).value());
}

// Reads and parses one JSON file; null with the reason in problem when it cannot.
std::unique_ptr<json> ReadJsonFile(const fs::path& path, std::string& problem) {
    Result<std::string> text = ReadTextFile(path);
    if (!text) {
        problem = text.error().problem;
        return nullptr;
    }
    return ParseDoc(*text, problem);
}

}  // namespace

std::string ExceptionText(const std::exception& e) {
    // The JSON library starts its messages with "[json.exception.parse_error.101] " and the
    // like: words for its developers, not for a level designer.
    std::string what = e.what();
    // rfind with position 0 looks for a prefix only. "[json.exception.type_error.302] type must be
    // string" becomes "type must be string"; the 2 takes off the bracket and the space.
    if (what.rfind("[json.exception.", 0) == 0)
        if (size_t close = what.find("] "); close != std::string::npos) what.erase(0, close + 2);
    return what;
}

// The loader is owned by a shared_ptr from the start, because LoadSceneList calls
// shared_from_this, which needs such an owner.
std::shared_ptr<SceneFileLoader> SceneFileLoader::Create(fs::path assetsDir) {
    return std::shared_ptr<SceneFileLoader>(new SceneFileLoader(std::move(assetsDir)));
}

SceneFileLoader::SceneFileLoader(fs::path assetsDir) : assetsDir_(std::move(assetsDir)) {}

// Answers from parsed_ and reads the file only on the first request. A failure is kept as well, so
// a broken file gives the same problem each time. ReadAssetAgain erases the entry of a table to
// have it read anew.
const SceneFileLoader::ParsedFile& SceneFileLoader::Parse(std::string_view relative) {
    auto it = parsed_.find(relative);
    if (it != parsed_.end()) return it->second;
    ParsedFile& pf = parsed_[std::string(relative)];
    std::string problem;
    Result<std::filesystem::path> path = ResolveAssetPath(assetsDir_, relative);
    if (!path) problem = path.error().problem;
    if (path) pf.doc = ReadJsonFile(*path, problem);
    // Callers test doc: it is null exactly when problem holds a message, and that message starts
    // with the file's relative path.
    if (!pf.doc) pf.problem = std::string(relative) + ": " + problem;
    return pf;
}

// Turns the index into entries that load their scene when called. The first fault ends the work.
// Of the scene files themselves only their presence and kind are tested here; their content is
// read when an entry is called.
Result<std::vector<SceneEntry>> SceneFileLoader::LoadSceneList() {
    const ParsedFile& pf = Parse(kIndexFile);
    // The problem already starts with the name of the index file, so the other parts of the error
    // stay empty.
    if (!pf.doc) return Error{"", "", "", pf.problem};
    const json& list = *pf.doc;
    const std::string label = kIndexFile;
    if (!list.is_array())
        return Error{label, "", "", "expected a list [{\"name\": \"Main\", \"file\": \"scenes/main.json\"}, ...]"};
    if (list.empty()) return Error{label, "", "", "the list is empty; the game starts with scene 0"};
    std::vector<SceneEntry> scenes;
    // Each entry's callback holds this pointer, so the loader and its caches live on as long as an
    // entry does, even after another LoadSceneList has put a new loader in its place.
    auto self = shared_from_this();
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string where = "[" + std::to_string(i) + "]";
        auto fail = [&](std::string field, std::string problem) -> Result<std::vector<SceneEntry>> {
            return Error{label, where, std::move(field), std::move(problem)};
        };
        const json& e = list[i];
        if (!e.is_object()) return fail("", "expected {\"name\": ..., \"file\": ...}");
        for (auto it = e.begin(); it != e.end(); ++it)
            if (it.key() != "name" && it.key() != "file") return fail(it.key(), "unknown key; a scene entry has name and file");
        auto name = e.find("name");
        auto file = e.find("file");
        if (name == e.end() || !name->is_string()) return fail("name", "expected the scene's name in quotes");
        if (file == e.end() || !file->is_string()) return fail("file", "expected a path such as \"scenes/main.json\"");
        std::string fileName = file->get<std::string>();
        Result<std::filesystem::path> path = ResolveAssetPath(assetsDir_, fileName);
        if (!path) return fail("file", path.error().problem);
        if (std::string notFile = RegularFileProblem(*path); notFile == "no such file")
            return fail("file", "no such file \"" + fileName + "\"");
        else if (!notFile.empty())
            return fail("file", "\"" + fileName + "\" " + notFile);
        scenes.push_back({name->get<std::string>(), [self, fileName](World& world) {
                              return self->LoadScene(world, fileName);
                          }});
    }
    return scenes;
}

// Returns the staged scene only if this build added no problem. The count from before is compared,
// not zero, because the caller's list may already hold messages about other files.
std::shared_ptr<Template> SceneFileLoader::StageSceneDoc(const json& doc, const std::string& label,
                                                         std::vector<std::string>& problems) {
    auto staged = std::make_shared<Template>();
    staged->name = label;
    size_t before = problems.size();
    FileBuilder builder(*this, label, FileBuilder::Mode::Scene, *staged, problems);
    builder.Build(doc);
    return problems.size() == before ? staged : nullptr;
}

// Answers from stagedScenes_ without looking at the file again, which is why ReloadScene takes the
// entry out first. A scene with problems is not kept, so the next call tries it anew.
std::shared_ptr<Template> SceneFileLoader::StageScene(std::string_view file, std::vector<std::string>& problems) {
    if (auto it = stagedScenes_.find(file); it != stagedScenes_.end()) return it->second;
    std::string problem;
    Result<std::filesystem::path> path = ResolveAssetPath(assetsDir_, file);
    if (!path) problem = path.error().problem;
    std::string label(file);
    // Read directly and not through Parse, so each new try sees the file as it is at that time.
    auto doc = path ? ReadJsonFile(*path, problem) : nullptr;
    if (!doc) {
        problems.push_back(label + ": " + problem);
        return nullptr;
    }
    auto staged = StageSceneDoc(*doc, label, problems);
    // A valid scene is kept staged, so loading it again (a replay) only copies it.
    if (staged) stagedScenes_[label] = staged;
    return staged;
}

std::string SceneFileLoader::Instantiate(World& world, const Template& staged) {
    const GameObject* holder = staged.root();
    // An empty text means success to the callers, and a staged scene without a root has nothing to
    // copy.
    if (!holder) return {};
    world.BeginBatch();
    // One copy of the whole file keeps references between top-level objects; the holder
    // is then dropped and its children become top-level objects of the scene.
    GameObject* copy = world.Instantiate(*holder, nullptr);
    // The children have to leave before Destroy, so that the holder goes alone.
    copy->transform()->DetachChildren();
    world.Destroy(copy);
    world.EndBatch();
    return {};
}

// Returns the first problem, or an empty text once the scene is in the world. The file is staged
// completely before anything is copied, so a scene with a problem adds no objects to the world.
std::string SceneFileLoader::LoadScene(World& world, std::string_view file) {
    std::vector<std::string> problems;
    auto staged = StageScene(file, problems);
    if (!staged) return problems.empty() ? std::string(file) + ": cannot be loaded" : problems.front();
    return Instantiate(world, *staged);
}

// Does the same for a text in memory, with fileLabel naming it in messages. The result is not kept
// in stagedScenes_, so each call builds it anew.
std::string SceneFileLoader::LoadSceneText(World& world, std::string_view text, std::string_view fileLabel) {
    std::string label(fileLabel);
    std::string problem;
    auto doc = ParseDoc(text, problem);
    if (!doc) return label + ": " + problem;
    std::vector<std::string> problems;
    auto staged = StageSceneDoc(*doc, label, problems);
    // StageSceneDoc gives null only after a problem was added, so the list has a first element.
    if (!staged) return problems.front();
    return Instantiate(world, *staged);
}

// Makes the cache entry for a template name. It ends in one of three ways: asset is set;
// brokenFile holds messages because the file is there but cannot be used; or problem says that the
// name leads to no file or to a path that is refused.
SceneFileLoader::Cached SceneFileLoader::LoadTemplateFile(std::string_view name) {
    Cached result;
    std::string relative = std::string(kTemplateFolder) + "/" + std::string(name) + ".json";
    std::string problem;
    Result<std::filesystem::path> path = ResolveAssetPath(assetsDir_, relative);
    if (!path) problem = path.error().problem;
    if (!path) {
        result.problem = problem;
        return result;
    }
    // Only a missing file falls back to the registry. A file that is there but broken is reported,
    // so a template of the same name made in code does not cover it up.
    if (std::string notFile = RegularFileProblem(*path); !notFile.empty() && notFile != "no such file") {
        result.brokenFile.push_back(relative + ": " + notFile);
        return result;
    } else if (!notFile.empty()) {
        // Templates made in code (tests, tools) are found by name too.
        if (auto a = AssetRegistry::Get().Find(Template::kAssetKind, name)) {
            result.asset = a;
        } else {
            result.problem = "no template \"" + std::string(name) + "\" (no file " + relative + ")";
        }
        return result;
    }
    auto doc = ReadJsonFile(*path, problem);
    if (!doc) {
        result.brokenFile.push_back(relative + ": " + problem);
        return result;
    }
    if (auto t = BuildTemplate(name, relative, *doc, result.brokenFile)) {
        result.asset = t;
        // Code that asks the registry by name, without this loader, can find the template from
        // here on.
        AssetRegistry::Get().Add(Template::kAssetKind, t);
    }
    return result;
}

// Builds a template without caching or registering it. CheckFileText can so try out a text and
// discard the result, and ReloadTemplate can wait for a good result before it changes the loaded
// one.
std::shared_ptr<Template> SceneFileLoader::BuildTemplate(std::string_view name, const std::string& relative,
                                                         const json& doc, std::vector<std::string>& problems) {
    auto t = std::make_shared<Template>();
    t->name = std::string(name);
    const size_t before = problems.size();
    // The name stays on this stack while the file is built, so FindAsset can tell when a template
    // leads back to itself. If a copies b and b copies a, the stack holds a and b when a is asked
    // for again.
    loadingTemplates_.push_back(t->name);
    FileBuilder builder(*this, relative, FileBuilder::Mode::Template, *t, problems);
    builder.Build(doc);
    loadingTemplates_.pop_back();
    return problems.size() == before ? t : nullptr;
}

namespace {

// "templates/fx/burst.json" names the template "fx/burst"; empty for any other file.
std::string TemplateNameOfFile(std::string_view file) {
    const std::string_view folder = "templates/";
    // The 5 is the length of ".json". "templates/fx/burst.json" has 23 characters; less 10 for the
    // folder and 5 for the ending, the 8 of "fx/burst" remain.
    if (file.substr(0, folder.size()) != folder || !EndsWith(file, ".json")) return {};
    return std::string(file.substr(folder.size(), file.size() - folder.size() - 5));
}

}  // namespace

// Checks a text as if it stood in the given file: under templates/ it is built as a template,
// elsewhere as a scene. The built result is dropped, but assets that the text names are loaded
// through FindAsset and stay in the cache.
std::vector<std::string> SceneFileLoader::CheckFileText(std::string_view file, std::string_view text) {
    std::vector<std::string> problems;
    std::string label(file);
    std::string problem;
    auto doc = ParseDoc(text, problem);
    if (!doc) {
        problems.push_back(label + ": " + problem);
        return problems;
    }
    if (std::string name = TemplateNameOfFile(file); !name.empty())
        BuildTemplate(name, label, *doc, problems);
    else
        StageSceneDoc(*doc, label, problems);
    return problems;
}

// Builds a template from its file once more and returns the problems, none on success. With a
// problem, the template loaded before stays as it was.
std::vector<std::string> SceneFileLoader::ReloadTemplate(std::string_view name) {
    std::vector<std::string> problems;
    const std::string relative = std::string(kTemplateFolder) + "/" + std::string(name) + ".json";
    std::string problem;
    Result<std::filesystem::path> path = ResolveAssetPath(assetsDir_, relative);
    if (!path) problem = path.error().problem;
    auto doc = path ? ReadJsonFile(*path, problem) : nullptr;
    if (!doc) {
        problems.push_back(relative + ": " + problem);
        return problems;
    }
    auto fresh = BuildTemplate(name, relative, *doc, problems);
    if (!fresh) return problems;
    auto& byName = cache_[Template::kAssetKind];
    auto it = byName.find(name);
    if (it != byName.end() && it->second.asset) {
        // The cached Template object remains and only takes over the new hierarchy, so those who
        // hold a pointer to it see the change. Scenes staged earlier contain copies, which stay as
        // they are until the scene is staged again.
        static_cast<Template&>(*it->second.asset).TakeHierarchyOf(*fresh);
    } else {
        // Not loaded before (or broken then): it is now.
        Cached c;
        c.asset = fresh;
        byName[std::string(name)] = std::move(c);
        AssetRegistry::Get().Add(Template::kAssetKind, fresh);
    }
    return problems;
}

// Stages a scene file again. The old entry has to go first, or StageScene would answer with it. It
// is held in kept meanwhile and put back if the new text has a problem, so the last good version
// can still be loaded.
std::vector<std::string> SceneFileLoader::ReloadScene(std::string_view file) {
    std::vector<std::string> problems;
    auto old = stagedScenes_.find(file);
    std::shared_ptr<Template> kept = old == stagedScenes_.end() ? nullptr : old->second;
    if (old != stagedScenes_.end()) stagedScenes_.erase(old);
    if (!StageScene(file, problems) && kept) stagedScenes_[std::string(file)] = kept;
    return problems;
}

// Runs a kind's loading once more, past cache_, which would answer with the object already loaded.
// The new object is returned and not put in place; null comes with a problem, or with none if
// there was nothing but the loaded object.
std::shared_ptr<Asset> SceneFileLoader::ReadAssetAgain(std::string_view kind, std::string_view name,
                                                       std::vector<std::string>& problems) {
    const AssetKindLoader* loader = FindAssetLoader(kind);
    if (!loader) {
        problems.push_back("no loader reads " + std::string(kind) + " assets");
        return nullptr;
    }
    // The table is read again; the assets already loaded from it stay as they are.
    if (!loader->table.empty()) parsed_.erase(loader->table);
    std::shared_ptr<Asset> loaded = AssetRegistry::Get().Find(kind, name);
    Cached fresh = LoadKindAsset(kind, name);
    // LoadKindAsset registers what it makes. This puts the object already in use back into the
    // registry, so lookups there go on finding the one that others hold.
    if (loaded) AssetRegistry::Get().Add(kind, loaded);
    problems.insert(problems.end(), fresh.brokenFile.begin(), fresh.brokenFile.end());
    if (!fresh.asset && problems.empty())
        problems.push_back(fresh.problem.empty() ? std::string(kind) + " \"" + std::string(name) + "\" cannot be read"
                                                 : fresh.problem);
    if (!problems.empty()) return nullptr;
    // If neither table nor folder has the asset, LoadKindAsset falls back to the registry and
    // returns the loaded object itself. That is no new reading, so the answer is null.
    return fresh.asset == loaded ? nullptr : fresh.asset;
}

std::shared_ptr<Asset> FindAssetWhileLoading(std::string_view kind, std::string_view name) {
    if (!loadingAssetsOf) return nullptr;
    // Goes through the cache like any other reference. Messages of a broken file are laid in
    // brokenWhileLoading_, where KeepKindAsset picks them up once the loader that asked has
    // returned.
    SceneFileLoader::Lookup found = loadingAssetsOf->FindAsset(kind, name);
    // An asset that names a broken one (an animator naming a bad clip) is reported as the
    // broken file, not as a missing name in the asset that names it.
    if (found.brokenFile)
        for (const std::string& m : *found.brokenFile) loadingAssetsOf->brokenWhileLoading_.push_back(m);
    return found.asset;
}

// Keeps an asset a loader made, or the problem of its file: the broken files met while it
// loaded (an animator naming a bad clip reports the clip's file), else `where: problem`.
void SceneFileLoader::KeepKindAsset(std::string_view kind, std::string_view name, size_t brokenBefore,
                                    const std::string& where, std::string problem, std::shared_ptr<Asset> asset,
                                    Cached& result) {
    // A loader that reports no problem but sets no asset counts as failed, so the code below can
    // rely on asset.
    if (problem.empty() && !asset) problem = "the loader made no asset";
    if (!problem.empty()) {
        // brokenBefore is the length of the shared list when this load began, so only what lies
        // past it belongs to this asset. With 2 messages before and 3 now, the third is taken, in
        // place of the loader's own problem.
        if (brokenWhileLoading_.size() > brokenBefore) {
            result.brokenFile.assign(brokenWhileLoading_.begin() + static_cast<std::ptrdiff_t>(brokenBefore),
                                     brokenWhileLoading_.end());
        } else {
            result.brokenFile.push_back(where + ": " + problem);
        }
        brokenWhileLoading_.resize(brokenBefore);
        return;
    }
    // The loader made its asset in spite of a broken reference. Its messages are taken off the
    // list, or an outer load would count them as its own.
    brokenWhileLoading_.resize(brokenBefore);
    // Add gets no separate name, so the asset must carry the one it was asked for before it is
    // registered.
    asset->name = std::string(name);
    result.asset = asset;
    AssetRegistry::Get().Add(kind, asset);
}

// True means that the table has settled the lookup, with either an asset or messages in result.
// False sends LoadKindAsset on to the folder and then the registry, as when the table does not
// hold the name.
bool SceneFileLoader::LoadFromTable(const AssetKindLoader& loader, std::string_view kind, std::string_view name,
                                    Cached& result) {
    if (loader.table.empty() || !loader.fromJson) return false;
    const size_t brokenBefore = brokenWhileLoading_.size();
    const ParsedFile& pf = Parse(loader.table);
    std::error_code ec;
    // A table that does not exist is no fault, since the kind may keep its assets elsewhere. One
    // that exists but cannot be parsed is reported.
    bool exists = pf.doc || fs::exists(assetsDir_ / loader.table, ec);
    if (!pf.doc && exists) {
        result.brokenFile.push_back(pf.problem);
        return true;
    }
    if (!pf.doc) return false;
    const json* description = nullptr;
    if (pf.doc->is_object()) {
        if (auto it = pf.doc->find(name); it != pf.doc->end()) description = &*it;
    } else if (pf.doc->is_array()) {
        for (const json& e : *pf.doc) {
            // An entry that is no object or has no text as its name is passed over here. If two
            // entries share a name, the first is used.
            auto n = e.is_object() ? e.find("name") : e.end();
            if (e.is_object() && n != e.end() && n->is_string() && n->get_ref<const std::string&>() == name) {
                description = &e;
                break;
            }
        }
    } else {
        result.brokenFile.push_back(loader.table + ": expected {name: description, ...} or a list");
        return true;
    }
    if (!description) return false;
    std::shared_ptr<Asset> asset;
    std::string problem;
    // A reader may throw, for instance on a value of the wrong JSON type. It has to be caught
    // here: FindAsset takes the key off loadingAssets_ with a plain call after the load, which an
    // exception would skip.
    try {
        problem = loader.fromJson(*description, asset);
    } catch (const std::exception& e) {
        problem = "cannot be read: " + ExceptionText(e);
    }
    KeepKindAsset(kind, name, brokenBefore, loader.table + ": " + std::string(name), problem, asset, result);
    return true;
}

// Answers true or false in the same sense as LoadFromTable, for kinds that have one file per
// asset.
bool SceneFileLoader::LoadFromFolder(const AssetKindLoader& loader, std::string_view kind, std::string_view name,
                                     Cached& result) {
    if (loader.folder.empty() || (!loader.fromJson && !loader.fromFile)) return false;
    const size_t brokenBefore = brokenWhileLoading_.size();
    std::string relative = loader.folder + "/" + std::string(name);
    // FindAsset has already cut off the extension, but ReadAssetAgain passes the name as it gets
    // it. So "rock" and "rock.obj" both have to lead to "meshes/rock.obj".
    if (!EndsWith(relative, loader.extension)) relative += loader.extension;
    std::string problem;
    Result<std::filesystem::path> path = ResolveAssetPath(assetsDir_, relative);
    if (!path) problem = path.error().problem;
    // A name whose path is refused ends the lookup with a problem; the registry is not asked.
    if (!path) {
        result.problem = problem;
        return true;
    }
    std::string notFile = RegularFileProblem(*path);
    if (!notFile.empty() && notFile != "no such file") {
        // A FIFO or a device in an asset folder is named, never opened (it could block).
        result.brokenFile.push_back(relative + ": " + notFile);
        return true;
    }
    // Only the case of a missing file is left here, and the registry may still know the name.
    if (!notFile.empty()) return false;
    std::shared_ptr<Asset> asset;
    try {
        // A ".json" kind without fromJson goes on to fromFile. A kind with another extension that
        // has only fromJson ends in the problem at the bottom.
        if (loader.extension == ".json" && loader.fromJson) {
            const ParsedFile& pf = Parse(relative);
            if (!pf.doc) {
                result.brokenFile.push_back(pf.problem);
                return true;
            }
            problem = loader.fromJson(*pf.doc, asset);
        } else if (loader.fromFile) {
            problem = loader.fromFile(*path, asset);
            // Readers may start with the full path of the file; the message names it already.
            if (std::string full = path->string() + ": "; problem.rfind(full, 0) == 0) problem.erase(0, full.size());
        } else {
            problem = "no loader reads " + loader.extension + " files";
        }
    } catch (const std::exception& e) {
        problem = "cannot be read: " + ExceptionText(e);
    }
    KeepKindAsset(kind, name, brokenBefore, relative, problem, asset, result);
    return true;
}

// A kind's table first, then its folder, then what the program put in the registry itself.
SceneFileLoader::Cached SceneFileLoader::LoadKindAsset(std::string_view kind, std::string_view name) {
    Cached result;
    // For as long as this lives, FindAssetWhileLoading on this thread leads to this loader and its
    // caches.
    LoadingScope scope(this);
    if (const AssetKindLoader* loader = FindAssetLoader(kind)) {
        if (LoadFromTable(*loader, kind, name, result) || LoadFromFolder(*loader, kind, name, result)) return result;
    }
    // If the registry has nothing either, the result holds neither an asset nor a message, and
    // callers such as AddLookup and LoadTemplate put in their own words.
    result.asset = AssetRegistry::Get().Find(kind, name);
    return result;
}

// Finds an asset by kind and name and loads it on first use. In the result, brokenFile points into
// the cache entry and is no copy, so it has to be used before that entry is replaced.
SceneFileLoader::Lookup SceneFileLoader::FindAsset(std::string_view kind, std::string_view name) {
    Lookup out;
    if (name.empty()) {
        out.problem = "expected the name of a " + std::string(kind);
        return out;
    }
    // "rock" and "rock.obj" name the same file of a folder kind.
    if (const AssetKindLoader* l = FindAssetLoader(kind);
        l && !l->folder.empty() && name.size() > l->extension.size() && EndsWith(name, l->extension))
        name.remove_suffix(l->extension.size());
    // This reference is held across nested loads that may add further kinds and names, so cache_
    // needs containers that leave their elements in place, as std::map does.
    auto& byName = cache_[std::string(kind)];
    auto it = byName.find(name);
    if (it == byName.end()) {
        if (kind == Template::kAssetKind) {
            // If the name is on the stack, it is still being built further out. With a copying b
            // and b copying a, the message reads "cycle of templates a -> b -> a". The chain
            // starts at the repeated name, so templates further out that merely led there are left
            // out.
            auto open = std::find(loadingTemplates_.begin(), loadingTemplates_.end(), name);
            if (open != loadingTemplates_.end()) {
                std::string chain;
                for (auto t = open; t != loadingTemplates_.end(); ++t) chain += *t + " -> ";
                out.problem = "cycle of templates " + chain + std::string(name);
                return out;  // depends on what is loading, so not kept
            }
            Cached c = LoadTemplateFile(name);
            // Stored only after the build, and whatever came of it: a template that failed is not
            // built again for the next reference, which gets the same messages.
            it = byName.emplace(std::string(name), std::move(c)).first;
        } else {
            // One stack serves all kinds but templates, so the key holds both parts: "clip:run"
            // and "mesh:run" may be open together.
            std::string key = std::string(kind) + ":" + std::string(name);
            if (std::find(loadingAssets_.begin(), loadingAssets_.end(), key) != loadingAssets_.end()) {
                // This answer is not cached, because the outer load of the same key is still
                // running and will store its own result.
                out.problem = std::string(kind) + " \"" + std::string(name) + "\" refers to itself";
                return out;
            }
            loadingAssets_.push_back(key);
            Cached c = LoadKindAsset(kind, name);
            loadingAssets_.pop_back();
            it = byName.emplace(std::string(name), std::move(c)).first;
        }
    }
    const Cached& c = it->second;
    out.asset = c.asset;
    out.problem = c.problem;
    if (!c.brokenFile.empty()) out.brokenFile = &c.brokenFile;
    return out;
}

// Returns an empty text on success. out may be null when the caller only wants the template loaded
// or checked. The cast relies on the template kind holding Template objects only.
std::string SceneFileLoader::LoadTemplate(std::string_view name, std::shared_ptr<Template>* out) {
    Lookup found = FindAsset(Template::kAssetKind, name);
    if (found.brokenFile) return found.brokenFile->front();
    if (!found.asset) return found.problem.empty() ? "no template \"" + std::string(name) + "\"" : found.problem;
    if (out) *out = std::static_pointer_cast<Template>(found.asset);
    return {};
}

// Fills layers_ from layers.json, at most once per loader. The flag is set before the work, so a
// failed attempt is not repeated; its reason stays in layersProblem_. Without the file there are
// no layer names, which is no problem in itself.
void SceneFileLoader::LoadLayers() {
    if (layersLoaded_) return;
    layersLoaded_ = true;
    std::error_code ec;
    if (!fs::exists(assetsDir_ / kLayersFile, ec)) return;
    const ParsedFile& pf = Parse(kLayersFile);
    if (!pf.doc) {
        layersProblem_ = pf.problem;
        return;
    }
    if (!pf.doc->is_object()) {
        layersProblem_ = std::string(kLayersFile) + ": expected {\"name\": number 0 to 31, ...}";
        return;
    }
    for (auto it = pf.doc->begin(); it != pf.doc->end(); ++it) {
        const json& v = it.value();
        bool ok = v.is_number_integer() && (v.is_number_unsigned() ? v.get<uint64_t>() <= 31u
                                                                    : v.get<int64_t>() >= 0 && v.get<int64_t>() <= 31);
        if (!ok) {
            layersProblem_ = std::string(kLayersFile) + ": " + it.key() + ": expected a layer number 0 to 31";
            // One bad entry drops the names read before it as well. Each name then fails to be
            // found, and ApplyProperty reports the problem of the file and not that of the name.
            layers_.clear();
            return;
        }
        // Numbers lie in 0 to 31 and are used once each, so layers_ holds at most 32 names and the
        // plain search below stays short.
        const int number = static_cast<int>(v.get<int64_t>());
        // Two names on one number would put objects meant for one layer on the other's.
        for (const auto& [name, taken] : layers_)
            if (taken == number) {
                layersProblem_ = std::string(kLayersFile) + ": " + it.key() + ": " + std::to_string(number) +
                                 " is already the layer \"" + name + "\"; each layer has one name";
                layers_.clear();
                return;
            }
        layers_[it.key()] = number;
    }
}

// Runs the registered readers one after another and gathers their problems, so a bad file does not
// keep the others from being read.
std::vector<std::string> SceneFileLoader::LoadSettingsFiles() {
    std::vector<std::string> problems;
    for (const auto& [relative, read] : SettingsFiles()) {
        std::string problem;
        Result<std::filesystem::path> path = ResolveAssetPath(assetsDir_, relative);
        if (!path) problem = path.error().problem;
        std::error_code ec;
        if (!path) {
            problems.push_back(relative + ": " + problem);
            continue;
        }
        if (!fs::exists(*path, ec)) continue;
        if (std::string notFile = RegularFileProblem(*path); !notFile.empty()) {
            problems.push_back(relative + ": " + notFile);
            continue;
        }
        try {
            problem = read(*path);
        } catch (const std::exception& e) {
            problem = "cannot be read: " + ExceptionText(e);
        }
        if (problem.empty()) continue;
        // Readers may name their file themselves.
        problems.push_back(problem.rfind(relative + ":", 0) == 0 ? problem : relative + ": " + problem);
    }
    return problems;
}

// An empty result can mean a name that is not in the table or a table that could not be used;
// layersProblem_ tells the two apart.
std::optional<int> SceneFileLoader::FindLayer(std::string_view name) {
    LoadLayers();
    auto it = layers_.find(name);
    if (it == layers_.end()) return std::nullopt;
    return it->second;
}

namespace {

// "Managers/Game": the object's names below the scene file's holder.
std::string StagedPath(const GameObject& go) {
    std::string path;
    // Climbs from the object and puts each name in front: first "Game", then "Managers/Game". It
    // stops at the holder, which has no parent, so the holder's name stays out.
    for (const Transform* t = go.transform(); t && t->parent(); t = t->parent())
        path = path.empty() ? t->gameObject()->name() : t->gameObject()->name() + "/" + path;
    return path;
}

// A class that a scene holds once (a manager) must not appear twice in one staged scene;
// at run time the second one would be destroyed with an error, so the designer hears now.
void CheckOnePerScene(const Template& staged, const std::string& label, std::vector<std::string>& problems) {
    const GameObject* holder = staged.root();
    if (!holder) return;
    // Holds, for each class with the flag, the path of the first object that has it, for the
    // message about a second one.
    std::map<const TypeInfo*, std::string> firstAt;
    // A lambda has no name to call itself by, so it is passed to itself as the first argument.
    auto visit = [&](auto& self, const GameObject& go) -> void {
        for (const auto& c : go.components()) {
            // The most basic registered class that holds once: a subclass is the same manager.
            const TypeInfo* type = nullptr;
            // The loop does not stop at a hit: each later one is closer to the root of the class
            // tree and replaces the one before.
            for (const TypeInfo* t = c->type(); t; t = t->base)
                if (t->onePerScene) type = t;
            if (!type) continue;
            // emplace leaves an entry that is already there alone, so the entry goes on naming the
            // first place and first is false for each further one.
            auto [it, first] = firstAt.emplace(type, StagedPath(go));
            if (!first)
                problems.push_back(label + ": " + StagedPath(go) + ": " + type->name + ": a second " + type->name +
                                   " in the scene (the first is on " + it->second + "); a scene holds one");
        }
        for (const Transform* child : go.transform()->rawChildren()) self(self, *child->gameObject());
    };
    for (const Transform* top : holder->transform()->rawChildren()) visit(visit, *top->gameObject());
}

}  // namespace

namespace {

// A reference's problem, or the problems of the file it names.
void AddLookup(std::vector<std::string>& problems, const SceneFileLoader::Lookup& l, const std::string& where) {
    // Messages of a broken file name their own place, so where is used only for an asset that
    // could not be found.
    if (l.brokenFile) {
        problems.insert(problems.end(), l.brokenFile->begin(), l.brokenFile->end());
    } else if (!l.asset) {
        problems.push_back(where + ": " + (l.problem.empty() ? "cannot be loaded" : l.problem));
    }
}

}  // namespace

// Lists the files with the extension below folder, sub-folders included, as names without it:
// "templates/fx/burst.json" gives "fx/burst". They are sorted because a directory is listed in no
// fixed order. A folder that does not exist gives an empty list and no problem.
std::vector<std::string> SceneFileLoader::FilesIn(const std::string& folder, const std::string& extension,
                                                  std::vector<std::string>& problems) const {
    std::vector<std::string> names;
    std::error_code ec;
    fs::path dir = assetsDir_ / folder;
    if (!fs::is_directory(dir, ec)) return names;
    // These overloads report through ec and do not throw. If the listing cannot go on, the loop
    // ends and the reason is added after it.
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        fs::path rel = it->path().lexically_relative(dir);
        std::string s = rel.generic_string();
        if (!EndsWith(s, extension) || it->is_directory(ec)) continue;
        if (!it->is_regular_file(ec)) {
            // Named, not opened: reading a FIFO would block the check for ever.
            if (std::string notFile = RegularFileProblem(it->path()); !notFile.empty())
                problems.push_back(folder + "/" + s + ": " + notFile);
            continue;
        }
        names.push_back(s.substr(0, s.size() - extension.size()));
    }
    if (ec) problems.push_back(folder + ": cannot be listed: " + ec.message());
    std::sort(names.begin(), names.end());
    return names;
}

// Checks the listed scenes first, then the other files in the folder. LoadSceneList stops at its
// first fault, so the list is walked once more here to reach the entries behind it.
void SceneFileLoader::ValidateScenes(std::vector<std::string>& problems) {
    if (Result<std::vector<SceneEntry>> list = LoadSceneList(); !list) problems.push_back(list.error().message());
    if (const ParsedFile& pf = Parse(kIndexFile); pf.doc && pf.doc->is_array()) {
        for (const json& e : *pf.doc) {
            if (!e.is_object()) continue;
            auto file = e.find("file");
            if (file == e.end() || !file->is_string()) continue;
            if (!ResolveAssetPath(assetsDir_, file->get<std::string>())) continue;
            if (auto staged = StageScene(file->get<std::string>(), problems))
                CheckOnePerScene(*staged, file->get<std::string>(), problems);
        }
    }
    // Scene files the list does not name yet (a designer's draft) are checked too.
    for (const std::string& name : FilesIn("scenes", ".json", problems)) {
        std::string file = "scenes/" + name + ".json";
        // The index lies in the same folder but is no scene.
        if (file == kIndexFile) continue;
        // A valid scene from the list comes out of stagedScenes_ here. One that failed is read
        // again and repeats its messages; ValidateAll removes the repeats.
        if (auto staged = StageScene(file, problems)) CheckOnePerScene(*staged, file, problems);
    }
}

void SceneFileLoader::ValidateTemplates(std::vector<std::string>& problems) {
    for (const std::string& name : FilesIn(kTemplateFolder, ".json", problems)) {
        const std::string file = std::string(kTemplateFolder) + "/" + name + ".json";
        // Goes through the cache, so a template that a scene has already used is not built a
        // second time.
        Lookup l = FindAsset(Template::kAssetKind, name);
        AddLookup(problems, l, file);
        if (auto* t = dynamic_cast<Template*>(l.asset.get()); t && t->root())
            CheckPlacements(*t->root(), file, t->root()->name(), problems);
    }
}

// Loads each entry of a kind's table through FindAsset, so an entry is tested just as a reference
// to it would be. A list entry without a usable name cannot be looked up and is reported by its
// index, such as "[2]".
void SceneFileLoader::ValidateKindTable(const std::string& kind, const AssetKindLoader& loader,
                                        std::vector<std::string>& problems) {
    std::error_code ec;
    if (!fs::exists(assetsDir_ / loader.table, ec)) return;
    const ParsedFile& pf = Parse(loader.table);
    if (!pf.doc) {
        problems.push_back(pf.problem);
    } else if (pf.doc->is_object()) {
        for (auto it = pf.doc->begin(); it != pf.doc->end(); ++it)
            AddLookup(problems, FindAsset(kind, it.key()), loader.table + ": " + it.key());
    } else if (pf.doc->is_array()) {
        for (size_t i = 0; i < pf.doc->size(); ++i) {
            const json& e = (*pf.doc)[i];
            auto n = e.is_object() ? e.find("name") : e.end();
            if (!e.is_object() || n == e.end() || !n->is_string() || n->get<std::string>().empty()) {
                problems.push_back(loader.table + ": [" + std::to_string(i) + "]: needs a \"name\"");
                continue;
            }
            AddLookup(problems, FindAsset(kind, n->get<std::string>()), loader.table + ": " + n->get<std::string>());
        }
    } else {
        problems.push_back(loader.table + ": expected {name: description, ...} or a list");
    }
}

void SceneFileLoader::ValidateAssetKinds(std::vector<std::string>& problems) {
    for (const auto& [kind, loader] : AssetLoaders()) {
        if (!loader.table.empty() && loader.fromJson) ValidateKindTable(kind, loader, problems);
        // A kind may have both a table and a folder. A name found in both is read from the table,
        // in the order LoadKindAsset keeps.
        if (!loader.folder.empty())
            for (const std::string& name : FilesIn(loader.folder, loader.extension, problems))
                AddLookup(problems, FindAsset(kind, name), loader.folder + "/" + name + loader.extension);
    }
}

// Runs the checks one after another on the same caches. They go on after a fault, so the list
// covers more than the first problem.
std::vector<std::string> SceneFileLoader::ValidateAll() {
    std::vector<std::string> problems;
    ValidateScenes(problems);
    ValidateTemplates(problems);
    ValidateAssetKinds(problems);
    LoadLayers();
    if (!layersProblem_.empty()) problems.push_back(layersProblem_);
    for (std::string& p : LoadSettingsFiles()) problems.push_back(std::move(p));

    std::vector<std::string> unique;
    std::set<std::string> seen;
    // A broken file can be met through several references. The set drops the repeats, while unique
    // keeps the order in which problems were found; insert copies the text, so it can still be
    // moved.
    for (auto& p : problems)
        if (seen.insert(p).second) unique.push_back(std::move(p));
    return unique;
}

// Runs the placement checks of each live component's type and of its base types, then goes on to
// the children. The object is a staged one, so faults show up before it is put into a world.
void SceneFileLoader::CheckPlacements(const GameObject& object, const std::string& file, const std::string& path,
                                      std::vector<std::string>& problems) {
    for (const auto& c : object.components()) {
        if (c->destroyed()) continue;
        for (const TypeInfo* t = c->type(); t; t = t->base)
            if (t->placementCheck)
                if (std::string p = t->placementCheck(*c); !p.empty())
                    problems.push_back(file + ": " + path + ": " + c->typeName() + ": " + p);
    }
    // Paths name objects from below the root, as the loader's other messages do.
    const bool isRoot = !object.transform()->parent();
    for (const Transform* child : object.transform()->rawChildren())
        CheckPlacements(*child->gameObject(), file, (isRoot ? "" : path + "/") + child->gameObject()->name(), problems);
}

// Null until LoadSceneList has run on this thread. The pointer is not owning, and the next
// LoadSceneList replaces the loader.
SceneFileLoader* SceneFiles() { return ProcessLoader().get(); }

// Starts with a new loader, so nothing cached by the one before is used. Settings files are read
// ahead of the scene list, and the first problem among them ends the call; the new loader stays in
// place even then.
Result<std::vector<SceneEntry>> LoadSceneList(const fs::path& assetsDir) {
    ProcessLoader() = SceneFileLoader::Create(assetsDir);
    if (std::vector<std::string> problems = ProcessLoader()->LoadSettingsFiles(); !problems.empty())
        return Error{"", "", "", problems.front()};
    return ProcessLoader()->LoadSceneList();
}

std::string LoadTemplate(std::string_view name) {
    // The loader belongs to the thread, so a LoadSceneList on another thread does not count here.
    if (!ProcessLoader()) return "no assets folder is loaded (LoadSceneList first)";
    return ProcessLoader()->LoadTemplate(name);
}

// Works on a loader of its own and leaves the thread's current one alone. Assets read during the
// check are still added to the AssetRegistry.
std::vector<std::string> ValidateAll(const fs::path& assetsDir) { return SceneFileLoader::Create(assetsDir)->ValidateAll(); }

}  // namespace bz
