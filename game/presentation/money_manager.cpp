#include "game/presentation/money_manager.h"

#include <cmath>

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/services/number_format.h"

namespace game {

void MoneyManager::Reflect(bz::TypeBuilder<MoneyManager>& t) {
    t.Base<bz::Component>();
}

void MoneyManager::Awake() {
    MoneyManager* registered = instance_.get();
    if (registered && registered != this) {
        bz::Destroy(gameObject());
        return;
    }
    instance_ = this;
}

std::string MoneyManager::FormatEveryThirdPower(float target, std::string_view lowDecimalFormat) const {
    float v = target;
    std::string_view format = lowDecimalFormat;
    const char* suffix = "";
    if (target >= 1000.0f) {
        v = target / 1000.0f;
        size_t i = 1;
        // The quotient is tested rounded half to even, so 999.5 thousand already counts as
        // a thousand thousands. The bound also ends the loop for an infinite amount.
        while (std::nearbyint(v) >= 1000.0f && i < shortNotations.size()) {
            v = v / 1000.0f;
            ++i;
        }
        if (i >= shortNotations.size()) return {};
        suffix = shortNotations[i];
        format = i == 1 ? "N1" : "N2";
    } else if (target >= 100.0f) {
        format = "N0";
    }
    return "$" + bz::FormatSingle(v, format) + suffix;
}

}  // namespace game
