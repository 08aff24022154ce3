// Setting a designer field of a live component (or an object's own property: name, layer,
// active, position, rotation, scale) from a value written as in a scene file, through the
// same reading and range checks as the loader, and saying where that value would be saved.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/game_object.h"
#include "engine/core/type_info.h"

namespace bz::inspect {

// What references in an edited value resolve against: paths from the top of the edited
// object's world (or, for a template's object, below the template's root), and assets by
// name through the scene files' loader when there is one, else the asset registry.
class LiveContext final : public LoadContext {
public:
    // The world or template that object lives in.
    explicit LiveContext(const GameObject& object);
    GameObject* FindObject(std::string_view path) override;
    std::shared_ptr<Asset> FindAsset(std::string_view kind, std::string_view name, std::string& problem) override;

private:
    const GameObject* object_;
};

// The path of an object as a file names it: from a top-level object of the scene ("Managers",
// "Road/Start"), or below its template's root ("" for the root itself, "Frame/Label").
std::string ObjectPath(const GameObject& object);
// A reference to object as a field holds it: its path, with ":Type" for a component.
std::string ReferenceText(const GameObject& object, std::string_view componentType = {});

// The object properties a file sets besides components.
bool IsObjectProperty(std::string_view key);
// The object's property as a file writes it.
nlohmann::json ReadObjectProperty(const GameObject& object, std::string_view key);

// Sets field of component from value. On a problem nothing changes and the problem is
// returned with the field's range or unit ("7 is outside 0 to 5 (0 to 5)").
std::string SetField(Component& component, const FieldInfo& field, const nlohmann::json& value);
// Sets an object property (IsObjectProperty) from value; the problem, or empty.
std::string SetObjectProperty(GameObject& object, std::string_view key, const nlohmann::json& value);

// Where a value is saved: a file below assets/, the object's path in it, the component
// (empty for an object property) and which one of its type on the object.
struct SaveTarget {
    std::string file;  // "scenes/main.json", "templates/enemies/eye.json"
    bool isTemplate = false;
    std::string objectPath;
    std::string componentType;
    int ordinal = 0;  // 0 for the first component of the type on the object
    std::string field;

    bool SameSlot(const SaveTarget& o) const {
        return file == o.file && objectPath == o.objectPath && componentType == o.componentType &&
               ordinal == o.ordinal && field == o.field;
    }
};

// The target of a component's field. sceneFile names the file of the world's scene (for
// objects of the world); a template's object is saved into templates/<name>.json.
// Empty file when the object belongs to neither (a template no longer registered).
SaveTarget TargetOf(const Component& component, std::string_view field, std::string_view sceneFile);
SaveTarget TargetOf(const GameObject& object, std::string_view property, std::string_view sceneFile);

// The name of the registered template that object belongs to, or empty.
std::string TemplateNameOf(const GameObject& object);

}  // namespace bz::inspect
