#include "platform/appkit/QuitSignals.h"

#include "support/platform/logging/MemoryLogSink.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell::platform {
namespace {

using namespace std::chrono_literals;

// Every signal whose default action ends a process (signal(7)), each with
// what it does while something is enforced and while nothing is.
enum class Expected { quitsOrRefuses, quitsWhenIdle, neverQuits };

struct SignalCase {
    int signal;
    Expected expected;
};

std::vector<SignalCase> terminatingSignals() {
    std::vector<SignalCase> cases = {
        {SIGHUP, Expected::quitsOrRefuses},  {SIGINT, Expected::quitsOrRefuses},   {SIGQUIT, Expected::quitsOrRefuses},
        {SIGTERM, Expected::quitsOrRefuses}, {SIGUSR1, Expected::quitsWhenIdle},   {SIGUSR2, Expected::quitsWhenIdle},
        {SIGALRM, Expected::quitsWhenIdle},  {SIGVTALRM, Expected::quitsWhenIdle}, {SIGPROF, Expected::quitsWhenIdle},
        {SIGIO, Expected::quitsWhenIdle},    {SIGSTKFLT, Expected::quitsWhenIdle}, {SIGPWR, Expected::quitsWhenIdle},
        {SIGABRT, Expected::quitsWhenIdle},  {SIGSEGV, Expected::quitsWhenIdle},   {SIGBUS, Expected::quitsWhenIdle},
        {SIGFPE, Expected::quitsWhenIdle},   {SIGILL, Expected::quitsWhenIdle},    {SIGTRAP, Expected::quitsWhenIdle},
        {SIGSYS, Expected::quitsWhenIdle},   {SIGPIPE, Expected::neverQuits},      {SIGXCPU, Expected::neverQuits},
        {SIGXFSZ, Expected::neverQuits},
    };
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) cases.push_back({signal, Expected::quitsWhenIdle});
    return cases;
}

class QuitSignalsTest : public ::testing::Test {
protected:
    // Runs the main actor until `holds`, or gives up after a generous while.
    bool runUntil(const std::function<bool()>& holds) {
        const auto giveUp = std::chrono::steady_clock::now() + 10s;
        while (!holds()) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            mainActor.context().restart();
            mainActor.context().run_one_for(100ms);
        }
        return true;
    }

    MainActor mainActor;
    std::shared_ptr<MemoryLogSink> logs = std::make_shared<MemoryLogSink>();
};

TEST_F(QuitSignalsTest, EverySignalThatWouldEndTheProgramGoesThroughTheGuardAndIsLoggedOncePerKind) {
    for (const bool enforcing : {true, false}) {
        for (const auto& [signal, expected] : terminatingSignals()) {
            SCOPED_TRACE(signalName(signal) + (enforcing ? " while enforcing" : " while idle"));
            logs = std::make_shared<MemoryLogSink>();
            int quitRequests = 0;
            const QuitSignals signals(
                mainActor, {.requestQuit = [&] { ++quitRequests; }, .isEnforcing = [&] { return enforcing; }},
                Logger("test", "Application", logs));

            // Twice, then SIGINT, a quit request, which shows that both were acted on: a
            // signal raised in this thread is handled before `raise` returns, in order.
            ASSERT_EQ(::raise(signal), 0);
            ASSERT_EQ(::raise(signal), 0);
            ASSERT_EQ(::raise(SIGINT), 0);
            const bool quits =
                expected == Expected::quitsOrRefuses || (expected == Expected::quitsWhenIdle && !enforcing);
            const int requests = (quits ? 2 : 0) + 1;
            ASSERT_TRUE(runUntil([&] { return quitRequests >= requests; }));
            mainActor.runUntilIdle();
            EXPECT_EQ(quitRequests, requests);
            const auto messages = logs->messages();
            EXPECT_EQ(messages.size(), quits ? 0U : 1U);
            for (const auto& message : messages) EXPECT_NE(message.find(signalName(signal)), std::string::npos);
        }
    }
}

// In a child of its own process group (the kernel drops a stop sent to an
// orphaned one): `signal` twice, then SIGINT. Exits 0 when the quit request
// and the log show that all three were acted on.
[[noreturn]] void raiseInChild(int signal, bool enforcing) {
    ::setpgid(0, 0);
    MainActor mainActor;
    const auto logs = std::make_shared<MemoryLogSink>();
    int quitRequests = 0;
    {
        const QuitSignals signals(mainActor,
                                  {.requestQuit = [&] { ++quitRequests; }, .isEnforcing = [&] { return enforcing; }},
                                  Logger("test", "Application", logs));
        ::raise(signal);
        ::raise(signal);
        ::raise(SIGINT);
        const auto giveUp = std::chrono::steady_clock::now() + 10s;
        while (quitRequests == 0 && std::chrono::steady_clock::now() < giveUp) mainActor.context().run_one_for(100ms);
    }
    const bool loggedOnce =
        logs->messages() == std::vector<std::string>{"Ignored " + signalName(signal) + " while blocking"};
    ::_exit(quitRequests == 1 && loggedOnce == enforcing ? 0 : 1);
}

