/*
 * Turns parsed JSON into objects inside a staging Template, in two passes. Build sends the
 * document through BuildObject, which creates each object or copies it from a template, sets its
 * own keys, adds components and children and applies overrides. Component fields are only queued
 * on the way; ReadPendingFields reads them at the end, when an object named by a reference exists
 * wherever it stands in the file. The queue points into the JSON document, which must stay
 * unchanged until then. Asset references go back to the SceneFileLoader, which may run another
 * FileBuilder for a nested template.
 */
#include "engine/io/detail/file_builder.h"

#include <cfloat>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "engine/core/reflect.h"
#include "engine/io/scene_file_loader.h"

namespace bz {

using nlohmann::json;

namespace {

// Text for the unknown-key message only. The keys themselves are tested in ApplyObjectKeys and
// IsPropertyKey, so a new key has to be added here as well.
const char* const kObjectKeys = "name, template, layer, tag, active, position, rotation, scale, components, children, overrides";

// The keys that ApplyObjectKeys hands on to ApplyProperty. The name is not among them because
// BuildObject has settled it by then; in an override it does go through ApplyProperty.
bool IsPropertyKey(const std::string& key) {
    return key == "layer" || key == "tag" || key == "active" || key == "position" || key == "rotation" ||
           key == "scale";
}

// Returns what is wrong with a proposed object name, or an empty text if it can be used. A colon
// in a name would be taken for the start of the type in an override key such as "Arm/Hand:Light".
std::string NameProblem(const json& j) {
    if (!j.is_string()) return "expected a text in quotes";
    const std::string& s = j.get_ref<const std::string&>();
    if (s.empty()) return "must not be empty";
    if (s.find_first_of("/:") != std::string::npos) return "\"" + s + "\" must not contain '/' or ':' (they separate paths)";
    return {};
}

// Numbers beyond a float's range would overflow the conversion.
bool ReadFloat(const json& j, float& out) {
    if (!j.is_number()) return false;
    double v = j.get<double>();
    // The test is made on the double, before it is narrowed: 1e39 is finite as a double but above
    // FLT_MAX, about 3.4e38, so it is refused.
    if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(FLT_MAX)) return false;
    out = static_cast<float>(v);
    return true;
}

// Writes out only when all three numbers are good, so a failed read leaves the caller's value as
// it was.
bool ReadVec3(const json& j, Vec3& out) {
    if (!j.is_array() || j.size() != 3) return false;
    float v[3];
    for (size_t i = 0; i < 3; ++i)
        if (!ReadFloat(j[i], v[i])) return false;
    out = {v[0], v[1], v[2]};
    return true;
}

// Leads from originals to their copies. An object that was not copied maps to itself, so a
// reference out of the copied hierarchy keeps its target, and null stays null.
class PairMap final : public CopyMap {
public:
    std::unordered_map<const Object*, Object*> map;
    Object* Map(Object* original) const override {
        auto it = map.find(original);
        return it == map.end() ? original : it->second;
    }
};

// Copies one object and, by recursion, its live children, and records each original with its copy
// in map. Component fields are left for later: pairs collects the components, because a field may
// refer to an object this walk has not reached yet.
GameObject* CopyOne(Template& dst, const GameObject& src, Transform* parent, PairMap& map,
                    std::vector<std::pair<const Component*, Component*>>& pairs) {
    GameObject* go = dst.CreateObject(src.name(), parent);
    go->SetLayer(src.layer());
    go->SetTag(src.tag());
    go->SetActive(src.activeSelf());
    Transform* t = go->transform();
    t->SetLocalPosition(src.transform()->localPosition());
    t->SetLocalRotation(src.transform()->localRotation());
    t->SetLocalScale(src.transform()->localScale());
    map.map[&src] = go;
    map.map[src.transform()] = t;
    for (const auto& c : src.components()) {
        // The Transform came with the new object and is filled in above. A component whose type
        // has no create function cannot be made again, so it is left out.
        if (c.get() == src.transform() || c->destroyed() || !c->type() || !c->type()->create) continue;
        Component* copy = go->AddComponent(*c->type());
        copy->SetEnabled(c->enabled());
        map.map[c.get()] = copy;
        pairs.emplace_back(c.get(), copy);
    }
    for (Transform* child : src.transform()->rawChildren())
        if (!child->gameObject()->destroyed()) CopyOne(dst, *child->gameObject(), t, map, pairs);
    return go;
}

}  // namespace

