/*
 * Shows the running game's objects, components and templates in ImGui windows over the picture and
 * lets them be changed. In a frame, PollInput first sets the time scale, handles shortcuts and
 * decides who owns the pointer, using the window rectangles and active state the previous Draw
 * left. Draw then passes the input to ImGui, carries out a waiting pick and builds the windows.
 * Edits made in the widgets go through ApplyProperty or ApplyField into history_, from which undo,
 * redo and Save work. InspectorSystem hooks the input half into the world, and its DrawStep the
 * drawing half.
 */
#include "engine/inspect/inspector.h"

#include <imgui.h>
#include <imgui_freetype.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <cmath>

#include "engine/core/asset.h"
#include "engine/core/template.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/inspect/field_edit.h"
#include "engine/inspect/file_save.h"
#include "engine/inspect/hot_reload.h"
#include "engine/inspect/pick.h"
#include "engine/io/scene_file_loader.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"

namespace bz::inspect {

using nlohmann::json;

namespace {

constexpr float kWindowWidth = 330.0f;
// Shares of the screen's height for the tree's window and the selection's, from the top: the
// bottom third stays clear, where a portrait game's buttons and stick are.
constexpr float kTreeShare = 0.30f;
constexpr float kSelectionShare = 0.35f;
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The context of one inspector, current while it works (the game never draws with ImGui).
class ContextScope {
public:
    // Keeps the context it found, so scopes can nest and an early return still puts the right one
    // back.
    explicit ContextScope(ImGuiContext* c) : previous_(ImGui::GetCurrentContext()) { ImGui::SetCurrentContext(c); }
    ~ContextScope() { ImGui::SetCurrentContext(previous_); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    ImGuiContext* previous_;
};

// Names one field of one component, as "2.17.3:speed" for table 2, index 17, generation 3. With
// the generation in the key, a later component in the same slot does not take over the typed text
// or the problem of the one before.
std::string KeyOf(const Component& c, const std::string& field) {
    return std::to_string(c.id().table) + "." + std::to_string(c.id().index) + "." + std::to_string(c.id().generation) +
           ":" + field;
}

// Packs the id into one number: index from bit 0, generation from bit 24, table from bit 48. Table
// 1, generation 2, index 5 gives 0x0001000002000005. The parts stay apart as long as index and
// generation each fit in 24 bits.
uint64_t IdOf(const GameObject& go) {
    return (static_cast<uint64_t>(go.id().table) << 48) ^ (static_cast<uint64_t>(go.id().generation) << 24) ^
           go.id().index;
}

std::string ValueText(const json& v) {
    // A string is shown without its quotes. For the rest, the replace handler puts a substitute
    // character for broken UTF-8 where dump would otherwise throw.
    return v.is_string() ? v.get<std::string>() : v.dump(-1, ' ', false, json::error_handler_t::replace);
}

// A reference as the path a file would write ("Canvas/Coins:Text"), any other value as text.
std::string ShownText(const Component& c, const FieldInfo& f, const json& current) {
    if (!f.referent) return ValueText(current);
    Object* target = f.referent(c);
    if (!target) return "null";
    if (auto* go = dynamic_cast<GameObject*>(target)) return ReferenceText(*go);
    auto* component = dynamic_cast<Component*>(target);
    // Something that is neither an object nor a component has no path, so its plain value is
    // shown.
    if (!component) return ValueText(current);
    // A reference to a transform is written as its object alone, "Canvas/Coins"; any other
    // component adds its type, "Canvas/Coins:Text".
    if (component == component->gameObject()->transform()) return ReferenceText(*component->gameObject());
    return ReferenceText(*component->gameObject(), component->typeName());
}

// A typed value as JSON: numbers, true/false, lists and objects as JSON; anything else as text.
json ParseTyped(const std::string& text, FieldKind kind) {
    if (kind == FieldKind::String || kind == FieldKind::Enum || kind == FieldKind::ObjectRef ||
        kind == FieldKind::ComponentRef || kind == FieldKind::Asset || kind == FieldKind::Binding) {
        // Emptying the box clears the field: a String becomes "", the other kinds of this group
        // become null.
        if (text == "null" || text.empty()) return kind == FieldKind::String ? json("") : json(nullptr);
        // Returned unparsed, so a name such as "12" or "true" stays text and does not turn into a
        // number or a boolean.
        return text;
    }
    json v = json::parse(text, nullptr, false);
    // "1.5" becomes a number and "[1,2,3]" a list. Text that does not parse is passed on as a
    // string, which leaves the verdict to SetField.
    return v.is_discarded() ? json(text) : v;
}

struct KeyChar {
    Key key;
    char plain, shifted;
};
// The characters of a US keyboard, plain and with Shift. Letters are not listed because FeedImGui
// works them out from their key.
constexpr KeyChar kChars[] = {
    {Key::Alpha0, '0', ')'}, {Key::Alpha1, '1', '!'}, {Key::Alpha2, '2', '@'}, {Key::Alpha3, '3', '#'},
    {Key::Alpha4, '4', '$'}, {Key::Alpha5, '5', '%'}, {Key::Alpha6, '6', '^'}, {Key::Alpha7, '7', '&'},
    {Key::Alpha8, '8', '*'}, {Key::Alpha9, '9', '('}, {Key::Space, ' ', ' '},   {Key::Period, '.', '>'},
    {Key::Comma, ',', '<'},  {Key::Minus, '-', '_'},
};

}  // namespace

Inspector::Inspector(World& world, std::filesystem::path assetsDir) : world_(world), assetsDir_(std::move(assetsDir)) {
    // Taken before CreateContext, which makes the new context current when there was none. The end
    // of the constructor puts this one back.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    // Nothing written beside the game: window places are not kept between runs.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // FreeType bakes the inspector's font: ImGui's stb_truetype path would pack with the
    // engine's own stb_truetype build, which keeps its packer to itself.
    io.Fonts->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    std::error_code ec;
    if (std::filesystem::exists(kFontFile, ec)) io.Fonts->AddFontFromFileTTF(kFontFile, 15.0f);
    // Where the font file is not installed, ImGui's built-in font is used.
    if (io.Fonts->Fonts.empty()) io.Fonts->AddFontDefault();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // The pixels are not wanted here: the call is made because it builds the font atlas, which
    // NewFrame needs even when Draw runs without GL.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    // KeyMap tells ImGui which entry of KeysDown stands for each of its keys. FeedImGui fills
    // KeysDown by the engine's Key values, so these entries must be the same values.
    io.KeyMap[ImGuiKey_Tab] = static_cast<int>(Key::Tab);
    io.KeyMap[ImGuiKey_LeftArrow] = static_cast<int>(Key::Left);
    io.KeyMap[ImGuiKey_RightArrow] = static_cast<int>(Key::Right);
    io.KeyMap[ImGuiKey_UpArrow] = static_cast<int>(Key::Up);
    io.KeyMap[ImGuiKey_DownArrow] = static_cast<int>(Key::Down);
    io.KeyMap[ImGuiKey_Backspace] = static_cast<int>(Key::Backspace);
    io.KeyMap[ImGuiKey_Enter] = static_cast<int>(Key::Enter);
    io.KeyMap[ImGuiKey_Escape] = static_cast<int>(Key::Escape);
    io.KeyMap[ImGuiKey_Space] = static_cast<int>(Key::Space);
    io.KeyMap[ImGuiKey_A] = static_cast<int>(Key::A);
    io.KeyMap[ImGuiKey_C] = static_cast<int>(Key::C);
    io.KeyMap[ImGuiKey_V] = static_cast<int>(Key::V);
    io.KeyMap[ImGuiKey_X] = static_cast<int>(Key::X);
    io.KeyMap[ImGuiKey_Y] = static_cast<int>(Key::Y);
    io.KeyMap[ImGuiKey_Z] = static_cast<int>(Key::Z);
    ImGui::StyleColorsDark();
    ImGui::GetStyle().Alpha = 0.95f;
    ImGui::SetCurrentContext(previous);
}

// GL goes first, since its shutdown works inside context_, which must still exist. A captured
// pointer is given back, or the game would go on without it after the inspector is gone.
Inspector::~Inspector() {
    ReleaseGl();
    if (Input::pointerCaptured()) Input::SetPointerCaptured(false);
    ImGui::DestroyContext(context_);
}

// Does nothing if GL was never set up. A later Draw with drawGl sets it up again.
void Inspector::ReleaseGl() {
    if (!glReady_) return;
    ContextScope scope(context_);
    ImGui_ImplOpenGL3_Shutdown();
    glReady_ = false;
}

// Closing ends pick mode and gives the pointer back to the game. It does not end a pause:
// PollInput keeps timeScale at 0 whether the inspector is open or not.
void Inspector::SetOpen(bool open) {
    open_ = open;
    if (!open_) {
        picking_ = false;
        wantsPointer_ = false;
        Input::SetPointerCaptured(false);
    }
}

void Inspector::SetPaused(bool paused) {
    paused_ = paused;
    // playScale_ is untouched by a pause, so a game slowed to 0.5 plays on at 0.5.
    Time::timeScale = paused_ ? 0.0f : playScale_;
}

// Only asks for the step; the next PollInput carries it out. The pause is set first because it is
// what stops the game again afterwards.
void Inspector::StepOneFrame() {
    if (!paused_) SetPaused(true);
    stepFrames_ = 1;
}

// While paused the new speed is only remembered and takes effect at Play.
void Inspector::SetTimeScale(float scale) {
    playScale_ = std::clamp(scale, 0.0f, 4.0f);
    if (!paused_) Time::timeScale = playScale_;
}

// The text waits for the next Draw, where FeedImGui passes it on and empties typed_. While the
// inspector is closed it keeps waiting.
void Inspector::TypeText(std::string_view text) { typed_ += text; }

// Answers from the last finished Draw, by the ids given to Remember ("button:Step",
// "slider:timeScale"). An item that was not drawn then, such as one under a closed header, has no
// rectangle.
std::optional<Inspector::Rect> Inspector::ItemRect(const std::string& id) const {
    auto it = drawnRects_.find(id);
    if (it == drawnRects_.end()) return std::nullopt;
    return it->second;
}

// Reads ImGui's current window, so it has to be called between Begin and End.
void Inspector::RememberWindow() {
    const ImVec2 p = ImGui::GetWindowPos(), s = ImGui::GetWindowSize();
    windowRects_.push_back({p.x, p.y, p.x + s.x, p.y + s.y});
}

// Reads the last item ImGui was given, so it must follow its widget before another one is added.
// An id used twice in a frame keeps the later rectangle.
void Inspector::Remember(const std::string& id) {
    ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    rects_[id] = {a.x, a.y, b.x, b.y};
}

// Reads the scene list from disk at each call, which is why the drawing code asks for it per edit
// and not per frame. Empty when no scene of the list is active.
std::string Inspector::sceneFile() const { return SceneFileOf(assetsDir_, world_.activeSceneIndex()); }

// The key that opens the inspector and the time scale come before the check of open_, so F1 and a
// pause work while it is closed.
void Inspector::PollInput() {
    if (Input::GetKeyDown(Key::F1)) SetOpen(!open_);
    // One frame of game time, then paused again.
    if (stepFrames_ > 0) {
        // A chosen speed of 0 would make the step stand still, so 1 is used then. The count drops
        // from 1 to 0 here, and the next call takes the paused branch and sets 0 again.
        Time::timeScale = playScale_ > 0.0f ? playScale_ : 1.0f;
        --stepFrames_;
    } else if (paused_) {
        Time::timeScale = 0.0f;
    }
    if (!open_) return;
    const bool ctrl = Input::GetKey(Key::LeftControl) || Input::GetKey(Key::RightControl);
    // While a text box is being typed in, Ctrl+Z and Ctrl+Y belong to ImGui's own undo of that
    // text.
    if (ctrl && !textActive_) {
        // Undo returns its problem or an empty string, so a successful one also clears the old
        // message.
        if (Input::GetKeyDown(Key::Z)) lastProblem_ = history_.CanUndo() ? history_.Undo() : "nothing to undo";
        if (Input::GetKeyDown(Key::Y)) lastProblem_ = history_.CanRedo() ? history_.Redo() : "nothing to redo";
    }
    // A press over the inspector's windows is the inspector's (where the pointer is now, as
    // it may jump: a touch, a script); in pick mode, every press is.
    const Vec3 at = Input::mousePosition();
    // The engine counts y from the bottom, ImGui and the remembered rectangles from the top: on a
    // screen 800 high, 100 becomes 700.
    const float x = at.x, y = static_cast<float>(Screen::height()) - at.y;
    // An active item keeps the pointer even when a slider is dragged out of its window. An open
    // popup does too, as its rectangle is not in windowRects_.
    wantsPointer_ = itemActive_;
    for (const Rect& r : windowRects_) wantsPointer_ = wantsPointer_ || (x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1);
    const bool pressed = Input::GetMouseButtonDownRaw(0);
    if (pressed && picking_ && !wantsPointer_) {
        const Vec3 p = Input::mousePosition();
        // Only noted here; the next Draw does the picking before it builds its windows.
        pendingPick_ = std::make_pair(p.x, static_cast<float>(Screen::height()) - p.y);
    }
    // A press that began over the inspector (or in pick mode) is the inspector's until it is
    // let go; one that began in the game stays the game's wherever it moves.
    // The frame it is let go still belongs to the press's owner.
    const bool held = Input::GetMouseButtonRaw(0);
    // Ownership is settled in the frame of the press and not looked at again until the next press.
    if (pressed) pressOwned_ = wantsPointer_ || picking_;
    // Reads as (held or wasHeld_) ? pressOwned_ : (wantsPointer_ or picking_). A press begun in
    // the game and dragged over a window gives false while held and also in the frame of release,
    // when wasHeld_ is still true. From the frame after, the position decides again.
    Input::SetPointerCaptured(held || wasHeld_ ? pressOwned_ : wantsPointer_ || picking_);
    wasHeld_ = held;
}

// Copies the frame's input into ImGui's io. It has to run before NewFrame, with context_ current.
void Inspector::FeedImGui() {
    ImGuiIO& io = ImGui::GetIO();
    // At least 1 by 1, so a window without area does not give ImGui an empty display.
    io.DisplaySize = ImVec2(static_cast<float>(std::max(1, Screen::width())), static_cast<float>(std::max(1, Screen::height())));
    // ImGui does not accept a frame time of zero, so 1/60 stands in for it. Unscaled time keeps
    // the widgets running while the game is paused.
    io.DeltaTime = Time::unscaledDeltaTime > 0.0f ? Time::unscaledDeltaTime : 1.0f / 60.0f;
    const Vec3 p = Input::mousePosition();
    io.MousePos = ImVec2(p.x, static_cast<float>(Screen::height()) - p.y);
    io.MouseDown[0] = Input::GetMouseButtonRaw(0);
    io.MouseDown[1] = Input::GetMouseButtonRaw(1);
    const bool shift = Input::GetKey(Key::LeftShift) || Input::GetKey(Key::RightShift);
    io.KeyShift = shift;
    io.KeyCtrl = Input::GetKey(Key::LeftControl) || Input::GetKey(Key::RightControl);
    // The limit of 512 keeps the index inside KeysDown, whatever Key::Count grows to.
    for (int k = 1; k < static_cast<int>(Key::Count) && k < 512; ++k) io.KeysDown[k] = Input::GetKey(static_cast<Key>(k));
    // With Ctrl held a letter is a shortcut, such as copy or paste, and must not also arrive as
    // text.
    if (!io.KeyCtrl) {
        // Needs the letters to stand in a row in Key: Shift with Key::C is 'A' + 2, which is 'C'.
        for (int k = static_cast<int>(Key::A); k <= static_cast<int>(Key::Z); ++k)
            if (Input::GetKeyDown(static_cast<Key>(k)))
                io.AddInputCharacter(static_cast<unsigned>((shift ? 'A' : 'a') + (k - static_cast<int>(Key::A))));
        for (const KeyChar& c : kChars)
            if (Input::GetKeyDown(c.key)) io.AddInputCharacter(static_cast<unsigned>(shift ? c.shifted : c.plain));
    }
    // Through unsigned char first, or a byte above 127 could turn negative and become a huge
    // character code.
    for (char c : typed_) io.AddInputCharacter(static_cast<unsigned char>(c));
    typed_.clear();
}

// Without drawGl the whole frame still runs, so widgets, edits and remembered rectangles work with
// no picture; only the GL calls are left out.
void Inspector::Draw(bool drawGl) {
    if (!open_) return;
    ContextScope scope(context_);
    // Set up at the first drawn frame, because a GL context has to exist by then. If it fails,
    // glReady_ stays false and the next Draw tries again.
    if (drawGl && !glReady_) glReady_ = ImGui_ImplOpenGL3_Init("#version 330");
    if (drawGl && glReady_) ImGui_ImplOpenGL3_NewFrame();
    FeedImGui();
    ImGui::NewFrame();
    rects_.clear();

    // Done before the windows, so they already show the new selection or reference in this frame.
    if (pendingPick_) {
        PickAt(pendingPick_->first, pendingPick_->second);
        pendingPick_.reset();
    }

    // FirstUseEver sets only the starting place, after which the user may move the window. As no
    // ini file is kept, each run starts from here.
    ImGui::SetNextWindowPos(ImVec2(4, 4), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(kWindowWidth, static_cast<float>(Screen::height()) * kTreeShare), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.88f);
    windowRects_.clear();
    const bool treeShown = ImGui::Begin("Inspector (F1)");
    // Remembered even when the window is collapsed, so a press on its title bar does not reach the
    // game. End is also called in both cases, as ImGui demands.
    RememberWindow();
    if (treeShown) {
        DrawToolbar();
        DrawProblems();
        if (ImGui::CollapsingHeader("Objects", ImGuiTreeNodeFlags_DefaultOpen)) DrawTree();
        if (ImGui::CollapsingHeader("Templates")) DrawTemplates();
    }
    ImGui::End();
    // Asked after the tree is drawn, so a click there opens this window in the same frame.
    if (selection()) {
        // On a screen 1000 high the tree takes 4 to 304, and this window 308 to 658.
        ImGui::SetNextWindowPos(ImVec2(4, static_cast<float>(Screen::height()) * kTreeShare + 8), ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowSize(ImVec2(kWindowWidth + 60, static_cast<float>(Screen::height()) * kSelectionShare),
                                 ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowBgAlpha(0.88f);
        const bool shown = ImGui::Begin("Selected");
        RememberWindow();
        if (shown) DrawSelection();
        ImGui::End();
    }

    ImGuiIO& io = ImGui::GetIO();
    // Read after all widgets are built; the next PollInput uses both flags to decide on the
    // pointer and the shortcuts.
    itemActive_ = ImGui::IsAnyItemActive() || ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
    textActive_ = io.WantTextInput;
    ImGui::Render();
    // Copied only when the frame is complete, so ItemRect does not see a half-filled rects_.
    drawnRects_ = rects_;
    if (drawGl && glReady_) ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void Inspector::DrawToolbar() {
    if (ImGui::Button(paused_ ? "Play" : "Pause")) SetPaused(!paused_);
    // The id stays the same while the label changes between Play and Pause, so a script finds the
    // button by one name.
    Remember("button:Pause");
    ImGui::SameLine();
    if (ImGui::Button("Step")) StepOneFrame();
    Remember("button:Step");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(110);
    float scale = playScale_;
    if (ImGui::SliderFloat("##scale", &scale, 0.0f, 4.0f, "time x%.2f")) SetTimeScale(scale);
    Remember("slider:timeScale");
    ImGui::SameLine();
    // Switching pick mode by hand forgets a field that was waiting for a reference, so the next
    // click selects an object and does not fill that field.
    if (ImGui::Checkbox("Pick", &picking_)) pickFieldKey_.clear();
    Remember("button:Pick");

    // Undo and Redo can be pressed only when there is something to take back or repeat. Each
    // BeginDisabled needs its EndDisabled, whatever the button did.
    ImGui::BeginDisabled(!history_.CanUndo());
    if (ImGui::Button("Undo")) lastProblem_ = history_.Undo();
    Remember("button:Undo");
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(!history_.CanRedo());
    if (ImGui::Button("Redo")) lastProblem_ = history_.Redo();
    Remember("button:Redo");
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button(history_.HasUnsaved() ? "Save*" : "Save")) {
        std::vector<std::string> problems = Save();
        // Only the first problem is shown in full; the status beside the button gives the number.
        lastProblem_ = problems.empty() ? "" : problems.front();
        status_ = problems.empty() ? "saved" : std::to_string(problems.size()) + " problem(s) saving";
    }
    Remember("button:Save");
    ImGui::SameLine();
    // Shown through "%s", so a percent sign in the text is not read as a format.
    ImGui::TextDisabled("%s", status_.c_str());
    if (picking_) ImGui::TextColored(ImVec4(1, 0.85f, 0.3f, 1), "%s", pickFieldKey_.empty() ? "click an object in the game" : "click the object to refer to");
}

// Shows the problem of the last edit, then those hot reload keeps for each file, and the newest
// journal line. In a world without HotReloadSystem only the first part appears.
void Inspector::DrawProblems() {
    if (!lastProblem_.empty()) {
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextColored(ImVec4(1, 0.4f, 0.4f, 1), "%s", lastProblem_.c_str());
        ImGui::PopTextWrapPos();
    }
    auto* hot = world_.FindSystem<HotReloadSystem>();
    if (!hot) return;
    const auto& problems = hot->reload().problems();
    if (!problems.empty()) {
        ImGui::PushTextWrapPos(0.0f);
        for (const auto& [file, lines] : problems)
            for (const std::string& line : lines) ImGui::TextColored(ImVec4(1, 0.5f, 0.3f, 1), "%s", line.c_str());
        ImGui::PopTextWrapPos();
    }
    const auto& journal = hot->reload().journal();
    if (!journal.empty()) ImGui::TextDisabled("%s", journal.back().c_str());
}

void Inspector::DrawTree() {
    ImGui::SetNextItemWidth(150);
    ImGui::InputTextWithHint("##search", "search by name", &filter_.text);
    Remember("field:search");
    ImGui::SameLine();
    ImGui::Checkbox("active", &filter_.activeOnly);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(70);
    ImGui::InputInt("layer", &filter_.layer);
    filter_.layer = std::clamp(filter_.layer, -1, 31);
    ImGui::BeginChild("tree", ImVec2(0, 0), true);
    const std::vector<GameObject*> roots = TopLevel(world_.AllObjects());
    if (filter_.empty()) {
        for (GameObject* go : roots) DrawTreeNode(go);
    } else {
        // A filtered tree is flat: every match with the ancestors that lead to it.
        std::vector<TreeRow> rows = FilterTree(roots, filter_);
        // Only rows in view are handed to ImGui, so a long result stays cheap. Rows scrolled out
        // of view therefore have no rectangle for ItemRect.
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(rows.size()));
        while (clipper.Step()) {
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
                const TreeRow& r = rows[static_cast<size_t>(i)];
                // The row number is the id, as several objects may have the same name.
                ImGui::PushID(i);
                // The extra 1 matters at depth 0: ImGui takes an indent of 0 as its default
                // spacing. Depth 3 gives 37 pixels, and Unindent must take back the same amount.
                ImGui::Indent(static_cast<float>(r.depth) * 12.0f + 1.0f);
                // Ancestors shown only to lead to a match are grey.
                if (!r.matches) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.6f, 0.6f, 0.6f, 1));
                if (ImGui::Selectable(r.object->name().c_str(), r.object == selection())) Select(r.object);
                if (!r.matches) ImGui::PopStyleColor();
                Remember("row:" + ObjectPath(*r.object));
                ImGui::Unindent(static_cast<float>(r.depth) * 12.0f + 1.0f);
                ImGui::PopID();
            }
        }
    }
    ImGui::EndChild();
}

