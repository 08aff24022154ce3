// The inspector's edits: each applied at once through the loader's checks, kept in order
// for undo and redo, and remembered by where it would be saved. A new edit after an undo
// drops the undone ones, as editors do.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/ref.h"
#include "engine/inspect/field_edit.h"

namespace bz::inspect {

class EditHistory {
public:
    // Sets field of component to value (written as in a file). A refused value changes
    // nothing, is not recorded, and comes back as the problem.
    std::string SetField(Component& component, const FieldInfo& field, const nlohmann::json& value,
                         std::string_view sceneFile);
    // The same for an object property (name, layer, active, position, rotation, scale).
    std::string SetProperty(GameObject& object, std::string_view property, const nlohmann::json& value,
                            std::string_view sceneFile);

    bool CanUndo() const { return applied_ > 0; }
    bool CanRedo() const { return applied_ < edits_.size(); }
    // Puts the last applied edit back; the problem (its object gone), or empty.
    std::string Undo();
    std::string Redo();

    // What a save writes: for every slot with an applied edit, its latest applied value, in
    // the order the slots were first edited. A slot whose edits are all undone is left as
    // the file has it.
    struct Pending {
        SaveTarget target;
        nlohmann::json value;
    };
    std::vector<Pending> PendingSaves() const;
    // Marks the state as saved; HasUnsaved is false until the next edit, undo or redo.
    void MarkSaved() { savedAt_ = applied_; savedSize_ = edits_.size(); }
    bool HasUnsaved() const { return savedAt_ != applied_ || savedSize_ != edits_.size(); }
    size_t size() const { return edits_.size(); }
    // The description of the edit Undo would undo ("EnemyManager.enemiesCount = 3").
    std::string LastText() const;

private:
    struct Edit {
        SaveTarget target;
        nlohmann::json value;  // as the designer gave it
        std::string text;
        // Applies the value after (true) or before (false) the edit; the problem or empty.
        std::function<std::string(bool after)> apply;
    };
    void Push(Edit edit);

    std::vector<Edit> edits_;
    size_t applied_ = 0;
    size_t savedAt_ = 0, savedSize_ = 0;
};

}  // namespace bz::inspect
