// Runs a piece of a test in a child process, so that code which might block for ever (a read
// from a FIFO) fails the test instead of hanging the suite. The wait is a guard against a
// hang, never a measure of speed: the child normally answers in milliseconds.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

namespace bz::testing {

// What fn returned in a child process, or nullopt when the child had not answered after
// guardSeconds (it is then killed) or died first.
inline std::optional<std::string> RunInChild(const std::function<std::string()>& fn, int guardSeconds = 60) {
    int out[2];
    if (::pipe(out) != 0) return std::nullopt;
    pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        ::close(out[0]);
        std::string answer = fn();
        const char* p = answer.data();
        size_t left = answer.size();
        while (left > 0) {
            ssize_t n = ::write(out[1], p, left);
            if (n <= 0) break;
            p += n;
            left -= static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(out[1]);
    std::string answer;
    bool finished = false;
    for (;;) {
        pollfd entry{out[0], POLLIN, 0};
        if (::poll(&entry, 1, guardSeconds * 1000) != 1) break;
        char buffer[4096];
        ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) {
            finished = n == 0;
            break;
        }
        answer.append(buffer, static_cast<size_t>(n));
    }
    ::close(out[0]);
    if (!finished) ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!finished || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return answer;
}

}  // namespace bz::testing
