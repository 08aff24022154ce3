// Builds one scene or template file into a staging Template: objects and components first,
// then every field in file order (references resolve against the whole file). Problems are
// gathered as full messages ("file: object/path: field: problem"); the loader decides what
// to do with them.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/template.h"
#include "engine/core/type_info.h"

namespace bz {

class SceneFileLoader;

class FileBuilder final : public LoadContext {
public:
    enum class Mode {
        Scene,     // {"objects": [...]}; paths start at a top-level object's name
        Template,  // one root object; paths start below the root ("." is the root)
    };

    FileBuilder(SceneFileLoader& loader, std::string label, Mode mode, Template& staging,
                std::vector<std::string>& problems);

    // Builds the whole file; the staging template holds the result (valid only when no
    // problem was added). For a scene the staging root is a holder whose children are the
    // file's top-level objects.
    void Build(const nlohmann::json& doc);

    GameObject* FindObject(std::string_view path) override;
    std::shared_ptr<Asset> FindAsset(std::string_view kind, std::string_view name, std::string& problem) override;

    // Objects nested deeper than this are refused (a file is read recursively).
    static constexpr int kMaxDepth = 64;

private:
    struct PendingField {
        Component* component = nullptr;
        const FieldInfo* field = nullptr;
        const nlohmann::json* value = nullptr;
        std::string objectPath;
    };

    GameObject* BuildObject(const nlohmann::json& j, Transform* parent, const std::string& fallbackPath,
                            const std::string& prefix, int depth);
    // The parts of BuildObject: the template a copy is made from, the object's own keys, its
    // components and children.
    const GameObject* FindCopySource(const nlohmann::json& tmplKey, const std::string& where);
    void ApplyObjectKeys(GameObject* go, const nlohmann::json& j, bool isCopy, const std::string& path);
    void BuildParts(GameObject* go, const nlohmann::json& j, const std::string& path, const std::string& childPrefix,
                    int depth);
    void BuildComponent(GameObject* go, const nlohmann::json& c, const std::string& path, size_t index);
    void QueueFields(Component* c, const TypeInfo& type, const nlohmann::json& fields, const std::string& path);
    void ApplyOverrides(GameObject* instance, const nlohmann::json& overrides, const std::string& path);
    // Sets name, layer, tag, active, position, rotation or scale; false for any other key.
    bool ApplyProperty(GameObject* go, const std::string& key, const nlohmann::json& value, const std::string& path);
    void ReadPendingFields();
    void Add(const std::string& objectPath, const std::string& field, const std::string& problem);
    void AddAll(const std::vector<std::string>& messages);

    SceneFileLoader& loader_;
    std::string label_;
    Mode mode_;
    Template& staging_;
    std::vector<std::string>& problems_;
    GameObject* holder_ = nullptr;  // scene mode: the parent of the top-level objects
    std::vector<PendingField> pending_;
    bool nestedFailed_ = false;
};

// Copies a hierarchy (of a template or a staging area) into dst under parent (null: as
// dst's root). References inside the hierarchy point into the copy.
GameObject* CopyHierarchyInto(Template& dst, const GameObject& src, Transform* parent);

}  // namespace bz
