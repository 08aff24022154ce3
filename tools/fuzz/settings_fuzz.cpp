// Feeds arbitrary bytes to the settings store as settings.json. A file that reads gives
// values that survive a save and a reopening unchanged; a file that does not is kept aside
// byte for byte and the store starts empty.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/services/log.h"
#include "engine/services/settings.h"
#include "scratch_dir.h"

namespace {

std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using bz::Settings;
    std::string text(reinterpret_cast<const char*>(data), size);
    std::filesystem::path file = fuzz::WriteScratch(Settings::kFileName, text);
    bz::Log::Capture quiet;
    if (!Settings::Open(fuzz::ScratchDir()).empty()) __builtin_trap();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        // Refused: kept aside unchanged, nothing loaded.
        if (Settings::count() != 0 || Read(fuzz::ScratchDir() / "settings.json.corrupt-1") != text) __builtin_trap();
        Settings::OpenInMemory();
        return 0;
    }
    // Read: one more value written and the file opened again keeps every key.
    const size_t expected = Settings::count() + (Settings::HasKey("fuzz_probe") ? 0 : 1);
    Settings::SetInt("fuzz_probe", 7);
    if (!Settings::Open(fuzz::ScratchDir()).empty()) __builtin_trap();
    if (Settings::count() != expected || Settings::GetInt("fuzz_probe", 0) != 7) __builtin_trap();
    Settings::OpenInMemory();
    return 0;
}