TEST_F(QuitSignalsTest, TheTerminalsStopSignalsStopTheProgramOnlyWhileNothingIsEnforced) {
    for (const bool enforcing : {true, false}) {
        for (const int signal : {SIGTSTP, SIGTTIN, SIGTTOU}) {
            SCOPED_TRACE(signalName(signal) + (enforcing ? " while enforcing" : " while idle"));
            EXPECT_EQ(quitSignalRole(signal), QuitSignalRole::stopWhenIdle);
            const pid_t child = ::fork();
            ASSERT_NE(child, -1);
            if (child == 0) raiseInChild(signal, enforcing);

            // Stopped by each of the two, and caught again once continued; or never stopped.
            int stops = 0;
            int status = 0;
            while (::waitpid(child, &status, WUNTRACED) == child && WIFSTOPPED(status)) {
                EXPECT_EQ(WSTOPSIG(status), signal);
                ++stops;
                ::kill(child, SIGCONT);
            }
            EXPECT_EQ(stops, enforcing ? 0 : 2);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        }
    }
}

// A job of its own session writes to the session's terminal from the
// background, with the terminal's "tostop" set. Exits 0 when the write went
// out and the SIGTTOU the kernel raised for it was ignored and logged; 3 when
// the job neither ended nor exited within a generous while (the kernel
// restarts the write, raising the signal again, for as long as it is caught).
[[noreturn]] void writeFromTheBackgroundOfANewSession() {
    ::setsid();
    const int controller = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (controller < 0 || ::grantpt(controller) != 0 || ::unlockpt(controller) != 0) ::_exit(4);
    // The session's first terminal becomes its controlling one, with the session's group in front.
    const int terminal = ::open(::ptsname(controller), O_RDWR);
    termios settings{};
    if (terminal < 0 || ::tcgetattr(terminal, &settings) != 0) ::_exit(4);
    settings.c_lflag |= TOSTOP;
    ::tcsetattr(terminal, TCSANOW, &settings);

    const pid_t job = ::fork();
    if (job == 0) {
        ::setpgid(0, 0);
        MainActor mainActor;
        const auto logs = std::make_shared<MemoryLogSink>();
        const QuitSignals signals(mainActor, {.requestQuit = [] {}, .isEnforcing = [] { return true; }},
                                  Logger("test", "Application", logs));
        const bool written = ::write(terminal, "x", 1) == 1;
        const auto giveUp = std::chrono::steady_clock::now() + 10s;
        while (logs->messages().empty() && std::chrono::steady_clock::now() < giveUp)
            mainActor.context().run_one_for(100ms);
        ::_exit(written && logs->messages() == std::vector<std::string>{"Ignored SIGTTOU while blocking"} ? 0 : 1);
    }
    const int jobEnd = static_cast<int>(::syscall(SYS_pidfd_open, job, 0));
    pollfd ended{.fd = jobEnd, .events = POLLIN, .revents = 0};
    if (::poll(&ended, 1, 20'000) != 1) {
        ::kill(job, SIGKILL);
        ::_exit(3);
    }
    int status = 0;
    ::waitpid(job, &status, 0);
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 2);
}

TEST_F(QuitSignalsTest, AWriteToTheTerminalFromTheBackgroundGoesOutWhileEnforcing) {
    const pid_t session = ::fork();
    ASSERT_NE(session, -1);
    if (session == 0) writeFromTheBackgroundOfANewSession();
    int status = 0;
    ASSERT_EQ(::waitpid(session, &status, 0), session);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Grows the stack until it overflows; the volatile limit is never reached.
volatile int deepestCall = -1;
int overflowTheStack(int depth) {
    volatile char frame[1024] = {};
    frame[0] = static_cast<char>(depth);
    if (depth == deepestCall) return 0;
    return overflowTheStack(depth + 1) + frame[0];
}

// A report made on a stack of its own, as a sanitizer's is.
void reportOverflowsOnTheAlternateStack() {
    static std::array<char, 64 * 1024> alternate;
    const stack_t stack{.ss_sp = alternate.data(), .ss_flags = 0, .ss_size = alternate.size()};
    ::sigaltstack(&stack, nullptr);
    struct sigaction report {};
    report.sa_handler = [](int) {
        constexpr std::string_view message = "overflow reported\n";
        [[maybe_unused]] const auto written = ::write(STDERR_FILENO, message.data(), message.size());
        ::_exit(3);
    };
    report.sa_flags = SA_ONSTACK;
    ::sigemptyset(&report.sa_mask);
    ::sigaction(SIGSEGV, &report, nullptr);
}

TEST_F(QuitSignalsTest, AStackOverflowStillReachesTheHandlingOnTheAlternateStack) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    const QuitSignals::Actions actions{.requestQuit = [] {}, .isEnforcing = [] { return true; }};
    EXPECT_DEATH(
        {
            reportOverflowsOnTheAlternateStack();
            QuitSignals signals(mainActor, actions, Logger("test", "Application", logs));
            overflowTheStack(0);
        },
        "overflow reported");
}

TEST_F(QuitSignalsTest, AFaultOfTheProgramItselfStillEndsIt) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH(
        {
            QuitSignals signals(mainActor, {.requestQuit = [] {}, .isEnforcing = [] { return true; }},
                                Logger("test", "Application", logs));
            void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            *static_cast<volatile int*>(page) = 1;
        },
        "");
}

TEST(QuitSignalNameTest, NamesSignalsAsKillDoes) {
    EXPECT_EQ(signalName(SIGUSR1), "SIGUSR1");
    EXPECT_EQ(signalName(SIGRTMIN + 3), "SIGRTMIN+3");
}

}  // namespace
}  // namespace tidewell::platform
