// Every structured field (a record or a list of records) in the shipped scenes and templates
// reads, writes back what the file says, and reads its own writing to the same value again:
// saving a loaded file keeps it as it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "app/modules.h"
#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "engine/io/scene_file_loader.h"

namespace {

namespace fs = std::filesystem;
using bz::FieldKind;
using nlohmann::json;

// Resolves a record's asset names through a loader of the shipped assets; records refer
// to no objects.
class ShippedAssets : public bz::LoadContext {
public:
    ShippedAssets() : loader_(bz::SceneFileLoader::Create(BUZZLINE_ASSETS_DIR)) {}
    bz::GameObject* FindObject(std::string_view) override { return nullptr; }
    std::shared_ptr<bz::Asset> FindAsset(std::string_view kind, std::string_view name, std::string& problem) override {
        auto found = loader_->FindAsset(kind, name);
        problem = found.problem;
        return found.asset;
    }

private:
    std::shared_ptr<bz::SceneFileLoader> loader_;
};

// A colour the file writes as "#rrggbb" or "#rrggbbaa", as the four floats it reads to.
std::optional<json> HexColor(const json& v) {
    if (!v.is_string()) return std::nullopt;
    const std::string s = v.get<std::string>();
    if (s.empty() || s[0] != '#' || (s.size() != 7 && s.size() != 9)) return std::nullopt;
    json out = json::array();
    for (size_t i = 1; i + 1 < s.size(); i += 2) out.push_back(std::stoi(s.substr(i, 2), nullptr, 16) / 255.0f);
    if (out.size() == 3) out.push_back(1.0f);
    return out;
}

// A file's number and its float as written compare as floats, a hex colour as its floats,
// objects member by member (a record inside a record); the rest exactly.
bool SameAsFloats(const json& file, const json& written) {
    if (file.is_number() && written.is_number())
        return static_cast<float>(file.get<double>()) == static_cast<float>(written.get<double>());
    if (std::optional<json> color = HexColor(file); color && written.is_array()) return SameAsFloats(*color, written);
    if (file.is_array() && written.is_array()) {
        if (file.size() != written.size()) return false;
        for (size_t i = 0; i < file.size(); ++i)
            if (!SameAsFloats(file[i], written[i])) return false;
        return true;
    }
    if (file.is_object() && written.is_object()) {
        for (auto it = file.begin(); it != file.end(); ++it) {
            auto w = written.find(it.key());
            if (w == written.end() || !SameAsFloats(it.value(), *w)) return false;
        }
        return true;
    }
    return file == written;
}

bool IsStructured(const bz::FieldInfo& f) {
    return f.kind == FieldKind::Record || (f.kind == FieldKind::List && f.elementKind == FieldKind::Record);
}

struct Checked {
    const bz::TypeInfo* type;
    const bz::FieldInfo* field;
    std::string where;  // file: type: field
    std::string detail;
    json file;
    json written;
};

// Every component entry ({"type": T, ...}) anywhere in a document, and every override of
// a component ("Child:Type": {...}).
void CollectComponents(const json& node, const std::string& typeHint,
                       std::vector<std::pair<const bz::TypeInfo*, const json*>>& out) {
    if (node.is_object()) {
        const bz::TypeInfo* type = nullptr;
        if (auto t = node.find("type"); t != node.end() && t->is_string())
            type = bz::TypeRegistry::Get().Find(t->get<std::string>());
        else if (!typeHint.empty())
            type = bz::TypeRegistry::Get().Find(typeHint);
        if (type) out.emplace_back(type, &node);
        for (auto it = node.begin(); it != node.end(); ++it) {
            std::string hint;
            if (it.key() != "type" && it.value().is_object()) {
                size_t colon = it.key().rfind(':');
                if (colon != std::string::npos) hint = it.key().substr(colon + 1);
            }
            CollectComponents(it.value(), hint, out);
        }
    } else if (node.is_array()) {
        for (const json& e : node) CollectComponents(e, {}, out);
    }
}

std::vector<Checked> ReadEveryStructuredField() {
    bz::app::RegisterModuleTypes();
    ShippedAssets assets;
    std::vector<Checked> checked;
    for (const char* folder : {"scenes", "templates"}) {
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(BUZZLINE_ASSETS_DIR) / folder)) {
            if (entry.path().extension() != ".json") continue;
            std::ifstream in(entry.path());
            json doc = json::parse(in);
            std::string file = entry.path().lexically_relative(BUZZLINE_ASSETS_DIR).generic_string();
            std::vector<std::pair<const bz::TypeInfo*, const json*>> components;
            CollectComponents(doc, {}, components);
            for (auto [type, values] : components) {
                for (auto it = values->begin(); it != values->end(); ++it) {
                    const bz::FieldInfo* f = type->FindField(it.key());
                    if (!f || !IsStructured(*f)) continue;
                    std::string where = file + ": " + type->name + ": " + f->name;
                    std::unique_ptr<bz::Component> c = type->create();
                    EXPECT_EQ(f->read(*c, it.value(), assets), "") << where;
                    checked.push_back({type, f, where, f->detail, it.value(), f->write(*c)});
                }
            }
        }
    }
    return checked;
}

