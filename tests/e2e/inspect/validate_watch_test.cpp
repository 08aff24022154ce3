// buzzline --validate --watch, from outside: it prints the folder's state, then the problems
// of every change, and stops on Ctrl-C (SIGINT). Each wait for a line is a guard against a
// hang, never a measure of speed.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace bz::testing {
namespace {

namespace fs = std::filesystem;

class Watcher {
public:
    explicit Watcher(const fs::path& assets) {
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        // The child writes its standard output into the pipe and has no use for the read end.
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // argv wants writable char pointers, so the words live in named strings until posix_spawn
        // returns.
        std::string program = BUZZLINE_BIN, a1 = "--validate", a2 = "--watch", a3 = "--assets", a4 = assets.string();
        char* argv[] = {program.data(), a1.data(), a2.data(), a3.data(), a4.data(), nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // The parent keeps only the read end. With its own write end closed, read returns 0 once
        // the child has ended, and WaitFor gives up at once instead of sitting out the guard.
        fd_ = out[0];
    }
    ~Watcher() {
        // Once Stop has reaped the child, its number may belong to another process, so it is
        // neither killed nor waited for again.
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) ::close(fd_);
    }
    // Reads until a line holding text has come (true), or the guard runs out (false).
    bool WaitFor(const std::string& text) {
        for (;;) {
            // A match counts only when its line is complete; half a line stays in the buffer until
            // the next read.
            if (size_t at = buffer_.find(text); at != std::string::npos) {
                const size_t end = buffer_.find('\n', at);
                if (end != std::string::npos) {
                    // Everything up to the end of the matched line is used up, so the second wait
                    // for "are valid" cannot be met by the first report.
                    seen_ += buffer_.substr(0, end + 1);
                    buffer_.erase(0, end + 1);
                    return true;
                }
            }
            pollfd p{fd_, POLLIN, 0};
            // Each poll allows a minute of silence; output that arrives starts the minute again.
            if (::poll(&p, 1, 60000) != 1) return false;
            char chunk[4096];
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n <= 0) return false;
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }
    // Ctrl-C; the exit code.
    int Stop() {
        ::kill(pid_, SIGINT);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        waited_ = true;
        // A child ended by the signal itself gives -1, so 0 means that it handled SIGINT and
        // exited on its own.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    bool started() const { return pid_ > 0; }
    const std::string& seen() const { return seen_; }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    bool waited_ = false;
    std::string buffer_, seen_;
};

// The temporary stream closes at the end of the statement, so the text is written out before the
// caller starts to wait.
void WriteText(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

TEST(ValidateWatchTest, PrintsTheProblemsOfEveryChangeUntilStopped) {
    TempDir assets("bz-validate-watch");
    fs::copy(BUZZLINE_ASSETS_DIR, assets.path(), fs::copy_options::recursive);
    const fs::path eye = assets.path() / "templates/enemies/eye.json";
    std::ifstream in(eye, std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string from = "\"controller\": \"enemy\"";
    ASSERT_NE(good.find(from), std::string::npos);
    std::string bad = good;
    bad.replace(bad.find(from), from.size(), "\"controller\": \"nosuch\"");

    Watcher w(assets.path());
    ASSERT_TRUE(w.started());
    // The first check must be over before the file changes, or the bad text could become part of
    // the starting state.
    ASSERT_TRUE(w.WaitFor("are valid")) << w.seen();
    WriteText(eye, bad);
    ASSERT_TRUE(w.WaitFor("templates/enemies/eye.json: Model: controller: no animator named \"nosuch\"")) << w.seen();
    ASSERT_TRUE(w.WaitFor("1 problem(s)")) << w.seen();
    WriteText(eye, good);
    ASSERT_TRUE(w.WaitFor("are valid")) << w.seen();
    EXPECT_EQ(w.Stop(), 0) << "stopped with the folder valid";
}

}  // namespace
}  // namespace bz::testing