// Works in two passes: CopyOne makes all objects and components and fills the map, then the fields
// are copied with the map at hand. If a parent refers to its child, the copied parent can so be
// pointed at the copied child, although that was made later.
GameObject* CopyHierarchyInto(Template& dst, const GameObject& src, Transform* parent) {
    PairMap map;
    std::vector<std::pair<const Component*, Component*>> pairs;
    GameObject* root = CopyOne(dst, src, parent, map, pairs);
    std::vector<const FieldInfo*> fields;
    for (auto& [from, to] : pairs) {
        // One list serves all components, so it is emptied before each.
        fields.clear();
        from->type()->AllFields(fields);
        for (const FieldInfo* f : fields) f->copy(*from, *to, map);
    }
    return root;
}

FileBuilder::FileBuilder(SceneFileLoader& loader, std::string label, Mode mode, Template& staging,
                         std::vector<std::string>& problems)
    : loader_(loader), label_(std::move(label)), mode_(mode), staging_(staging), problems_(problems) {}

// Puts the file label first, then the object path if there is one. Without a field the problem
// follows directly, as for a document that is no object at all.
void FileBuilder::Add(const std::string& objectPath, const std::string& field, const std::string& problem) {
    std::string m = label_ + ": ";
    if (!objectPath.empty()) m += objectPath + ": ";
    problems_.push_back(m + (field.empty() ? problem : JoinFieldPath(field, problem)));
}

// For messages that already carry the label of their own file, such as those of a broken template,
// so none is put in front.
void FileBuilder::AddAll(const std::vector<std::string>& messages) {
    problems_.insert(problems_.end(), messages.begin(), messages.end());
}

void FileBuilder::Build(const json& doc) {
    if (mode_ == Mode::Scene) {
        // A Template has one root but a scene has many top-level objects, so they are gathered
        // under this holder. SceneFileLoader::Instantiate drops it again after copying.
        holder_ = staging_.CreateObject("scene");
        if (!doc.is_object()) {
            Add("", "", "expected {\"objects\": [...]}");
            return;
        }
        for (auto it = doc.begin(); it != doc.end(); ++it)
            if (it.key() != "objects") Add("", it.key(), "unknown key; a scene file has \"objects\"");
        auto objects = doc.find("objects");
        if (objects == doc.end()) {
            Add("", "objects", "missing; a scene file is {\"objects\": [...]}");
            return;
        }
        if (!objects->is_array()) {
            Add("", "objects", "expected a list [...]");
            return;
        }
        // Depth counts from 1, so an object on level 64 is still built and one on level 65 is
        // refused. Until its name is known, an entry is reported by its index, as "objects[0]".
        for (size_t i = 0; i < objects->size(); ++i)
            BuildObject((*objects)[i], holder_->transform(), "objects[" + std::to_string(i) + "]", "", 1);
    } else {
        BuildObject(doc, nullptr, "(root)", "", 1);
    }
    ReadPendingFields();
}

// The template a copy is made from (the root of it), or null with the problem added.
const GameObject* FileBuilder::FindCopySource(const json& tmplKey, const std::string& where) {
    if (!tmplKey.is_string() || tmplKey.get_ref<const std::string&>().empty()) {
        Add(where, "template", "expected the name of a template");
        return nullptr;
    }
    // The first request for a template builds it here, in the middle of this file. The loader's
    // cache keeps it alive after found is gone, so a pointer to its root can be returned.
    SceneFileLoader::Lookup found = loader_.FindAsset("template", tmplKey.get<std::string>());
    if (found.brokenFile) {
        AddAll(*found.brokenFile);
        return nullptr;
    }
    if (!found.asset) {
        Add(where, "template", found.problem);
        return nullptr;
    }
    const auto* t = static_cast<const Template*>(found.asset.get());
    if (!t->root()) Add(where, "template", "template \"" + tmplKey.get<std::string>() + "\" is empty");
    return t->root();
}

// The object's own keys (layer, position, active, ...); isCopy: it copies a template.
void FileBuilder::ApplyObjectKeys(GameObject* go, const json& j, bool isCopy, const std::string& path) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        // BuildObject and BuildParts take care of these four.
        if (key == "name" || key == "template" || key == "components" || key == "children") continue;
        if (key == "overrides") {
            // isCopy is true as soon as a "template" key is there, even if that template could not
            // be found, so a wrong template name does not bring a second message about its
            // overrides.
            if (!isCopy) Add(path, key, "only a template copy has overrides");
            continue;
        }
        if (!IsPropertyKey(key)) {
            Add(path, key, std::string("unknown key; an object has ") + kObjectKeys);
            continue;
        }
        ApplyProperty(go, key, it.value(), path);
    }
}

