/*
 * Each edit is tried on the live object first and recorded once it has been accepted, together
 * with a closure that can put the old or the new value back. Edits before index applied_ are in
 * effect and those from it on are undone, so undo and redo call one closure and move applied_ by
 * one. Saving looks at the applied part and folds it into one value per slot.
 */
#include "engine/inspect/edit_history.h"

#include <memory>

namespace bz::inspect {

using nlohmann::json;

namespace {

// Copies a field between two components of one type, references staying as they are.
class SameObjects final : public CopyMap {
public:
    Object* Map(Object* original) const override { return original; }
};

}  // namespace

void EditHistory::Push(Edit edit) {
    // With three edits and one undone, applied_ is 2: the third is cut off here, the new edit
    // takes its place and applied_ ends at 3.
    edits_.resize(applied_);
    edits_.push_back(std::move(edit));
    applied_ = edits_.size();
}

std::string EditHistory::SetField(Component& component, const FieldInfo& field, const json& value,
                                  std::string_view sceneFile) {
    const TypeInfo* type = component.type();
    if (!type || !type->create) return "the component cannot be edited";
    // The exact values before and after, kept in spare components of the type, so that
    // undo puts back references and records exactly as they were.
    std::shared_ptr<Component> before(type->create());
    std::shared_ptr<Component> after(type->create());
    SameObjects same;
    // Has to come before the value is set, or undo would restore the new value.
    field.copy(component, *before, same);
    if (std::string problem = inspect::SetField(component, field, value); !problem.empty()) return problem;
    field.copy(component, *after, same);
    Edit e;
    e.target = TargetOf(component, field.name, sceneFile);
    e.value = value;
    e.text = component.typeName() + "." + field.name + " = " + value.dump();
    Ref<Component> target(&component);
    // The edit keeps the address of the FieldInfo, not a copy, so the field description must
    // outlive the history.
    const FieldInfo* f = &field;
    e.apply = [target, f, before, after](bool redo) -> std::string {
        Component* c = target.get();
        if (!c) return "the component is gone";
        SameObjects map;
        f->copy(redo ? *after : *before, *c, map);
        return {};
    };
    Push(std::move(e));
    return {};
}

std::string EditHistory::SetProperty(GameObject& object, std::string_view property, const json& value,
                                     std::string_view sceneFile) {
    json before = ReadObjectProperty(object, property);
    if (std::string problem = SetObjectProperty(object, property, value); !problem.empty()) return problem;
    Edit e;
    e.target = TargetOf(object, property, sceneFile);
    e.value = value;
    e.text = object.name() + "." + std::string(property) + " = " + value.dump();
    Ref<GameObject> target(&object);
    std::string key(property);
    // Unlike a field edit, this replays JSON through SetObjectProperty, so undo and redo pass the
    // same checks as the edit itself.
    e.apply = [target, key, before, value](bool redo) -> std::string {
        GameObject* go = target.get();
        if (!go) return "the object is gone";
        return SetObjectProperty(*go, key, redo ? value : before);
    };
    Push(std::move(e));
    return {};
}

std::string EditHistory::Undo() {
    if (!CanUndo()) return "nothing to undo";
    std::string problem = edits_[applied_ - 1].apply(false);
    // The position moves even when apply reports a problem, so an edit whose object is gone does
    // not block the older ones.
    --applied_;
    return problem;
}

std::string EditHistory::Redo() {
    if (!CanRedo()) return "nothing to redo";
    std::string problem = edits_[applied_].apply(true);
    ++applied_;
    return problem;
}

std::string EditHistory::LastText() const { return CanUndo() ? edits_[applied_ - 1].text : std::string(); }

std::vector<EditHistory::Pending> EditHistory::PendingSaves() const {
    // Writing a value the file already holds changes nothing, so every applied edit's slot
    // is written with its latest value.
    std::vector<Pending> out;
    for (size_t i = 0; i < applied_; ++i) {
        const Edit& e = edits_[i];
        if (e.target.file.empty()) continue;
        bool found = false;
        for (Pending& p : out)
            if (p.target.SameSlot(e.target)) {
                // A slot set to 3 and later to 5 stays one entry, holding 5 at the place of its
                // first edit.
                p.value = e.value;
                found = true;
            }
        if (!found) out.push_back({e.target, e.value});
    }
    return out;
}

}  // namespace bz::inspect
