/*
 * Reads whole files under a size cap and parses JSON text, turning failures into short phrases
 * such as "is a folder, not a file". ReadFileCapped checks the path, opens it, checks the open
 * descriptor and leaves the reading to ReadAll, which applies the cap to the bytes that really
 * arrive. Both JSON entry points share Parse and differ over a repeated key: ParseJsonStrict
 * refuses the text, ParseJsonLenient returns the value and reports the key beside it.
 */
#include "engine/core/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <nlohmann/json.hpp>

namespace bz {
namespace fs = std::filesystem;

namespace {

std::string TooLarge(const FileLimit& limit, size_t size) {
    std::string have = ByteSizeText(size), most = ByteSizeText(limit.maxBytes);
    // Just past the cap both round to the same text; the exact counts then tell them apart.
    if (have == most) {
        // With a 64 MB cap and a file one byte over, both texts are "64 MB", so the message says
        // 67108865 and 67108864 bytes.
        have = std::to_string(size) + " bytes";
        most = std::to_string(limit.maxBytes) + " bytes";
    }
    return "is " + have + ", more than the " + most + " " + limit.kind + " may be";
}

std::string ErrnoProblem(int error) {
    // ENOTDIR means that a folder part of the path is not a folder, so nothing can exist below it.
    if (error == ENOENT || error == ENOTDIR) return "no such file";
    return std::string("cannot be read: ") + std::strerror(error);
}

// Reads from fd until the end, or until more than the cap has come (streams, files that grow).
bool ReadAll(int fd, const FileLimit& limit, size_t expected, std::string& out, std::string& problem) {
    out.clear();
    out.reserve(expected);
    std::vector<char> buffer(64 * kKiB);
    for (;;) {
        ssize_t n = ::read(fd, buffer.data(), buffer.size());
        // A signal broke in before any byte was read, so reading again loses nothing.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            problem = ErrnoProblem(errno);
            return false;
        }
        if (n == 0) return true;
        // Checked before appending, so out never grows past the cap; exactly maxBytes still
        // passes. The rest stays unread, so the message cannot give the full size as TooLarge
        // does.
        if (out.size() + static_cast<size_t>(n) > limit.maxBytes) {
            out.clear();
            out.shrink_to_fit();
            problem = "is more than the " + ByteSizeText(limit.maxBytes) + " " + limit.kind + " may be";
            return false;
        }
        out.append(buffer.data(), static_cast<size_t>(n));
    }
}

std::string StripLibraryPrefix(std::string what) {
    // The JSON library starts its messages with "[json.exception.parse_error.101] ": words
    // for its developers, not for whoever wrote the file.
    if (what.rfind("[json.exception.", 0) == 0)
        if (size_t close = what.find("] "); close != std::string::npos) what.erase(0, close + 2);
    return what;
}

// first is the offset of the first NUL. When nothing but NULs follows it, the text has a NUL tail:
// "{}" and three NULs give first 2, last 1 and a count of 5 - 2 = 3. With other bytes after it,
// the offset is reported instead.
std::string NulProblem(std::string_view text, size_t first) {
    size_t last = text.find_last_not_of('\0');
    if (last == std::string_view::npos || last < first)
        return "ends in " + std::to_string(text.size() - first) +
               " NUL bytes, as a write cut short leaves it; the file is not read";
    return "has a NUL byte at offset " + std::to_string(first);
}

// Parses text, noting the first key given twice in one object.
bool Parse(std::string_view text, nlohmann::json& out, std::string& problem, std::string& duplicateKey) {
    duplicateKey.clear();
    if (size_t nul = text.find('\0'); nul != std::string_view::npos) {
        problem = NulProblem(text, nul);
        return false;
    }
    std::vector<std::vector<std::string>> keysByDepth;  // keys seen so far in each open object
    std::vector<std::string> path;                       // the key leading into each open object
    std::string lastKey;
    auto callback = [&](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        using E = nlohmann::json::parse_event_t;
        switch (event) {
            case E::object_start:
                keysByDepth.emplace_back();
                path.push_back(lastKey);
                lastKey.clear();
                break;
            case E::object_end:
                if (!keysByDepth.empty()) keysByDepth.pop_back();
                if (!path.empty()) path.pop_back();
                break;
            case E::key: {
                lastKey = parsed.get<std::string>();
                if (keysByDepth.empty()) break;
                auto& seen = keysByDepth.back();
                for (const std::string& k : seen)
                    if (k == lastKey && duplicateKey.empty()) {
                        duplicateKey = "the key \"" + lastKey + "\" is given twice in one object";
                        // Walks outward to the nearest named container. In {"a":[{"b":1,"b":2}]}
                        // the path is "", "a", "", so the message ends in: inside "a". A repeat in
                        // the outermost object gets no such ending.
                        for (auto it = path.rbegin(); it != path.rend(); ++it)
                            if (!it->empty()) {
                                duplicateKey += " inside \"" + *it + "\"";
                                break;
                            }
                    }
                seen.push_back(lastKey);
                break;
            }
            case E::array_start:
                // Arrays extend the path but not keysByDepth, since only objects have keys.
                path.push_back(lastKey);
                lastKey.clear();
                break;
            case E::array_end:
                if (!path.empty()) path.pop_back();
                break;
            case E::value:
                break;
        }
        // Returning false would make the parser discard the value.
        return true;
    };
    try {
        out = nlohmann::json::parse(text.begin(), text.end(), callback);
    } catch (const std::exception& e) {
        // A parse error, or a number too large for a double ("number overflow parsing '1e999'").
        problem = "not JSON: " + StripLibraryPrefix(e.what());
        return false;
    }
    return true;
}

}  // namespace

