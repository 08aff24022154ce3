#include "game/ui/save_notice.h"

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/services/settings.h"

namespace game {

void SaveNotice::Reflect(bz::TypeBuilder<SaveNotice>& t) {
    t.Base<bz::Component>().Field("notice", &SaveNotice::notice);
}

void SaveNotice::Start() {
    Show(bz::Settings::lastSaveFailed());
}

// After the frame's saves (a kill's coins, a win's level), so the notice follows the last one.
void SaveNotice::LateUpdate() {
    if (bz::Settings::lastSaveFailed() != shown_) Show(!shown_);
}

void SaveNotice::Show(bool on) {
    shown_ = on;
    if (bz::GameObject* n = notice.get()) n->SetActive(on);
}

}  // namespace game
