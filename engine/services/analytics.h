// Level events (start, fail, complete with the level number). Each event is kept in memory
// and, once Open has been called, appended as one JSON line to analytics.jsonl in the data
// directory: {"event": "start", "level": 1, "time": 0.5} (time: seconds of play since the
// world started).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace bz {

enum class LevelEventKind { Start, Fail, Complete };

struct AnalyticsEvent {
    LevelEventKind kind = LevelEventKind::Start;
    int level = 0;
    double time = 0.0;  // seconds since the world started
};

class Analytics {
public:
    static constexpr const char* kFileName = "analytics.jsonl";

    // Appends events to dataDir/analytics.jsonl from now on; clears the in-memory list.
    static void Open(const std::filesystem::path& dataDir);
    // Keeps events in memory only (the default).
    static void OpenInMemory();

    static void LevelEvent(LevelEventKind kind, int level);
    // Every event since Open / OpenInMemory / Clear, oldest first.
    static const std::vector<AnalyticsEvent>& events() { return events_; }
    static void Clear() { events_.clear(); }

    static const char* KindName(LevelEventKind kind);

private:
    // Per thread, as the settings: runs on two threads keep their events apart.
    static inline thread_local std::vector<AnalyticsEvent> events_;
    static inline thread_local std::filesystem::path file_;
    static inline thread_local bool warned_ = false;
};

}  // namespace bz
