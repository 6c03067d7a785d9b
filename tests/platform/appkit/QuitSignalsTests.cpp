#include "platform/appkit/QuitSignals.h"

#include "support/platform/logging/MemoryLogSink.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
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
