// The in-game inspector, drawn with Dear ImGui over the game: the object tree of the running
// world (search by name, active only, layer) and the loaded templates; the selected object's
// properties and components with their reflected fields (numbers with units and range
// sliders, vectors, colours, enumerations, references as paths and pickable, records and
// lists as text), live; edits through the loader's checks with undo and redo (Ctrl+Z /
// Ctrl+Y); pause, one frame, time scale; a pick mode (click in the 3D view); Save into the
// files; the problems of hot reload. F1 shows and hides it. Closed, it costs a key check a
// frame and draws nothing.
//
// Its input comes from the engine's Input (the window, or a scripted-input file), so a
// scripted run drives it as a designer would. While the pointer is over its windows the
// game does not see the pointer.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/ref.h"
#include "engine/core/world.h"
#include "engine/inspect/edit_history.h"
#include "engine/inspect/tree_filter.h"

struct ImGuiContext;

namespace bz::inspect {

class Inspector {
public:
    Inspector(World& world, std::filesystem::path assetsDir);
    ~Inspector();
    Inspector(const Inspector&) = delete;
    Inspector& operator=(const Inspector&) = delete;

    bool isOpen() const { return open_; }
    void SetOpen(bool open);

    // The input step: F1, undo and redo, the pointer for the inspector's windows, pick mode.
    void PollInput();
    // Builds this frame's windows (after the game's frame, so values are live) and, with a
    // GL target bound and drawGl set, draws them.
    void Draw(bool drawGl);
    // Frees the GL objects (the context is about to go); the next Draw with GL makes them again.
    void ReleaseGl();

    // Characters for the text field being edited (a window's typed text; tests).
    void TypeText(std::string_view text);

    // Where an item was drawn last frame, in screen pixels from the top-left: "row:Managers",
    // "field:EnemyManager.enemiesCount", "button:Save"... For scripted tests.
    struct Rect {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        float cx() const { return (x0 + x1) * 0.5f; }
        float cy() const { return (y0 + y1) * 0.5f; }
    };
    std::optional<Rect> ItemRect(const std::string& id) const;

    GameObject* selection() const { return selection_.get(); }
    void Select(GameObject* object) { selection_ = object; }
    EditHistory& history() { return history_; }
    // The last problem an edit, a save or a pick met (shown in red), empty when none.
    const std::string& lastProblem() const { return lastProblem_; }
    // The scene file the world's objects are saved into.
    std::string sceneFile() const;
    // Writes the edits into their files; the problems, none when saved.
    std::vector<std::string> Save();

    // Pause and step: the game's time scale while playing (0 to 4).
    bool paused() const { return paused_; }
    void SetPaused(bool paused);
    void StepOneFrame();
    float timeScale() const { return playScale_; }
    void SetTimeScale(float scale);

private:
    void FeedImGui();
    void DrawToolbar();
    void DrawProblems();
    void DrawTree();
    void DrawTreeNode(GameObject* go);
    void DrawTemplates();
    void DrawSelection();
    void DrawProperties(GameObject& go);
    void DrawComponent(Component& c, int index);
    void DrawField(Component& c, const FieldInfo& f);
    void ApplyField(Component& c, const FieldInfo& f, const nlohmann::json& value);
    void ApplyProperty(GameObject& go, const std::string& key, const nlohmann::json& value);
    void Remember(const std::string& id);
    void RememberWindow();
    void PickAt(float x, float y);  // top-left pixels
    // The text a field shows: its live value, unless the designer is typing in the field.
    std::string& Buffer(const std::string& key, const std::string& current, const char* label);

    World& world_;
    std::filesystem::path assetsDir_;
    ImGuiContext* context_ = nullptr;
    bool glReady_ = false;
    bool open_ = false;
    bool wantsPointer_ = false;  // the pointer is over a window of the inspector
    bool pressOwned_ = false;    // the press being held began over the inspector
    bool wasHeld_ = false;       // the pointer was held last frame
    bool itemActive_ = false;    // last frame: a field, slider or list of the inspector was in use
    std::vector<Rect> windowRects_;  // where its windows were drawn last frame
    bool textActive_ = false;    // last frame: a text field had the keyboard
    bool componentsOpen_ = true;  // the selection's components start open (only when few)

    Ref<GameObject> selection_;
    EditHistory history_;
    TreeFilter filter_;
    std::set<uint64_t> expanded_;
    std::string lastProblem_;
    std::string status_;
    std::map<std::string, std::string> problems_;  // by field key
    std::map<std::string, std::string> buffers_;
    std::string activeKey_;  // the slider or drag being moved, with its value
    float activeValues_[4] = {};
    std::map<std::string, Rect> rects_, drawnRects_;
    std::string typed_;

    bool picking_ = false;
    std::string pickFieldKey_;  // a reference field waiting for a pick, or empty: select
    Ref<Component> pickComponent_;
    const FieldInfo* pickField_ = nullptr;
    std::optional<std::pair<float, float>> pendingPick_;

    bool paused_ = false;
    float playScale_ = 1.0f;
    int stepFrames_ = 0;
};

// Hooks the inspector into the frame: its input right after the engine's input (before the
// UI hit-tests the pointer), its drawing after the game's rendering.
class InspectorSystem : public WorldSystem {
public:
    // The world's inspector, added on first use.
    static InspectorSystem& Of(World& world, const std::filesystem::path& assetsDir);
    InspectorSystem(World& world, std::filesystem::path assetsDir);
    ~InspectorSystem() override;

    SystemOrder order() const override { return SystemOrder::Input; }
    void PollInput() override;

    Inspector& inspector() { return *inspector_; }

private:
    class DrawStep;
    std::unique_ptr<Inspector> inspector_;
};

}  // namespace bz::inspect
