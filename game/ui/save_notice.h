// Tells the player when progress could not be saved (a full disk, a data folder that went
// away): a notice shows while the last save has failed, and goes once a later save, which
// the game tries at every save point, has reached the disk.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflect_fwd.h"

namespace game {

class SaveNotice : public bz::Component {
public:
    bz::Ref<bz::GameObject> notice;  // shown while saving fails; kept on an object that stays active

    bool isShown() const { return shown_; }
    static void Reflect(bz::TypeBuilder<SaveNotice>& t);

protected:
    void Start() override;
    void LateUpdate() override;

private:
    void Show(bool on);
    bool shown_ = false;
};

}  // namespace game
