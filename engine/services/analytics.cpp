#include "engine/services/analytics.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/time.h"
#include "engine/services/log.h"

namespace bz {

void Analytics::Open(const std::filesystem::path& dataDir) {
    events_.clear();
    file_ = dataDir / kFileName;
    warned_ = false;
}

void Analytics::OpenInMemory() {
    events_.clear();
    file_.clear();
    warned_ = false;
}

const char* Analytics::KindName(LevelEventKind kind) {
    switch (kind) {
        case LevelEventKind::Start:
            return "start";
        case LevelEventKind::Fail:
            return "fail";
        case LevelEventKind::Complete:
            return "complete";
    }
    return "unknown";
}

void Analytics::LevelEvent(LevelEventKind kind, int level) {
    AnalyticsEvent e{kind, level, Time::time};
    events_.push_back(e);
    if (file_.empty()) return;
    nlohmann::json line = {{"event", KindName(kind)}, {"level", level}, {"time", e.time}};
    std::ofstream out(file_, std::ios::app | std::ios::binary);
    out << line.dump() << '\n';
    out.flush();
    if (!out && !warned_) {
        // One warning per run: analytics must never disturb play.
        warned_ = true;
        Log::Warning("analytics: cannot append to " + file_.string());
    }
}

}  // namespace bz