// Draws one object and, where its node is open, its children by calling itself. Closed branches
// cost nothing further.
void Inspector::DrawTreeNode(GameObject* go) {
    if (go->destroyed()) return;
    const auto& children = go->transform()->rawChildren();
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (children.empty()) flags |= ImGuiTreeNodeFlags_Leaf;
    if (go == selection()) flags |= ImGuiTreeNodeFlags_Selected;
    if (!go->activeInHierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.55f, 0.55f, 0.55f, 1));
    // The node is known by the object's id and not by its name, so siblings with one name stay
    // apart and a renamed object stays unfolded.
    const bool open = ImGui::TreeNodeEx(reinterpret_cast<void*>(static_cast<uintptr_t>(IdOf(*go))), flags, "%s",
                                        go->name().c_str());
    if (!go->activeInHierarchy()) ImGui::PopStyleColor();
    // A click on the arrow only folds or unfolds; a click elsewhere on the row selects.
    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) Select(go);
    Remember("row:" + ObjectPath(*go));
    // ImGui reports a leaf as open too, so TreePop is owed even when there are no children.
    if (open) {
        for (Transform* child : children) DrawTreeNode(child->gameObject());
        ImGui::TreePop();
    }
}

void Inspector::DrawTemplates() {
    const auto* all = AssetRegistry::Get().All(Template::kAssetKind);
    if (!all) return;
    ImGui::TextDisabled("edits apply to copies made from now on");
    for (const auto& [name, asset] : *all) {
        auto* t = dynamic_cast<Template*>(asset.get());
        if (!t || !t->root()) continue;
        // The root comes out const, but the inspector edits it in place, through the same
        // selection and history as an object of the scene.
        GameObject* root = const_cast<GameObject*>(static_cast<const Template*>(t)->root());
        if (ImGui::Selectable(name.c_str(), root == selection())) Select(root);
        Remember("template:" + name);
    }
}

