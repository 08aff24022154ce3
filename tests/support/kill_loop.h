// Kills a saving child process (SIGKILL) at random moments, many times over, and lets the
// test look at the file after every kill: the frame of the settings kill tests. The child
// runs save(ready) and never returns; it writes one byte to `ready` after its first save,
// so that a kill lands in a later save however slow the machine is at starting a process.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "engine/services/random.h"

namespace bz::testing {

// Tells the parent that the first save is done (call once, after it).
inline void SignalFirstSave(int& ready) {
    if (ready < 0) return;
    const char byte = 1;
    (void)!::write(ready, &byte, 1);
    ::close(ready);
    ready = -1;
}

// `rounds` times: fork, run save in the child, wait for its first save, sleep 0 to 20 ms
// (drawn from the shared generator, which the test seeds), kill it, and hand the parsed
// file to check(round, doc, text). Fails the test (and stops) on a lost file, a file that is
// not a JSON object, or a child that never saved.
inline void KillWhileSaving(const std::filesystem::path& file, int rounds,
                            const std::function<void(int& ready)>& save,
                            const std::function<void(int round, const nlohmann::json& doc, const std::string& text)>& check) {
    for (int round = 0; round < rounds; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            save(ready[1]);
            ::_exit(0);
        }
        ::close(ready[1]);
        pollfd entry{ready[0], POLLIN, 0};
        char byte = 0;
        const bool saved = ::poll(&entry, 1, 10000) == 1 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        // From at once to a few saves in: the kill lands anywhere in a save.
        if (saved) ::usleep(static_cast<useconds_t>(Random::Range(0, 20000)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;
        ASSERT_TRUE(saved) << "round " << round << ": no save within ten seconds";

        std::error_code ec;
        ASSERT_TRUE(std::filesystem::exists(file, ec)) << "round " << round << ": a committed save was lost";
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
        ASSERT_TRUE(doc.is_object()) << "round " << round << ": " << text.str();
        check(round, doc, text.str());
        if (::testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace bz::testing