std::string ByteSizeText(size_t bytes) {
    auto text = [](double v, const char* unit) {
        char b[32];
        // One decimal is shown only below 10 and only for a fraction: 1572864 bytes give "1.5 MB",
        // 2097152 give "2 MB".
        std::snprintf(b, sizeof b, v < 10.0 && v != static_cast<double>(static_cast<long long>(v)) ? "%.1f %s" : "%.0f %s",
                      v, unit);
        return std::string(b);
    };
    if (bytes >= (size_t{1} << 30)) return text(static_cast<double>(bytes) / (size_t{1} << 30), "GB");
    if (bytes >= kMiB) return text(static_cast<double>(bytes) / kMiB, "MB");
    // Below 10 KB the exact count reads better than "1.0 KB" beside "1 KB".
    if (bytes >= 10 * kKiB) return text(static_cast<double>(bytes) / kKiB, "KB");
    return std::to_string(bytes) + " bytes";
}

// An empty string means no problem. stat follows symbolic links, so a link to a regular file
// passes. The answer holds only for the moment of the call.
std::string RegularFileProblem(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return errno == ENOENT || errno == ENOTDIR ? "no such file" : ErrnoProblem(errno);
    if (S_ISDIR(info.st_mode)) return "is a folder, not a file";
    if (!S_ISREG(info.st_mode)) return "is not a regular file";
    return {};
}

Result<std::string> ReadFileCapped(const fs::path& path, const FileLimit& limit) {
    auto fail = [](std::string problem) -> Result<std::string> { return Error{"", "", "", std::move(problem)}; };
    struct stat info {};
    // The kind is settled before opening because a blocking open of a FIFO waits for a writer;
    // only a caller that accepts streams gets that far with one.
    if (::stat(path.c_str(), &info) != 0) return fail(ErrnoProblem(errno));
    if (S_ISDIR(info.st_mode)) return fail("is a folder, not a file");
    const bool regular = S_ISREG(info.st_mode);
    if (!regular && !limit.acceptStreams) return fail("is not a regular file");
    if (regular && static_cast<unsigned long long>(info.st_size) > limit.maxBytes)
        return fail(TooLarge(limit, static_cast<size_t>(info.st_size)));
    // A regular file is opened without blocking, and checked again once open: the path may
    // have been swapped for a FIFO since the stat above.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (regular ? O_NONBLOCK : 0));
    if (fd < 0) return fail(ErrnoProblem(errno));
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || (regular && !S_ISREG(opened.st_mode))) {
        ::close(fd);
        return fail("is not a regular file");
    }
    std::string out, problem;
    // The size only reserves memory; ReadAll still reads to the end or the cap. Streams have no
    // useful size and pass 0.
    bool ok = ReadAll(fd, limit, regular ? static_cast<size_t>(opened.st_size) : 0, out, problem);
    ::close(fd);
    if (!ok) return fail(std::move(problem));
    return out;
}

Result<nlohmann::json> ParseJsonStrict(std::string_view text) {
    nlohmann::json out;
    std::string problem, duplicate;
    if (!Parse(text, out, problem, duplicate)) return Error{"", "", "", problem};
    if (!duplicate.empty()) return Error{"", "", "", duplicate};
    return out;
}

// Parse empties duplicateKey first, so nothing from an earlier call remains. Of two equal keys the
// library keeps the last value.
Result<nlohmann::json> ParseJsonLenient(std::string_view text, std::string& duplicateKey) {
    nlohmann::json out;
    std::string problem;
    if (!Parse(text, out, problem, duplicateKey)) return Error{"", "", "", problem};
    return out;
}

}  // namespace bz