void Inspector::DrawSelection() {
    GameObject* go = selection();
    if (!go) return;
    // An object without a world is part of a template.
    if (!go->world()) ImGui::TextDisabled("template %s", TemplateNameOf(*go).c_str());
    DrawProperties(*go);
    int index = 0;
    int count = 0;
    // Counts the live components without the transform, whose values DrawProperties shows already.
    for (const auto& c : go->components()) count += !c->destroyed() && c.get() != go->transform();
    // With one or two components they start unfolded, with three or more folded. ImGui uses this
    // only the first time it sees a header.
    componentsOpen_ = count <= 2;
    for (const auto& c : go->components()) {
        if (c->destroyed() || c.get() == go->transform()) continue;
        // The index counts only the components drawn and serves as ImGui id, which keeps two of
        // the same type apart.
        DrawComponent(*c, index++);
    }
}

// An empty answer from the history means the change was made, and it also clears the previous
// message.
void Inspector::ApplyProperty(GameObject& go, const std::string& key, const json& value) {
    lastProblem_ = history_.SetProperty(go, key, value, sceneFile());
    if (!lastProblem_.empty()) lastProblem_ = go.name() + ": " + key + ": " + lastProblem_;
}

void Inspector::DrawProperties(GameObject& go) {
    // The last argument must be the label of the InputText below, as Buffer uses it to tell
    // whether that box is being typed in.
    std::string& name = Buffer("name:" + std::to_string(IdOf(go)), go.name(), "name");
    ImGui::SetNextItemWidth(180);
    // Only Enter applies the name. Leaving the box without it lets Buffer put the object's real
    // name back.
    if (ImGui::InputText("name", &name, ImGuiInputTextFlags_EnterReturnsTrue)) ApplyProperty(go, "name", name);
    bool active = go.activeSelf();
    ImGui::SameLine();
    if (ImGui::Checkbox("active", &active)) ApplyProperty(go, "active", active);
    Remember("property:active");
    int layer = go.layer();
    ImGui::SetNextItemWidth(90);
    if (ImGui::InputInt("layer", &layer, 1, 1, ImGuiInputTextFlags_EnterReturnsTrue)) ApplyProperty(go, "layer", layer);
    for (const char* key : {"position", "rotation", "scale"}) {
        const std::string id = std::string("property:") + key;
        const json current = ReadObjectProperty(go, key);
        float v[3] = {current[0].get<float>(), current[1].get<float>(), current[2].get<float>()};
        // During a drag the object still has its old value, so the dragged one is kept in
        // activeValues_. If x is 2.0 and is pulled to 2.05, the next frame reads 2.0 from the
        // object and would lose the movement without this copy.
        if (activeKey_ == id) std::copy(activeValues_, activeValues_ + 3, v);
        if (ImGui::DragFloat3(key, v, 0.05f)) {
            activeKey_ = id;
            std::copy(v, v + 3, activeValues_);
        }
        // Applied once, when let go, so a whole drag is one step of the history. It asks about the
        // last item and so has to stay directly after the drag.
        if (ImGui::IsItemDeactivatedAfterEdit()) {
            ApplyProperty(go, key, json::array({v[0], v[1], v[2]}));
            activeKey_.clear();
        }
        Remember(id);
    }
}

