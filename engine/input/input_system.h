// Hooks input into the frame: in the world's input step it clears last frame's edges,
// lets every source (the window's event queue, a scripted-input file) apply this frame's
// events, then moves the named axes.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/world.h"

namespace bz {

// Something that feeds Input during the input step (see input.h).
class InputSource {
public:
    virtual ~InputSource() = default;
    // time: Time::unscaledTime of the frame being started, seconds (it runs on while the
    // game is paused, so a script can resume it).
    virtual void Apply(double time) = 0;
};

class InputSystem : public WorldSystem {
public:
    // The world's input system, added on first use.
    static InputSystem& Of(World& world);

    template <class S, class... Args>
    S* AddSource(Args&&... args) {
        auto owned = std::make_unique<S>(std::forward<Args>(args)...);
        S* raw = owned.get();
        sources_.push_back(std::move(owned));
        return raw;
    }
    void AddSource(std::unique_ptr<InputSource> source) { sources_.push_back(std::move(source)); }

    SystemOrder order() const override { return SystemOrder::Input; }
    void PollInput() override;

private:
    std::vector<std::unique_ptr<InputSource>> sources_;
};

}  // namespace bz
