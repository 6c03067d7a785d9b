#include "platform/appkit/SpawnProcessLauncher.h"

#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/signal_set.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <memory>

extern char** environ;

namespace tidewell::platform {
namespace {

namespace asio = boost::asio;

// True once the child is gone: reaped now, or no longer ours to wait for.
// `exited` hears its status when it was reaped here.
bool reapIfExited(pid_t child, const ProcessLauncher::Exited& exited) {
    int status = 0;
    pid_t reaped = 0;
    while ((reaped = waitpid(child, &status, WNOHANG)) == -1 && errno == EINTR) {}
    if (reaped == child && exited) exited(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return reaped != 0;
}

// Every SIGCHLD, from whichever child, is a cue to look at this one again.
void reapOnChildSignals(const std::shared_ptr<asio::signal_set>& signals, pid_t child, ProcessLauncher::Exited exited) {
    signals->async_wait([signals, child, exited = std::move(exited)](const boost::system::error_code& error, int) {
        if (!error && !reapIfExited(child, exited)) reapOnChildSignals(signals, child, exited);
    });
}

void reapOnExit(asio::io_context& context, pid_t child, ProcessLauncher::Exited exited) {
    // Debian 12's C library declares pidfd_open without C linkage, so it is called directly.
    const int exitDescriptor = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    if (exitDescriptor != -1) {
        // Readable once the child has exited.
        auto descriptor = std::make_shared<asio::posix::stream_descriptor>(context, exitDescriptor);
        descriptor->async_wait(asio::posix::stream_descriptor::wait_read,
                               [descriptor, child, exited = std::move(exited)](const boost::system::error_code&) {
                                   reapIfExited(child, exited);
                               });
        return;
    }
    // No process descriptors (a kernel before 5.3, or a sandbox that refuses them).
    auto signals = std::make_shared<asio::signal_set>(context, SIGCHLD);
    // The child may have exited before the signal set was in place.
    if (!reapIfExited(child, exited)) reapOnChildSignals(signals, child, std::move(exited));
}

}  // namespace

std::expected<void, std::error_code> SpawnProcessLauncher::launch(const std::vector<std::string>& arguments,
                                                                  Exited exited) {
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

    reapOnExit(mainActor_.context(), child, std::move(exited));
    return {};
}

}  // namespace tidewell::platform
