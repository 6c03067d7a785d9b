// What the signed-in program costs while nothing happens: processor time and
// wake-ups over a minute, resident memory and threads, with its seven
// connections to the deployment, its page closed, and its page open in a
// browser with the popover shown on the focus or the settings tab, or with the
// component board presented over it; and with its page closed while a focus
// session blocks the sites and the one application chosen for its blocklist;
// and, as their floor, a process that only sleeps on a one-second timer.
// Each run lists its threads' own figures on the standard error, and counts the
// processes of this user that started meanwhile: each is one the program reads
// whole while it blocks applications, so the count says how busy the machine was. Run it with a
// Secret Service of its own, three times each, through bench/app/measure-idle.sh.
//
// TIDEWELL_IDLE_ATTACH names a tool that takes `-p <pid>` and ends on SIGINT
// ("strace -f -c -o idle.strace", "perf record -g -o idle.perf"): it watches
// the program for the measured minute (see SmokeRun.h for a shorter one).
#include "SmokeRun.h"
#include "app/MenuBarPage.h"
#include "app/SignedInApp.h"

#include "platform/appkit/LinuxProcessTable.h"
#include "platform/appkit/MainActorSteps.h"
#include "platform/async/RepeatingTimer.h"
#include "platform/async/SystemClock.h"
#include "support/ProcessStatus.h"

#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace tidewell::bench {
namespace {

using namespace std::chrono_literals;

// Long enough for the start-up's own work to end: the first loads, the
// page's fonts and styles, the first renders.
constexpr auto settle = 5s;
// Longer than the benchmark: the session blocks throughout.
constexpr auto blockingSession = 50min;

struct IdleCase {
    std::string name;
    std::optional<PopoverShown> shown;
    bool blocking = false;
};

// The tool TIDEWELL_IDLE_ATTACH names, watching `pid` until this goes.
class AttachedTool final {
public:
    explicit AttachedTool(const std::string& pid) {
        const char* command = std::getenv("TIDEWELL_IDLE_ATTACH");
        if (command == nullptr || *command == '\0') return;
        std::vector<std::string> words;
        std::istringstream split(command);
        for (std::string word; split >> word;) words.push_back(word);
        words.insert(words.end(), {"-p", pid});
        std::vector<char*> argv;
        for (auto& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error(std::string("could not start ") + argv[0]);
    }
    AttachedTool(const AttachedTool&) = delete;
    AttachedTool& operator=(const AttachedTool&) = delete;
    ~AttachedTool() {
        if (pid_ <= 0) return;
        kill(pid_, SIGINT);
        waitpid(pid_, nullptr, 0);
    }

private:
    pid_t pid_ = -1;
};

// This user's processes that a look at the process table each second finds new.
class NewProcesses final {
public:
    NewProcesses() {
        look();
        count_ = 0;
    }

