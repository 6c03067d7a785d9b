#include "platform/appkit/QuitSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <boost/asio/posix/stream_descriptor.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <stdexcept>

namespace tidewell::platform {
namespace {

// The pipe's end the handler writes each signal's number to; -1 while no
// `QuitSignals` lives.
std::atomic<int> signalWriter{-1};
std::array<struct sigaction, NSIG> previousActions{};

// Raised by the kernel when the program itself goes wrong; sent by others too.
constexpr std::array faultSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

bool isFault(int signal) {
    return std::ranges::find(faultSignals, signal) != faultSignals.end();
}

void setDisposition(int signal, void (*disposition)(int)) {
    struct sigaction action {};
    action.sa_handler = disposition;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

// Async-signal-safe: a write and, for a fault or the terminal's refusal, a sigaction.
void onSignal(int signal, siginfo_t* info, void*) {
    // A code above zero comes from the kernel: a fault of this program, which
    // is run again under the handling it had before, and so ends it.
    const bool fromKernel = info && info->si_code > 0;
    const int savedError = errno;
    if (isFault(signal) && fromKernel) {
        ::sigaction(signal, &previousActions[static_cast<std::size_t>(signal)], nullptr);
        if (previousActions[static_cast<std::size_t>(signal)].sa_handler == SIG_DFL) ::raise(signal);
        return;
    }
    // The terminal refused a read or write of this program in the background
    // and will refuse it again each time the call restarts, unless the signal
    // is ignored: then a write goes out and a read fails. The main actor
    // catches it again once it has acted.
    if ((signal == SIGTTIN || signal == SIGTTOU) && fromKernel) setDisposition(signal, SIG_IGN);
    const auto number = static_cast<unsigned char>(signal);
    // A full pipe already holds a note of this signal's kind or of others to act on.
    [[maybe_unused]] const auto written = ::write(signalWriter.load(), &number, 1);
    errno = savedError;
}

template <typename Visit>
void forEachRoledSignal(Visit visit) {
    for (int signal = 1; signal < NSIG; ++signal) {
        if (quitSignalRole(signal)) visit(signal);
    }
}

// On the alternate signal stack where one is set, as a sanitizer sets one: a
// stack overflow's fault then still reaches the handling it had before.
void catchSignal(int signal, struct sigaction* previous) {
    struct sigaction action {};
    action.sa_sigaction = onSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, previous);
}

// The signal again under its default action, which stops the whole program
// here (unless its process group is orphaned, where the kernel drops it as it
// would have), and caught again once the program continues.
void stopAsByDefault(int signal) {
    setDisposition(signal, SIG_DFL);
    ::raise(signal);
    catchSignal(signal, nullptr);
}

}  // namespace

std::optional<QuitSignalRole> quitSignalRole(int signal) {
    if ((signal >= SIGRTMIN && signal <= SIGRTMAX) || isFault(signal)) return QuitSignalRole::quitWhenIdle;
    switch (signal) {
        case SIGHUP:
        case SIGINT:
        case SIGQUIT:
        case SIGTERM:
            return QuitSignalRole::quitRequest;
        case SIGUSR1:
        case SIGUSR2:
        case SIGALRM:
        case SIGVTALRM:
        case SIGPROF:
        case SIGIO:
        case SIGSTKFLT:
        case SIGPWR:
        case SIGABRT:
            return QuitSignalRole::quitWhenIdle;
        case SIGTSTP:
        case SIGTTIN:
        case SIGTTOU:
            return QuitSignalRole::stopWhenIdle;
        case SIGPIPE:
        case SIGXCPU:
        case SIGXFSZ:
            return QuitSignalRole::ignored;
        default:
            return std::nullopt;
    }
}

std::string signalName(int signal) {
    if (signal >= SIGRTMIN && signal <= SIGRTMAX) return fmt::format("SIGRTMIN+{}", signal - SIGRTMIN);
    const char* abbreviation = ::sigabbrev_np(signal);
    return abbreviation ? fmt::format("SIG{}", abbreviation) : fmt::format("signal {}", signal);
}

class QuitSignals::Delivery : public std::enable_shared_from_this<Delivery> {
public:
    Delivery(boost::asio::io_context& context, int reader) : reader_(context, reader) {}

    void read(std::function<void(int)> act) {
        reader_.async_read_some(boost::asio::buffer(numbers_),
                                [self = shared_from_this(), act = std::move(act)](
                                    const boost::system::error_code& error, std::size_t count) mutable {
                                    if (error) return;
                                    for (std::size_t index = 0; index < count; ++index) act(self->numbers_[index]);
                                    self->read(std::move(act));
                                });
    }

    void close() {
        boost::system::error_code ignored;
        reader_.close(ignored);
    }

private:
    boost::asio::posix::stream_descriptor reader_;
    std::array<unsigned char, 64> numbers_{};
};

QuitSignals::QuitSignals(MainActor& mainActor, Actions actions, Logger logger)
    : actions_(std::move(actions)),
      logger_(std::move(logger)) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("no pipe for signals");
    int expected = -1;
    if (!signalWriter.compare_exchange_strong(expected, ends[1])) {
        ::close(ends[0]);
        ::close(ends[1]);
        throw std::logic_error("signals are already caught");
    }
    delivery_ = std::make_shared<Delivery>(mainActor.context(), ends[0]);
    delivery_->read([this](int signal) { act(signal); });
    forEachRoledSignal([](int signal) { catchSignal(signal, &previousActions[static_cast<std::size_t>(signal)]); });
}

QuitSignals::~QuitSignals() {
    forEachRoledSignal(
        [](int signal) { ::sigaction(signal, &previousActions[static_cast<std::size_t>(signal)], nullptr); });
    ::close(signalWriter.exchange(-1));
    delivery_->close();
}

void QuitSignals::act(int signal) {
    const auto role = quitSignalRole(signal);
    if (!role) return;
    if (*role == QuitSignalRole::quitRequest || (*role == QuitSignalRole::quitWhenIdle && !actions_.isEnforcing())) {
        actions_.requestQuit();
        return;
    }
    if (*role == QuitSignalRole::stopWhenIdle) {
        if (!actions_.isEnforcing()) {
            stopAsByDefault(signal);
            return;
        }
        catchSignal(signal, nullptr);
    }
    if (!logged_.insert(signal).second) return;
    if (*role == QuitSignalRole::ignored)
        logger_.notice("Ignored {}", Public{signalName(signal)});
    else
        logger_.notice("Ignored {} while blocking", Public{signalName(signal)});
}

}  // namespace tidewell::platform
