#include "platform/appkit/SpawnProcessLauncher.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <cerrno>
#include <thread>

extern char** environ;

namespace tidewell::platform {

std::expected<void, std::error_code> SpawnProcessLauncher::launch(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t child = 0;
    const int result = posix_spawnp(&child, argv.front(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) return std::unexpected(std::error_code(result, std::generic_category()));

    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) == -1 && errno == EINTR) {}
    }).detach();
    return {};
}

}  // namespace tidewell::platform
