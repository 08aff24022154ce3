/*
 * Turns a value written as in a scene file into a change on a live object, and works out which
 * file slot would hold it. A component's field is read by its FieldInfo, with a LiveContext
 * resolving references, while object properties are checked and set here by key. Whether the
 * object has a world decides the rest: with one, paths start at a top-level object and the target
 * is the scene file; without one, it is treated as part of a template, whose root is left out of
 * paths.
 */
#include "engine/inspect/field_edit.h"

#include <cmath>

#include "engine/core/asset.h"
#include "engine/core/template.h"
#include "engine/core/world.h"
#include "engine/io/scene_file_loader.h"
#include "engine/math/quat.h"

namespace bz::inspect {

using nlohmann::json;

namespace {

const GameObject* RootOf(const GameObject& object) {
    const Transform* t = object.transform();
    while (t->parent()) t = t->parent();
    return t->gameObject();
}

// Fills out once all three numbers have passed, so a refused value leaves it as it was.
bool ReadVec3(const json& j, Vec3& out) {
    if (!j.is_array() || j.size() != 3) return false;
    float v[3];
    for (size_t i = 0; i < 3; ++i) {
        if (!j[i].is_number()) return false;
        double d = j[i].get<double>();
        // The limit lies a little under the largest float, about 3.4e38, so the cast below stays
        // finite.
        if (!std::isfinite(d) || std::fabs(d) > 3.0e38) return false;
        v[i] = static_cast<float>(d);
    }
    out = {v[0], v[1], v[2]};
    return true;
}

}  // namespace

LiveContext::LiveContext(const GameObject& object) : object_(&object) {}

GameObject* LiveContext::FindObject(std::string_view path) {
    if (!object_->world()) {
        // A template's object: paths start below the root.
        GameObject* root = const_cast<GameObject*>(RootOf(*object_));
        // Both spellings mean the root: ObjectPath gives an empty path for it, ReferenceText
        // writes ".".
        if (path.empty() || path == ".") return root;
        Transform* t = root->transform()->Find(path);
        return t ? t->gameObject() : nullptr;
    }
    if (path.empty()) return nullptr;
    // "Road/Start" splits into the top name "Road" and the rest "Start"; without a slash the whole
    // path is the top name.
    const size_t slash = path.find('/');
    const std::string_view top = path.substr(0, slash);
    for (GameObject* go : object_->world()->AllObjects()) {
        if (go->transform()->parent() || go->name() != top) continue;
        if (slash == std::string_view::npos) return go;
        // A miss goes on to the next object, since another top-level object of the same name may
        // hold the rest of the path.
        if (Transform* t = go->transform()->Find(path.substr(slash + 1))) return t->gameObject();
    }
    return nullptr;
}

std::shared_ptr<Asset> LiveContext::FindAsset(std::string_view kind, std::string_view name, std::string& problem) {
    if (SceneFileLoader* loader = SceneFiles()) {
        SceneFileLoader::Lookup found = loader->FindAsset(kind, name);
        if (found.asset) return found.asset;
        // The first problem of a broken file says more than a failed lookup, so it is preferred
        // when there is one.
        problem = found.brokenFile ? found.brokenFile->front() : found.problem;
        return nullptr;
    }
    if (auto a = AssetRegistry::Get().Find(kind, name)) return a;
    problem = "no " + std::string(kind) + " named \"" + std::string(name) + "\"";
    return nullptr;
}

std::string ObjectPath(const GameObject& object) {
    std::string path;
    const bool inTemplate = !object.world();
    // Walks upward and puts each name in front: "Start" becomes "Road/Start" at its parent.
    for (const Transform* t = object.transform(); t; t = t->parent()) {
        // A template's root is not part of its paths.
        if (inTemplate && !t->parent()) break;
        path = path.empty() ? t->gameObject()->name() : t->gameObject()->name() + "/" + path;
    }
    return path;
}

std::string ReferenceText(const GameObject& object, std::string_view componentType) {
    std::string path = ObjectPath(object);
    if (path.empty()) path = ".";
    if (!componentType.empty()) path += ":" + std::string(componentType);
    return path;
}

bool IsObjectProperty(std::string_view key) {
    return key == "name" || key == "layer" || key == "active" || key == "position" || key == "rotation" ||
           key == "scale";
}

json ReadObjectProperty(const GameObject& object, std::string_view key) {
    const Transform* t = object.transform();
    auto vec = [](const Vec3& v) { return json::array({v.x, v.y, v.z}); };
    if (key == "name") return object.name();
    if (key == "layer") return object.layer();
    if (key == "active") return object.activeSelf();
    if (key == "position") return vec(t->localPosition());
    if (key == "rotation") return vec(t->localEulerAngles());
    if (key == "scale") return vec(t->localScale());
    // An unknown key reads as null instead of failing.
    return nullptr;
}

std::string SetField(Component& component, const FieldInfo& field, const json& value) {
    LiveContext context(*component.gameObject());
    std::string problem;
    try {
        // A reader can throw, for instance when the JSON library meets a value of the wrong type.
        // Catching it here gives callers one sign of failure, a non-empty string.
        problem = field.read(component, value, context);
    } catch (const std::exception& e) {
        problem = "cannot be read: " + ExceptionText(e);
    }
    return problem.empty() ? problem : WithOptions(std::move(problem), field.options);
}

// Each branch checks the value before it calls a setter, so a refused value leaves the object
// untouched.
std::string SetObjectProperty(GameObject& object, std::string_view key, const json& value) {
    Transform* t = object.transform();
    if (key == "name") {
        if (!value.is_string() || value.get<std::string>().empty()) return "expected a name in quotes";
        const std::string name = value.get<std::string>();
        // Both characters have a meaning in references: / separates the objects of a path and :
        // comes before the component type.
        if (name.find_first_of("/:") != std::string::npos) return "a name has no / or :";
        object.SetName(name);
        return {};
    }
    if (key == "layer") {
        // 3.0 is refused, being a float to the JSON library. The range is checked as long long
        // because 4294967299 cut down to 32 bits would pass as 3.
        if (!value.is_number_integer() || value.get<long long>() < 0 || value.get<long long>() > 31)
            return value.dump() + " is outside 0 to 31";
        object.SetLayer(value.get<int>());
        return {};
    }
    if (key == "active") {
        if (!value.is_boolean()) return "expected true or false";
        object.SetActive(value.get<bool>());
        return {};
    }
    Vec3 v;
    if (key == "scale" && value.is_number()) {
        const double d = value.get<double>();
        const float s = static_cast<float>(d);
        if (!std::isfinite(d) || std::fabs(d) > 3.0e38) return "expected [x, y, z] or one number";
        // One number scales evenly: 2 sets [2, 2, 2].
        t->SetLocalScale({s, s, s});
        return {};
    }
    if (key == "position" || key == "rotation" || key == "scale") {
        if (!ReadVec3(value, v)) return key == "scale" ? "expected [x, y, z] or one number" : "expected [x, y, z]";
        if (key == "position") t->SetLocalPosition(v);
        else if (key == "rotation") t->SetLocalRotation(Quat::Euler(v));
        else t->SetLocalScale(v);
        return {};
    }
    return "unknown property \"" + std::string(key) + "\"";
}

std::string TemplateNameOf(const GameObject& object) {
    if (object.world()) return {};
    const GameObject* root = RootOf(object);
    // A template is recognised by the address of its root, so the registered ones are gone through
    // until one matches.
    if (const auto* all = AssetRegistry::Get().All(Template::kAssetKind))
        for (const auto& [name, asset] : *all)
            if (const auto* t = dynamic_cast<const Template*>(asset.get()); t && t->root() == root) return name;
    return {};
}

namespace {

// The file stays empty for an object without a world whose template is not registered;
// PendingSaves leaves such edits out.
SaveTarget TargetOfObject(const GameObject& object, std::string_view sceneFile) {
    SaveTarget target;
    target.objectPath = ObjectPath(object);
    if (object.world()) {
        target.file = std::string(sceneFile);
    } else if (std::string name = TemplateNameOf(object); !name.empty()) {
        target.file = "templates/" + name + ".json";
        target.isTemplate = true;
    }
    return target;
}

}  // namespace

SaveTarget TargetOf(const Component& component, std::string_view field, std::string_view sceneFile) {
    const GameObject& object = *component.gameObject();
    SaveTarget target = TargetOfObject(object, sceneFile);
    target.componentType = component.typeName();
    // Counts the live components of the same type that come before this one: in Spawner, Light,
    // Spawner the last has ordinal 1. WriteValue uses the number to find the same component in the
    // file.
    for (const auto& c : object.components()) {
        if (c.get() == &component) break;
        if (!c->destroyed() && c->type() == component.type()) ++target.ordinal;
    }
    target.field = std::string(field);
    return target;
}

SaveTarget TargetOf(const GameObject& object, std::string_view property, std::string_view sceneFile) {
    SaveTarget target = TargetOfObject(object, sceneFile);
    target.field = std::string(property);
    return target;
}

}  // namespace bz::inspect