// The object's components and children, in file order.
void FileBuilder::BuildParts(GameObject* go, const json& j, const std::string& path, const std::string& childPrefix,
                             int depth) {
    // In a template copy these come on top of the components and children that the template
    // brought along.
    if (auto comps = j.find("components"); comps != j.end()) {
        if (!comps->is_array()) {
            Add(path, "components", "expected a list [{\"type\": ...}, ...]");
        } else {
            for (size_t i = 0; i < comps->size(); ++i) BuildComponent(go, (*comps)[i], path, i);
        }
    }
    if (auto kids = j.find("children"); kids != j.end()) {
        if (!kids->is_array()) {
            Add(path, "children", "expected a list [...]");
        } else {
            // A child without a usable name is reported by its slot: "Car/children[2]", or just
            // "children[2]" directly below a template's root, where childPrefix is empty.
            for (size_t i = 0; i < kids->size(); ++i)
                BuildObject((*kids)[i], go->transform(),
                            (childPrefix.empty() ? "" : childPrefix + "/") + "children[" + std::to_string(i) + "]",
                            childPrefix, depth + 1);
        }
    }
}

// Builds one entry with all that lies below it; null if the entry is no object or lies too deep.
// After other faults it goes on with a substitute name or an empty object, so that one run finds
// more problems. The fallbackPath stands in messages for as long as no name is known.
GameObject* FileBuilder::BuildObject(const json& j, Transform* parent, const std::string& fallbackPath,
                                     const std::string& prefix, int depth) {
    if (!j.is_object()) {
        Add(fallbackPath, "", "expected an object {\"name\": ..., ...}");
        return nullptr;
    }
    if (depth > kMaxDepth) {
        Add(fallbackPath, "children", "objects nested deeper than " + std::to_string(kMaxDepth) + " levels");
        return nullptr;
    }
    // Scene objects have at least the holder as their parent, so only the outermost object of a
    // template file has none.
    bool isFileRoot = mode_ == Mode::Template && !parent;

    std::string name;
    bool nameGiven = false;
    if (auto n = j.find("name"); n != j.end()) {
        if (std::string p = NameProblem(*n); !p.empty()) {
            Add(fallbackPath, "name", p);
        } else {
            name = n->get<std::string>();
            nameGiven = true;
        }
    }

    const GameObject* source = nullptr;
    auto tmplKey = j.find("template");
    if (tmplKey != j.end())
        source = FindCopySource(*tmplKey, nameGiven ? (prefix.empty() ? name : prefix + "/" + name) : fallbackPath);

    if (!nameGiven) {
        // A template's root is named after its file ("fx/burst" gives "burst").
        std::string fileName = staging_.name.substr(staging_.name.rfind('/') + 1);
        // A copy takes its source's name first, even as the root of a file, and an object with
        // neither is called "GameObject". A template name without a slash stays whole, since npos
        // + 1 wraps to 0.
        name = source ? source->name() : isFileRoot && !fileName.empty() ? fileName : "GameObject";
    }
    // With the prefix "Car" and the name "Wheel" this gives "Car/Wheel", the form in which
    // messages name the object.
    std::string path = prefix.empty() ? name : prefix + "/" + name;
    // Below a template's root, paths leave the root's name out.
    std::string childPrefix = isFileRoot ? "" : path;

    GameObject* go = source ? CopyHierarchyInto(staging_, *source, parent) : staging_.CreateObject(name, parent);
    // A copy arrives under the name of the template's root, so the name chosen above has to be set
    // again.
    go->SetName(name);

    // Passes on whether the key is there, not whether the template was found.
    ApplyObjectKeys(go, j, tmplKey != j.end(), path);
    BuildParts(go, j, path, childPrefix, depth);
    // Overrides go last, so they may change children added here too; a failed template
    // would only add noise, so its overrides are skipped.
    if (auto ov = j.find("overrides"); ov != j.end() && source) ApplyOverrides(go, *ov, path);
    return go;
}