TEST(RecordFiles, EveryShippedRecordWritesWhatItsFileSaysAndReadsItBack) {
    bz::app::RegisterModuleTypes();
    ShippedAssets assets;
    std::vector<Checked> checked = ReadEveryStructuredField();
    std::set<std::string> kinds;
    for (const Checked& c : checked) {
        kinds.insert(c.detail);
        // One record or a list of them: each item that the file writes as an object keeps
        // the file's value for every key it names.
        json fileItems = c.file.is_array() ? c.file : json::array({c.file});
        json writtenItems = c.written.is_array() ? c.written : json::array({c.written});
        ASSERT_EQ(fileItems.size(), writtenItems.size()) << c.where;
        ASSERT_NE(c.field->record, nullptr) << c.where;
        for (size_t i = 0; i < fileItems.size(); ++i) {
            // Every described member is written, and nothing else.
            ASSERT_TRUE(writtenItems[i].is_object()) << c.where << " item " << i;
            std::vector<std::string> keys;
            for (auto it = writtenItems[i].begin(); it != writtenItems[i].end(); ++it) keys.push_back(it.key());
            std::vector<std::string> members;
            for (const bz::MemberInfo& m : c.field->record->members) members.push_back(m.name);
            std::sort(members.begin(), members.end());
            EXPECT_EQ(keys, members) << c.where << " item " << i;
            if (!fileItems[i].is_object()) continue;
            for (auto it = fileItems[i].begin(); it != fileItems[i].end(); ++it) {
                auto w = writtenItems[i].find(it.key());
                ASSERT_NE(w, writtenItems[i].end()) << c.where << " item " << i << " drops " << it.key();
                EXPECT_TRUE(SameAsFloats(it.value(), *w))
                    << c.where << " item " << i << " " << it.key() << ": file " << it.value() << ", written " << *w;
            }
        }
        // What was written reads back to the same value, to the last bit.
        std::unique_ptr<bz::Component> again = c.type->create();
        ASSERT_EQ(c.field->read(*again, c.written, assets), "") << c.where;
        EXPECT_EQ(c.field->write(*again).dump(), c.written.dump()) << c.where;
    }
    // The walk found every record type the shipped files use.
    EXPECT_EQ(kinds, (std::set<std::string>{"EffectModel", "SawNodeOffsets", "ShopItem", "SoundEntry", "SplineNode"}));
}

// Each record type of the game and the engine reads its file forms and writes exactly the
// text the files have always had.
TEST(RecordFiles, EachRecordTypeWritesItsFileForm) {
    bz::app::RegisterModuleTypes();
    ShippedAssets assets;
    struct Case {
        const char* type;
        const char* field;
        const char* file;
        const char* written;
    };
    const Case cases[] = {
        {"Spline", "nodes", R"([{"position": [0, 0, 0], "direction": [0, 0, 1]}, {"position": [0, 0, 4], "direction": [0, 1, 5], "roll": 30, "scale": [2, 1]}])",
         R"([{"direction":[0.0,0.0,1.0],"position":[0.0,0.0,0.0],"roll":0.0,"scale":[1.0,1.0],"up":[0.0,1.0,0.0]},)"
         R"({"direction":[0.0,1.0,5.0],"position":[0.0,0.0,4.0],"roll":30.0,"scale":[2.0,1.0],"up":[0.0,1.0,0.0]}])"},
        {"EffectsManager", "effectModels", R"([{"effectType": "Blood", "obj": "fx/Blood"}])",
         R"([{"effectType":"Blood","obj":"fx/Blood"}])"},
        {"GameAudio", "sounds", R"([{"sound": "Coin", "clip": "coin.ogg", "volume": 0.5}])",
         R"([{"clip":"coin.ogg","pitchVariation":0.0,"sound":"Coin","volume":0.5}])"},
        {"DynamicTiledSawController", "sawNodeOffsets", R"([[0.5, -0.25], {"yDirOffset": 2}])",
         R"([{"yDirOffset":-0.25,"yPosOffset":0.5},{"yDirOffset":2.0,"yPosOffset":0.0}])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "." + c.field);
        const bz::TypeInfo* type = bz::TypeRegistry::Get().Find(c.type);
        ASSERT_NE(type, nullptr);
        const bz::FieldInfo* f = type->FindField(c.field);
        ASSERT_NE(f, nullptr);
        std::unique_ptr<bz::Component> comp = type->create();
        ASSERT_EQ(f->read(*comp, json::parse(c.file), assets), "");
        EXPECT_EQ(f->write(*comp).dump(), c.written);
    }
}

}  // namespace
