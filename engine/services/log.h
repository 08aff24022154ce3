// The engine's log: warnings and errors, to stderr unless a test captures them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bz {

enum class LogLevel { Warning, Error };

struct LogEntry {
    LogLevel level = LogLevel::Warning;
    std::string text;
};

class Log {
public:
    static void Warning(std::string_view text);
    static void Error(std::string_view text);

    // While a capture lives, messages go into it instead of stderr (the newest capture
    // wins when several are nested). For tests.
    class Capture {
    public:
        Capture();
        ~Capture();
        Capture(const Capture&) = delete;
        Capture& operator=(const Capture&) = delete;

        const std::vector<LogEntry>& entries() const { return entries_; }
        // True when some entry of this level contains the text.
        bool Contains(LogLevel level, std::string_view text) const;
        void Clear() { entries_.clear(); }

    private:
        friend class Log;
        std::vector<LogEntry> entries_;
        Capture* previous_ = nullptr;
    };

private:
    static void Write(LogLevel level, std::string_view text);
    static inline thread_local Capture* capture_ = nullptr;  // a capture hears its own thread
};

}  // namespace bz
