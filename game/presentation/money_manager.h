// The short money text of the coin display: a dollar sign, at most three integer digits
// and a suffix per power of a thousand ($999, $1.0k, $2.50M).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/reflect_fwd.h"

namespace game {

class MoneyManager : public bz::Component {
public:
    static MoneyManager* Instance() { return instance_.get(); }

    // Suffix for 1000 to the power of the index.
    static constexpr std::array<const char*, 12> shortNotations = {"",   "k",  "M",  "B",  "T",  "Qa",
                                                                   "Qi", "Sx", "Sp", "Oc", "No", "Dc"};

    // target in the short money format. Below 100 lowDecimalFormat ("N0", "N1", "N2")
    // applies; amounts past the suffix table give the empty text.
    std::string FormatEveryThirdPower(float target, std::string_view lowDecimalFormat) const;

    static void Reflect(bz::TypeBuilder<MoneyManager>& t);

protected:
    // Registers this manager unless another live one is registered; a duplicate removes
    // its own object.
    void Awake() override;

private:
    static inline thread_local bz::Ref<MoneyManager> instance_;  // per thread, as World::current()
};

}  // namespace game
