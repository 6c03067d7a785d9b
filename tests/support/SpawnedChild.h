#pragma once

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace tidewell::testing {

// A program a test starts, with a pipe to its standard input when asked; it
// is killed and reaped when the test lets go of it, however the test ends.
class SpawnedChild final {
public:
    enum class Input { inherited, piped };

    explicit SpawnedChild(std::vector<std::string> command, Input input = Input::inherited) {
        int pipe[2] = {-1, -1};
        if (input == Input::piped && ::pipe2(pipe, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        if (pipe[0] >= 0) ::posix_spawn_file_actions_adddup2(&actions, pipe[0], STDIN_FILENO);
        std::vector<char*> argv;
        for (auto& argument : command) argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        ::posix_spawn_file_actions_destroy(&actions);
        if (pipe[0] >= 0) ::close(pipe[0]);
        input_ = pipe[1];
    }
    ~SpawnedChild() {
        if (input_ >= 0) ::close(input_);
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    SpawnedChild(const SpawnedChild&) = delete;
    SpawnedChild& operator=(const SpawnedChild&) = delete;

    // -1 when it could not be started.
    pid_t pid() const { return pid_; }
    bool write(std::string_view text) const {
        return input_ >= 0 && ::write(input_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    // Still running (not yet reaped).
    bool running() {
        if (pid_ <= 0 || exited_) return false;
        exited_ = ::waitpid(pid_, &status_, WNOHANG) == pid_;
        return !exited_;
    }
    // Waits for its end; its wait status.
    int wait() {
        if (pid_ > 0 && !exited_) exited_ = ::waitpid(pid_, &status_, 0) == pid_;
        return status_;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int status_ = 0;
    bool exited_ = false;
};

// Checks `condition` until it holds or `limit` has passed; whether it held.
template <class Condition>
bool holdsWithin(std::chrono::milliseconds limit, Condition&& condition) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        ::sched_yield();
    }
    return true;
}

}  // namespace tidewell::testing
