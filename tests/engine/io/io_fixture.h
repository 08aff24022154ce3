// The io tests' component classes (the probe of every field kind is tests/support/gadget.h)
// and a fixture that writes an assets folder into a temporary directory.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/io/asset_loaders.h"
#include "engine/io/scene_file_loader.h"
#include "tests/support/gadget.h"

namespace bz::test {

// Records its creation step, and what it could see of the scene at that moment.
class Recorder : public Component {
public:
    std::string id;
    Ref<GameObject> peer;
    // One list for the whole process, so SetUp has to empty it. Being local to an inline function,
    // it needs no definition in a .cpp file.
    static std::vector<std::string>& Journal() {
        static std::vector<std::string> journal;
        return journal;
    }
    static void Reflect(TypeBuilder<Recorder>& t) { t.Field("id", &Recorder::id).Field("peer", &Recorder::peer); }

protected:
    void Awake() override {
        // Shows whether the reference was already resolved when Awake ran: id "a" with a peer
        // named "B" logs "a sees B", and just "a" if the peer is still empty.
        Journal().push_back(id + (peer ? " sees " + peer->name() : ""));
    }
};

// A scene manager: one per scene (a subclass counts as the same manager).
class Director : public Component {
public:
    static constexpr bool kOnePerScene = true;
};
class StageDirector : public Director {
public:
    static void Reflect(TypeBuilder<StageDirector>& t) { t.Base<Director>(); }
};

inline void RegisterIoTestTypes() {
    RegisterType<Director>("Director");
    RegisterType<StageDirector>("StageDirector");
    RegisterGadgetTypes();
    RegisterType<Recorder>("Recorder");
}

using Files = std::map<std::string, std::string>;

class AssetsDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterIoTestTypes();
        // The registry is shared by the process; an asset kept from an earlier test could hide the
        // file this test writes.
        AssetRegistry::Get().Clear();
        AssetKindLoader fakes;
        // A fake may stand as an entry in this table or in a file of its own in the folder, such
        // as fakes/Gold.json.
        fakes.table = "fakes.json";
        fakes.folder = "fakes";
        fakes.fromJson = ReadFakeAsset;
        RegisterAssetLoader("fake", fakes);
        Recorder::Journal().clear();
        static int counter = 0;
        // The process id keeps test programs running side by side apart, the counter the tests
        // within one program: bz_io_test_4321_0, then bz_io_test_4321_1.
        dir_ = std::filesystem::temp_directory_path() /
               ("bz_io_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        // Process ids are reused, so a run that broke off may have left files under this name.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        UnregisterAssetLoader("fake");
        AssetRegistry::Get().Clear();
        std::filesystem::remove_all(dir_);
    }
    void Write(const Files& files) {
        for (const auto& [path, text] : files) {
            std::filesystem::path p = dir_ / path;
            std::filesystem::create_directories(p.parent_path());
            // The temporary stream closes at the end of the statement, so the text is on disk
            // before a loader reads it. Binary mode keeps the line ends as given.
            std::ofstream(p, std::ios::binary) << text;
        }
    }
    std::shared_ptr<SceneFileLoader> Loader() { return SceneFileLoader::Create(dir_); }

    std::filesystem::path dir_;
};

}  // namespace bz::test