void Inspector::DrawComponent(Component& c, int index) {
    ImGui::PushID(index);
    const std::string title = c.typeName();
    // A manager's object holds a dozen components: each opens when asked.
    if (ImGui::CollapsingHeader(title.c_str(), componentsOpen_ ? ImGuiTreeNodeFlags_DefaultOpen : 0)) {
        // Must come before the fields are drawn, since Remember takes the last item, here the
        // header. The other branch does the same for a folded header.
        Remember("component:" + title);
        // A component without type information gets a header and nothing below it.
        if (const TypeInfo* type = c.type()) {
            std::vector<const FieldInfo*> fields;
            type->AllFields(fields);
            for (const FieldInfo* f : fields) DrawField(c, *f);
            if (fields.empty()) ImGui::TextDisabled("no designer fields");
        }
    } else {
        Remember("component:" + title);
    }
    ImGui::PopID();
}

// Gives the text a box edits, kept between frames under key. ImGui forms ids from the label and
// the PushID scopes around it, so call this in the same scope as the widget and with the same
// label.
std::string& Inspector::Buffer(const std::string& key, const std::string& current, const char* label) {
    std::string& b = buffers_[key];
    // The value shown follows the game unless the designer is typing in it.
    if (ImGui::GetActiveID() != ImGui::GetID(label)) b = current;
    return b;
}

