/*
 * Starts a headless Chromium with posix_spawn in a process group of its own, with its output sent
 * to a log or discarded and, when asked, a debugging pipe on descriptors 3 and 4. The destructor
 * signals the whole group and waits for the browser. Before signalling, it finds the
 * single-instance socket folder through the profile's link and deletes that folder afterwards.
 * program picks the binary, and available checks that the binary can be run.
 */
#include "support/browser/ChromiumProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

extern char** environ;

namespace tidewell::testing {

std::filesystem::path ChromiumProcess::program() {
    // Lets a test of the page tests' own set-up stand in for a machine without the browser.
    if (const char* chosen = std::getenv("TIDEWELL_CHROMIUM")) return chosen;
    return std::filesystem::exists("/usr/lib/chromium/chromium") ? "/usr/lib/chromium/chromium" : "/usr/bin/chromium";
}

bool ChromiumProcess::available() {
    // access with X_OK checks that the chosen path exists and may be executed by this process's
    // real user.
    return access(program().c_str(), X_OK) == 0;
}

namespace {

// Chromium keeps its single-instance socket in a temporary folder of its own,
// named through a link in the profile, and leaves that folder behind when it
// is ended.
std::filesystem::path singletonFolder(const std::filesystem::path& profile) {
    std::error_code error;
    const auto socket = std::filesystem::read_symlink(profile / "SingletonSocket", error);
    if (error) return {};
    const auto folder = socket.parent_path();
    // Only a folder carrying Chromium's prefix is returned, so a link pointing anywhere else never
    // leads the destructor to delete an unrelated folder.
    return folder.filename().string().starts_with("org.chromium.Chromium.") ? folder : std::filesystem::path{};
}

}  // namespace

ChromiumProcess::ChromiumProcess(const Options& options) : profile_(options.profile) {
    std::vector<std::string> arguments{program().string(),
                                       "--headless",
                                       "--disable-gpu",
                                       "--disable-quic",
                                       "--no-first-run",
                                       "--disable-background-networking",
                                       "--disable-component-update",
                                       "--disable-sync",
                                       "--user-data-dir=" + options.profile.string()};
    // Chromium's sandbox refuses to start as root, which is how CI runs.
    if (geteuid() == 0) arguments.emplace_back("--no-sandbox");
    arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of arguments, so arguments must not change until the spawn, or
    // those pointers would go stale.
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = options.environment.value_or(std::vector<std::string>{});
    std::vector<char*> envp;
    for (auto& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);

    const std::string log = options.log.empty() ? "/dev/null" : options.log.string();
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The log is created or emptied with mode 0600, and standard error is then duplicated onto it
    // so both streams go to one file.
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
    if (options.debuggingPipe) {
        // With --remote-debugging-pipe, Chromium reads commands from descriptor 3 and writes
        // replies to descriptor 4, so the caller's two ends are placed there.
        posix_spawn_file_actions_adddup2(&files, options.debuggingPipe->first, 3);
        posix_spawn_file_actions_adddup2(&files, options.debuggingPipe->second, 4);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // A process group of 0 makes the child lead a new group named after its own pid, which is what
    // lets the destructor's kill(-pid) reach every helper.
    posix_spawnattr_setpgroup(&attributes, 0);
    const int spawned = posix_spawn(&process_, argv.front(), &files, &attributes, argv.data(),
                                    options.environment ? envp.data() : environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) {
        // A throwing constructor means the destructor never runs, so no signal is sent to a
        // process that was never started.
        process_ = -1;
        throw std::runtime_error("Chromium did not start");
    }
}

ChromiumProcess::~ChromiumProcess() {
    const auto leftBehind = singletonFolder(profile_);
    // A negative pid sends SIGTERM to the whole process group, helpers and any native host
    // included; waitpid then reaps only the browser itself.
    kill(-process_, SIGTERM);
    waitpid(process_, nullptr, 0);
    std::error_code ignored;
    if (!leftBehind.empty()) std::filesystem::remove_all(leftBehind, ignored);
}

}  // namespace tidewell::testing