// Serves both an object's own keys and overrides. True means that the key is known, even if its
// value was bad and a problem was added, so the caller has only unknown keys left to report.
bool FileBuilder::ApplyProperty(GameObject* go, const std::string& key, const json& value, const std::string& path) {
    if (key == "name") {
        if (std::string p = NameProblem(value); !p.empty()) {
            Add(path, key, p);
        } else {
            go->SetName(value.get<std::string>());
        }
    } else if (key == "layer") {
        if (value.is_number_integer()) {
            // The parser keeps 31 as unsigned and -1 as signed, so each is tested in its own type.
            // Whatever passes lies in 0 to 31 and fits the conversion to int below.
            bool inRange = value.is_number_unsigned() ? value.get<uint64_t>() <= 31u
                                                      : value.get<int64_t>() >= 0 && value.get<int64_t>() <= 31;
            if (!inRange) {
                Add(path, key, value.dump() + " is outside 0 to 31");
            } else {
                go->SetLayer(static_cast<int>(value.get<int64_t>()));
            }
        } else if (value.is_string()) {
            // Only a layer given by name makes the loader read layers.json; a number does without
            // that file.
            if (auto layer = loader_.FindLayer(value.get<std::string>())) {
                go->SetLayer(*layer);
            } else {
                // A broken layers file is the problem, not the name that could not be found in it.
                if (!loader_.layersProblem_.empty())
                    AddAll({loader_.layersProblem_});
                else
                    Add(path, key, "no layer \"" + value.get<std::string>() + "\" in layers.json");
            }
        } else {
            Add(path, key, "expected a layer number 0 to 31 or a layer name");
        }
    } else if (key == "tag") {
        if (!value.is_string()) {
            Add(path, key, "expected a text in quotes");
        } else {
            go->SetTag(value.get<std::string>());
        }
    } else if (key == "active") {
        if (!value.is_boolean()) {
            Add(path, key, "expected true or false");
        } else {
            go->SetActive(value.get<bool>());
        }
    } else if (key == "position" || key == "rotation") {
        Vec3 v;
        if (!ReadVec3(value, v)) {
            Add(path, key, key == "position" ? "expected [x, y, z]" : "expected [x, y, z] in degrees");
        } else if (key == "position") {
            go->transform()->SetLocalPosition(v);
        } else {
            // The file gives Euler angles in degrees, while the transform holds a Quat.
            go->transform()->SetLocalRotation(Quat::Euler(v));
        }
    } else if (key == "scale") {
        Vec3 v;
        float s = 0.0f;
        // One number stands for all three axes: 2 becomes (2, 2, 2). A value that is no number is
        // then tried as a list.
        if (ReadFloat(value, s)) {
            go->transform()->SetLocalScale({s, s, s});
        } else if (ReadVec3(value, v)) {
            go->transform()->SetLocalScale(v);
        } else {
            Add(path, key, "expected [x, y, z] or one number");
        }
    } else {
        return false;
    }
    return true;
}

// Adds the component at once but leaves its fields to QueueFields. Messages name the entry by its
// slot, such as "components[1]", because its type may be missing or unknown.
void FileBuilder::BuildComponent(GameObject* go, const json& c, const std::string& path, size_t index) {
    std::string slot = "components[" + std::to_string(index) + "]";
    if (!c.is_object()) {
        Add(path, slot, "expected {\"type\": \"Name\", field: value, ...}");
        return;
    }
    auto typeKey = c.find("type");
    if (typeKey == c.end() || !typeKey->is_string()) {
        Add(path, slot, "needs \"type\": the component's type name");
        return;
    }
    const std::string& typeName = typeKey->get_ref<const std::string&>();
    // An object has its Transform from the start, so the list must not bring another.
    if (typeName == "Transform") {
        Add(path, slot, "the Transform is set by the object's position, rotation and scale");
        return;
    }
    const TypeInfo* type = TypeRegistry::Get().Find(typeName);
    if (!type) {
        Add(path, slot, "no component type \"" + typeName + "\"");
        return;
    }
    if (!type->create) {
        Add(path, slot, typeName + " cannot be added: it is an abstract type");
        return;
    }
    Component* comp = go->AddComponent(*type);
    QueueFields(comp, *type, c, path);
}

// Takes the entries of a new component and those of a component override. If an override names a
// field that this file has already set, both are queued; the override comes later in the queue and
// is read last.
void FileBuilder::QueueFields(Component* c, const TypeInfo& type, const json& fields, const std::string& path) {
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const std::string& key = it.key();
        if (key == "type") continue;
        const FieldInfo* f = type.FindField(key);
        // A field that the type declares comes first: "enabled" goes to SetEnabled only when the
        // type has no field of that name. That switch is set at once and not queued.
        if (!f && key == "enabled") {
            if (!it.value().is_boolean()) {
                Add(path, key, "expected true or false");
            } else {
                c->SetEnabled(it.value().get<bool>());
            }
            continue;
        }
        if (!f) {
            Add(path, key, type.name + " has no field \"" + key + "\"");
            continue;
        }
        pending_.push_back({c, f, &it.value(), path});
    }
}