// Makes the change through the history and files the result under the field's key. A refusal stays
// below the field, where DrawField shows it, until an edit of that field succeeds.
void Inspector::ApplyField(Component& c, const FieldInfo& f, const json& value) {
    const std::string key = KeyOf(c, f.name);
    std::string problem = history_.SetField(c, f, value, sceneFile());
    if (problem.empty()) {
        problems_.erase(key);
        lastProblem_.clear();
    } else {
        problems_[key] = problem;
        lastProblem_ = c.typeName() + "." + f.name + ": " + problem;
    }
}

// Chooses the widget by the field's kind: a checkbox, a list of names, or a text box with a
// slider, colour, drag or pick button beside it where the kind has one.
void Inspector::DrawField(Component& c, const FieldInfo& f) {
    const std::string key = KeyOf(c, f.name);
    const std::string id = "field:" + c.typeName() + "." + f.name;
    // Read from the component every frame, so a value the game changes by itself is followed.
    const json current = f.write(c);
    const std::string hint = OptionsText(f.options);
    ImGui::PushID(f.name.c_str());
    const bool number = f.kind == FieldKind::Int || f.kind == FieldKind::Float;
    const bool ranged = number && f.options.min && f.options.max;

    if (f.kind == FieldKind::Bool) {
        bool v = current.is_boolean() && current.get<bool>();
        if (ImGui::Checkbox(f.name.c_str(), &v)) ApplyField(c, f, v);
        Remember(id);
    } else if (f.kind == FieldKind::Enum) {
        // Without a known enum there is no list to choose from, and the combo is not drawn.
        const EnumInfo* e = TypeRegistry::Get().FindEnum(std::string_view(f.detail));
        const std::string now = ValueText(current);
        ImGui::SetNextItemWidth(150);
        if (e && ImGui::BeginCombo(f.name.c_str(), now.c_str())) {
            for (const auto& [name, _] : e->values)
                if (ImGui::Selectable(name.c_str(), name == now)) ApplyField(c, f, name);
            ImGui::EndCombo();
        }
        Remember(id);
    } else {
        // Every other kind is typed as the file writes it; Enter applies.
        std::string& text = Buffer(key, ShownText(c, f, current), "##value");
        ImGui::SetNextItemWidth(number ? 80.0f : 200.0f);
        // Nothing is applied before Enter, so half-typed text does not reach the component.
        if (ImGui::InputText("##value", &text, ImGuiInputTextFlags_EnterReturnsTrue))
            ApplyField(c, f, ParseTyped(text, f.kind));
        Remember(id);
        if (ranged) {
            // The range as a slider beside the typed value; it applies when let go.
            ImGui::SameLine();
            float v = current.is_number() ? current.get<float>() : 0.0f;
            // As with the position drag, the moving value lives in activeValues_ until it is let
            // go. One key is enough because ImGui has one active item at a time.
            if (activeKey_ == key) v = activeValues_[0];
            ImGui::SetNextItemWidth(90);
            const float lo = static_cast<float>(*f.options.min), hi = static_cast<float>(*f.options.max);
            bool moved = f.kind == FieldKind::Int ? ImGui::SliderFloat("##range", &v, lo, hi, "%.0f")
                                                  : ImGui::SliderFloat("##range", &v, lo, hi, "%.2f");
            if (moved) {
                activeKey_ = key;
                activeValues_[0] = v;
            }
            if (ImGui::IsItemDeactivatedAfterEdit()) {
                // An Int slides as a float shown without decimals. lround picks the nearest whole
                // number, where a plain cast would cut 2.999 to 2.
                ApplyField(c, f, f.kind == FieldKind::Int ? json(static_cast<int>(std::lround(v))) : json(v));
                activeKey_.clear();
            }
            Remember(id + "/slider");
        } else if (f.kind == FieldKind::Vec3 || f.kind == FieldKind::Color) {
            ImGui::SameLine();
            // The last 1 is alpha: a colour of three numbers, [1, 0.5, 0], becomes 1, 0.5, 0, 1. A
            // null value has size 0 and leaves these defaults.
            float v[4] = {0, 0, 0, 1};
            for (size_t i = 0; i < current.size() && i < 4; ++i) v[i] = current[i].get<float>();
            if (activeKey_ == key) std::copy(activeValues_, activeValues_ + 4, v);
            ImGui::SetNextItemWidth(24);
            const bool moved = f.kind == FieldKind::Color
                                   ? ImGui::ColorEdit4("##color", v, ImGuiColorEditFlags_NoInputs)
                                   : ImGui::DragFloat3("##drag", v, 0.05f);
            if (moved) {
                activeKey_ = key;
                std::copy(v, v + 4, activeValues_);
            }
            if (ImGui::IsItemDeactivatedAfterEdit()) {
                // A colour is written with all four numbers, a Vec3 with its three; the fourth
                // slot is not used there.
                ApplyField(c, f, f.kind == FieldKind::Color ? json::array({v[0], v[1], v[2], v[3]})
                                                            : json::array({v[0], v[1], v[2]}));
                activeKey_.clear();
            }
        } else if (f.kind == FieldKind::ObjectRef || f.kind == FieldKind::ComponentRef) {
            ImGui::SameLine();
            if (ImGui::SmallButton("pick")) {
                // Pick mode now has a target: PickAt sees a filled pickFieldKey_ and writes the
                // clicked object into this field without selecting it.
                picking_ = true;
                pickFieldKey_ = key;
                pickComponent_ = &c;
                pickField_ = &f;
            }
            Remember(id + "/pick");
        }
        ImGui::SameLine();
        // The name is written by hand after the widgets, because their own labels start with "##"
        // and stay hidden.
        ImGui::TextUnformatted(f.name.c_str());
        if (!hint.empty()) {
            ImGui::SameLine();
            ImGui::TextDisabled("%s", hint.c_str());
        }
        // The items are only shown. They are changed through the JSON text in the box above.
        if ((f.kind == FieldKind::List || f.kind == FieldKind::Record) && current.is_array() &&
            ImGui::TreeNode("items", "%zu item(s)", current.size())) {
            for (size_t i = 0; i < current.size(); ++i) ImGui::BulletText("[%zu] %s", i, ValueText(current[i]).c_str());
            ImGui::TreePop();
        }
    }
    if (auto p = problems_.find(key); p != problems_.end()) {
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextColored(ImVec4(1, 0.4f, 0.4f, 1), "%s", p->second.c_str());
        ImGui::PopTextWrapPos();
    }
    ImGui::PopID();
}

