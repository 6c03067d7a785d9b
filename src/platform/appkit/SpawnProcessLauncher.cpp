#include "platform/appkit/SpawnProcessLauncher.h"

#include <boost/asio/buffer.hpp>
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
#include <string>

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

// Reads the child's output until every writer has closed it: programs the
// child starts (a browser) may hold it long after the child has gone, and
// must never find it full.
class OutputReader final : public std::enable_shared_from_this<OutputReader> {
public:
    OutputReader(asio::io_context& context, int descriptor, ProcessLauncher::Output output)
        : pipe_(context, descriptor),
          output_(std::move(output)) {}

    void read() {
        pipe_.async_read_some(asio::buffer(chunk_),
                              [self = shared_from_this()](const boost::system::error_code& error, std::size_t length) {
                                  self->pending_.append(self->chunk_, length);
                                  self->handOnLines();
                                  if (!error) return self->read();
                                  if (error == asio::error::eof && !self->pending_.empty())
                                      self->output_(self->pending_);
                              });
    }

private:
    void handOnLines() {
        std::size_t start = 0;
        for (auto end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n', start)) {
            output_(std::string_view(pending_).substr(start, end - start));
            start = end + 1;
        }
        pending_.erase(0, start);
    }

    asio::posix::stream_descriptor pipe_;
    ProcessLauncher::Output output_;
    char chunk_[4096];
    std::string pending_;
};

}  // namespace

std::expected<void, std::error_code> SpawnProcessLauncher::launch(const std::vector<std::string>& arguments,
                                                                  Exited exited, Output output) {
    if (arguments.empty()) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    int outputPipe[2] = {-1, -1};
    if (output) {
        if (::pipe2(outputPipe, O_CLOEXEC) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return std::unexpected(std::error_code(errno, std::generic_category()));
        }
        posix_spawn_file_actions_adddup2(&actions, outputPipe[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, outputPipe[1], STDERR_FILENO);
    }
    pid_t child = 0;
    const int result = posix_spawnp(&child, argv.front(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output) ::close(outputPipe[1]);
    if (result != 0) {
        if (output) ::close(outputPipe[0]);
        return std::unexpected(std::error_code(result, std::generic_category()));
    }
    if (output) std::make_shared<OutputReader>(mainActor_.context(), outputPipe[0], std::move(output))->read();

    reapOnExit(mainActor_.context(), child, std::move(exited));
    return {};
}

}  // namespace tidewell::platform