// Changes objects and components inside a template copy. Keys start at the copy's root:
// "Arm:Light" is the Light component on the child Arm, ":Light" or ".:Light" one on the root, and
// "Arm" alone the object itself. A bad entry is reported and the rest are still applied.
void FileBuilder::ApplyOverrides(GameObject* instance, const json& overrides, const std::string& path) {
    if (!overrides.is_object()) {
        Add(path, "overrides", "expected {\"Child/Path:Type\": {field: value, ...}, ...}");
        return;
    }
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
        const std::string& key = it.key();
        size_t colon = key.rfind(':');
        std::string objectPart = colon == std::string::npos ? key : key.substr(0, colon);
        GameObject* target = instance;
        if (!objectPart.empty() && objectPart != ".") {
            Transform* t = instance->transform()->Find(objectPart);
            target = t ? t->gameObject() : nullptr;
        }
        if (!target) {
            Add(path, "overrides", "no object at \"" + objectPart + "\" in the copy");
            continue;
        }
        std::string targetPath = target == instance ? path : path + "/" + objectPart;
        const json& values = it.value();
        if (!values.is_object()) {
            Add(targetPath, "overrides", "expected {field: value, ...} for \"" + key + "\"");
            continue;
        }
        if (colon == std::string::npos) {
            // Without a colon the key names an object, so the values are its properties and take
            // effect at once.
            for (auto v = values.begin(); v != values.end(); ++v)
                if (!ApplyProperty(target, v.key(), v.value(), targetPath))
                    Add(targetPath, v.key(), "unknown key; an object override sets name, layer, tag, active, "
                                             "position, rotation or scale");
            continue;
        }
        std::string typeName = key.substr(colon + 1);
        Component* c = detail::FindComponentByTypeName(target, typeName);
        // The Transform is kept out as in BuildComponent; an object override sets its position,
        // rotation and scale.
        if (!c || c == target->transform() || !c->type()) {
            Add(targetPath, "overrides", "no " + typeName + " on this object");
            continue;
        }
        QueueFields(c, *c->type(), values, targetPath);
    }
}

// Hands each queued value to the reader of its field, with this builder as the context that
// answers FindObject and FindAsset.
void FileBuilder::ReadPendingFields() {
    for (const PendingField& p : pending_) {
        // FindAsset sets this when the file of a named asset is broken. Clearing it for each field
        // keeps one bad reference from hiding the problem of the next field.
        nestedFailed_ = false;
        std::string problem;
        // An exception from a reader costs only its own field, and the loop goes on with the
        // others.
        try {
            problem = p.field->read(*p.component, *p.value, *this);
        } catch (const std::exception& e) {
            problem = "cannot be read: " + ExceptionText(e);
        }
        // Named with the field's unit or range, so a designer sees what the number is in.
        if (!problem.empty() && !nestedFailed_)
            Add(p.objectPath, p.field->name, WithOptions(std::move(problem), p.field->options));
    }
    pending_.clear();
}

// Finds the object that a field refers to. In a template the path starts below the root, and "."
// or an empty path is the root; in a scene it starts at a top-level object, as in "Managers/Game",
// and an empty path finds nothing.
GameObject* FileBuilder::FindObject(std::string_view path) {
    if (mode_ == Mode::Template) {
        GameObject* root = staging_.root();
        if (path.empty() || path == ".") return root;
        // While fields are being read there is a root: a document whose root was refused has
        // queued no fields.
        Transform* t = root->transform()->Find(path);
        return t ? t->gameObject() : nullptr;
    }
    if (!holder_ || path.empty()) return nullptr;
    Transform* t = holder_->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
}

std::shared_ptr<Asset> FileBuilder::FindAsset(std::string_view kind, std::string_view name, std::string& problem) {
    SceneFileLoader::Lookup found = loader_.FindAsset(kind, name);
    if (found.asset) return found.asset;
    if (found.brokenFile) {
        // The asset's own file is at fault: its messages say where, so the reference adds none.
        nestedFailed_ = true;
        AddAll(*found.brokenFile);
        // The reader still needs a text to see that the lookup failed; ReadPendingFields drops
        // what comes back.
        problem = "the file of " + std::string(kind) + " \"" + std::string(name) + "\" is not valid";
        return nullptr;
    }
    problem = found.problem;
    return nullptr;
}

}  // namespace bz
