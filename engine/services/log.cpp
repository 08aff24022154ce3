#include "engine/services/log.h"

#include <cstdio>

#include "engine/core/transform.h"

namespace bz {

namespace {

// Transforms that refuse a non-finite value say so through the log, where tests capture it.
[[maybe_unused]] const bool kTransformRefusalsLogged = [] {
    Transform::SetRefusalReporter([](const std::string& message) { Log::Error(message); });
    return true;
}();

}  // namespace

void Log::Warning(std::string_view text) {
    Write(LogLevel::Warning, text);
}
void Log::Error(std::string_view text) {
    Write(LogLevel::Error, text);
}

void Log::Write(LogLevel level, std::string_view text) {
    if (capture_) {
        capture_->entries_.push_back({level, std::string(text)});
        return;
    }
    const char* prefix = level == LogLevel::Error ? "error: " : "warning: ";
    std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
}

Log::Capture::Capture() : previous_(Log::capture_) {
    Log::capture_ = this;
}

Log::Capture::~Capture() {
    // Captures end in reverse order of creation; anything else would leave a dangling sink.
    if (Log::capture_ == this) Log::capture_ = previous_;
}

bool Log::Capture::Contains(LogLevel level, std::string_view text) const {
    for (const LogEntry& e : entries_)
        if (e.level == level && e.text.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace bz