// Takes a point counted from the top of the screen, as PollInput stored it, and turns it back for
// the camera: 700 on a screen 800 high is 100 again.
void Inspector::PickAt(float x, float y) {
    Camera* camera = Camera::main();
    if (!camera) {
        lastProblem_ = "no camera to pick through";
        return;
    }
    const Pick pick = PickAtPixel(world_, *camera, {x, static_cast<float>(Screen::height()) - y}, Screen::width(),
                                  Screen::height());
    // A miss leaves the selection and pick mode as they were, so the user can click again.
    if (!pick.object) {
        status_ = "nothing there";
        return;
    }
    if (!pickFieldKey_.empty()) {
        // The component may have gone since its pick button was pressed. Nothing is applied then,
        // but the waiting pick still ends.
        Component* c = pickComponent_.get();
        if (c && pickField_) {
            // A reference names the object as a file does; a component of the wanted type
            // is found on it by the field's own reading.
            ApplyField(*c, *pickField_, ReferenceText(*pick.object));
        }
        pickFieldKey_.clear();
        picking_ = false;
        return;
    }
    Select(pick.object);
    status_ = "picked " + pick.object->name();
}

// Writes the pending edits through SaveEdits, which gets a check to run on file texts and reports
// the files it wrote. Without a loader that check finds no problems.
std::vector<std::string> Inspector::Save() {
    SceneFileLoader* loader = SceneFiles();
    std::vector<WrittenFile> written;
    std::vector<std::string> problems = SaveEdits(
        assetsDir_, history_.PendingSaves(), TemplateFacts::FromRegistry(),
        [loader](std::string_view file, std::string_view text) {
            return loader ? loader->CheckFileText(file, text) : std::vector<std::string>{};
        },
        &written);
    auto* hot = world_.FindSystem<HotReloadSystem>();
    // Runs even when there were problems, since some files may have been written before or beside
    // the ones that failed.
    for (const WrittenFile& w : written) {
        // The game has the edits already: the loader's copy of a scene is refreshed so the
        // next level loads them, and hot reload leaves the file it sees change alone.
        if (loader && w.file.rfind("scenes/", 0) == 0) loader->ReloadScene(w.file);
        // Told at once, before the system's next look at the folder can report the file.
        if (hot) hot->reload().ExpectWrite(w.file, w.text);
    }
    // One problem keeps everything marked as unsaved, so the button still reads "Save*" and the
    // next Save takes the same edits again.
    if (problems.empty()) history_.MarkSaved();
    return problems;
}