    void look() {
        std::set<std::pair<pid_t, std::uint64_t>> running;
        for (const auto& process : table_.processes()) running.emplace(process->pid, process->startTime);
        for (const auto& process : running) count_ += known_.contains(process) ? 0 : 1;
        known_ = std::move(running);
    }
    // Since the first look.
    long count() const { return count_; }

private:
    platform::LinuxProcessTable table_;
    std::set<std::pair<pid_t, std::uint64_t>> known_;
    long count_ = 0;
};

double perMinute(double amount) {
    return amount * 60.0 / static_cast<double>(idleWindow().count());
}

// Each thread's share of the window, the main thread's among the counters.
void reportThreads(benchmark::State& state, const std::string& caseName, const std::string& pid,
                   const std::vector<testing::ThreadFigures>& before,
                   const std::vector<testing::ThreadFigures>& after) {
    std::map<std::string, testing::ThreadFigures> earlier;
    for (const auto& thread : before) earlier[thread.id] = thread;
    double cpuSeconds = 0;
    long wakeUps = 0;
    std::fprintf(stderr, "%s: %-8s %-16s %12s %12s\n", caseName.c_str(), "thread", "name", "cpu ms/min",
                 "wake-ups/min");
    for (const auto& thread : after) {
        const testing::ThreadFigures start =
            earlier.contains(thread.id) ? earlier[thread.id] : testing::ThreadFigures{thread.id, thread.name, 0, 0};
        const double threadCpu = thread.cpuSeconds - start.cpuSeconds;
        const long threadWakeUps = thread.wakeUps - start.wakeUps;
        cpuSeconds += threadCpu;
        wakeUps += threadWakeUps;
        std::fprintf(stderr, "%s: %-8s %-16s %12.2f %12.0f\n", caseName.c_str(),
                     (thread.id == pid ? "main" : thread.id).c_str(), thread.name.c_str(),
                     perMinute(threadCpu) * 1000.0, perMinute(static_cast<double>(threadWakeUps)));
        if (thread.id == pid) {
            state.counters["main_cpu_ms_per_minute"] = perMinute(threadCpu) * 1000.0;
            state.counters["main_wakeups_per_minute"] = perMinute(static_cast<double>(threadWakeUps));
        }
    }
    state.counters["cpu_ms_per_minute"] = perMinute(cpuSeconds) * 1000.0;
    state.counters["wakeups_per_minute"] = perMinute(static_cast<double>(wakeUps));
}

// Lets the program settle, then measures its next minute.
void measureMinute(benchmark::State& state, const std::string& caseName, const std::string& pid,
                   platform::MainActor& mainActor) {
    platform::runSteps(mainActor, pause(settleTime(settle)));
    platform::SystemClock clock(mainActor);
    const auto newProcesses = std::make_shared<NewProcesses>();
    const auto before = testing::processThreads(pid);
    {
        const auto looks = platform::RepeatingTimer::startAligned<NewProcesses>(
            clock, 1s, newProcesses, [](NewProcesses& processes, auto) { processes.look(); });
        const AttachedTool tool(pid);
        platform::runSteps(mainActor, pause(idleWindow()));
    }
    reportThreads(state, caseName, pid, before, testing::processThreads(pid));
    state.counters["new_processes_per_minute"] = perMinute(static_cast<double>(newProcesses->count()));
    state.counters["resident"] = benchmark::Counter(testing::processResidentBytes(pid), benchmark::Counter::kDefaults,
                                                    benchmark::Counter::kIs1024);
    state.counters["threads"] = testing::processThreadCount(pid);
}

void measureIdle(benchmark::State& state, IdleCase idle) {
    SignedInApp app;
    platform::MainActor mainActor;
    std::optional<testing::HeadlessChromium> browser;
    if (idle.shown) {
        browser.emplace(mainActor.context());
        platform::runSteps(mainActor, [&]() -> boost::asio::awaitable<void> {
            co_await showMenuBarPage(*browser, app.pageAskedFor(), *idle.shown);
        }());
    }
    if (idle.blocking) app.setFocusSession(blockingSession);
    measureMinute(state, idle.name, app.process(), mainActor);
}

void IdleSignedIn(benchmark::State& state, IdleCase idle) {
    for (auto _ : state) {
        try {
            measureIdle(state, idle);
        } catch (const std::exception& failure) {
            state.SkipWithError(failure.what());
        }
    }
}
// The floor of every figure above, in the same run: a process of its own
// whose main actor only sleeps on a one-second timer.
void IdleFloor(benchmark::State& state) {
    for (auto _ : state) {
        const pid_t child = fork();
        if (child == 0) {
            platform::MainActor mainActor;
            platform::SystemClock clock(mainActor);
            const auto owner = std::make_shared<int>(0);
            const auto timer = platform::RepeatingTimer::startAligned<int>(clock, 1s, owner, [](int&, auto) {});
            mainActor.run();
            _exit(0);
        }
        platform::MainActor mainActor;
        measureMinute(state, "one_second_timer", std::to_string(child), mainActor);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
}
BENCHMARK(IdleFloor)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(IdleSignedIn, page_closed, IdleCase{"page_closed", std::nullopt, false})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(IdleSignedIn, page_closed_blocking_one_app,
                  IdleCase{"page_closed_blocking_one_app", std::nullopt, true})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(IdleSignedIn, popover_on_focus_tab, IdleCase{"popover_on_focus_tab", PopoverShown::focusTab, false})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(IdleSignedIn, popover_on_settings_tab,
                  IdleCase{"popover_on_settings_tab", PopoverShown::settingsTab, false})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(IdleSignedIn, component_board_open,
                  IdleCase{"component_board_open", PopoverShown::componentBoard, false})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tidewell::bench