// A system of its own because a system has one place in the frame: InspectorSystem works in the
// input step, while the windows must be drawn in the render step.
class InspectorSystem::DrawStep : public WorldSystem {
public:
    DrawStep(World& world, Inspector& inspector) : world_(world), inspector_(inspector) {}
    SystemOrder order() const override { return SystemOrder::Render; }
    void Render() override {
        if (!inspector_.isOpen()) return;
        RenderSystem* render = world_.FindSystem<RenderSystem>();
        // Each test needs the one before it: without a render system, or with one that does not
        // draw, the rest is not asked. The output is bound last, just before Draw uses it.
        const bool gl = render && render->drawing && render->renderer().initialized() &&
                        render->renderer().BindOutputForOverlay();
        inspector_.Draw(gl);
    }

private:
    World& world_;
    Inspector& inspector_;
};

// Finds the world's inspector or makes it with all it needs. When there is one already, assetsDir
// is not looked at.
InspectorSystem& InspectorSystem::Of(World& world, const std::filesystem::path& assetsDir) {
    if (auto* s = world.FindSystem<InspectorSystem>()) return *s;
    // Drawn after the game's frame: the render system comes first in the render step.
    RenderSystem::Of(world);
    auto* s = world.AddSystem<InspectorSystem>(world, assetsDir);
    // DrawStep keeps a reference to the inspector. InspectorSystem holds it by pointer, so its
    // address does not change while the system lives.
    world.AddSystem<DrawStep>(world, s->inspector());
    return *s;
}

InspectorSystem::InspectorSystem(World& world, std::filesystem::path assetsDir)
    : inspector_(std::make_unique<Inspector>(world, std::move(assetsDir))) {}

InspectorSystem::~InspectorSystem() = default;

void InspectorSystem::PollInput() { inspector_->PollInput(); }

}  // namespace bz::inspect
