// One look at the running applications while blocking: the processes of a
// fixture /proc tree mapped to the desktop entries they were started from,
// once every process is known, after a thread started elsewhere (so the tree
// is listed) and while no task started or ended (so it is not); and the two
// looks that read a few processes started between them; the look after a
// process exec'd, and a minute of looks while processes start at three rates.
// Also the same look at this machine's own /proc,
// and the table's first look at it, where every process is new: what each
// process started on the machine costs the look after it.

#include "SmokeRun.h"
#include "blocking/apps/ProcessTableRunningAppBlockingWorkspace.h"
#include "platform/appkit/LinuxProcessTable.h"
#include "platform/foundation/ProcessEnvironment.h"
#include "support/FakeProcFolder.h"
#include "support/TemporaryFolder.h"

#include "support/platform/async/ManualClock.h"

#include <time.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>

namespace {

using namespace tidewell;

constexpr int entryCount = 40;
// Processes in the session that the looks read, a twentieth on a smoke run.
const int sessionProcessCount = bench::fullOrSmoke(1000, 50);
constexpr std::string_view scopes = "/user.slice/user-1000.slice/user@1000.service/app.slice/";

// Installed entries, and a session where most processes are shells, helpers
// and services that match none of them.
class Session {
public:
    explicit Session(int processCount) : proc_(folder_ / "proc") {
        environment_.set("HOME", folder_.path().string());
        environment_.set("XDG_DATA_HOME", (folder_ / "data").string());
        environment_.set("XDG_DATA_DIRS", (folder_ / "system").string());
        environment_.set("PATH", (folder_ / "bin").string());
        std::filesystem::create_directories(folder_ / "data" / "applications");
        std::filesystem::create_directories(folder_ / "bin");
        for (int index = 0; index < entryCount; ++index) {
            const auto program = folder_ / "bin" / fmt::format("app{}", index);
            std::ofstream(program) << "#!/bin/sh\n";
            std::ofstream(folder_ / "data" / "applications" / fmt::format("org.example.App{}.desktop", index))
                << "[Desktop Entry]\nType=Application\nName=App " << index << "\nExec=" << program.string() << " %U\n";
        }
        for (int index = 0; index < processCount; ++index) {
            const pid_t pid = 1000 + index;
            const int app = index % entryCount;
            switch (index % 4) {
                case 0:
                    proc_.add({pid, "/usr/bin/bash", {"bash"}, fmt::format("{}vte-spawn-{}.scope", scopes, index)});
                    break;
                case 1:
                    proc_.add({pid,
                               "/usr/lib/systemd/systemd",
                               {"/lib/systemd/systemd", "--user"},
                               "/user.slice/user-1000.slice/user@1000.service/init.scope"});
                    break;
                case 2:
                    proc_.add({pid,
                               folder_ / "bin" / fmt::format("app{}", app),
                               {fmt::format("app{}", app)},
                               fmt::format("{}app-gnome-org.example.App{}-{}.scope", scopes, app, index)});
                    break;
                default:
                    proc_.add({pid,
                               "/usr/bin/python3",
                               {"/usr/bin/python3", "/usr/libexec/indicator.py"},
                               "/user.slice/user-1000.slice/session-2.scope"});
                    break;
            }
        }
    }

    std::shared_ptr<ProcessTableRunningAppBlockingWorkspace> workspace(const std::filesystem::path& procFolder) {
        return ProcessTableRunningAppBlockingWorkspace::create(
            std::make_shared<platform::LinuxProcessTable>(procFolder, DesktopEntryProcessMatcher::argumentsOfProgramAt),
            environment_, std::nullopt, clock_);
    }

    const std::filesystem::path& procFolder() const { return proc_.root(); }
    void startThread() { proc_.startThread(); }
    // A shell that execs nothing after the look that first finds it.
    void startShell(pid_t pid) {
        proc_.add({pid, "/usr/bin/bash", {"bash"}, std::string(scopes) + "vte-spawn-1.scope"});
    }
    void end(pid_t pid) { proc_.remove(pid); }
    // A shell of the session that execs an installed application, or the
    // application that execs the shell again.
    void exec(pid_t pid, bool intoApplication) {
        if (intoApplication) {
            const auto program = folder_ / "bin" / "app1";
            // As the exec opens it.
            std::ifstream{program};
            proc_.write({pid, program, {"app1"}, std::string(scopes) + "vte-spawn-1.scope"});
        } else
            proc_.write({pid, "/usr/bin/bash", {"bash"}, std::string(scopes) + "vte-spawn-1.scope"});
    }

private:
    testing::TemporaryFolder folder_;
    testing::FakeProcFolder proc_;
    platform::InMemoryProcessEnvironment environment_;
    platform::ManualClock clock_{platform::Clock::TimePoint{}};
};

// A new process is read at the first two looks; the ones after them are the steady state.
void settle(ProcessTableRunningAppBlockingWorkspace& workspace) {
    for (int look = 0; look < 2; ++look) benchmark::DoNotOptimize(workspace.runningApplications());
}

void BM_SteadyProcessScan(benchmark::State& state) {
    Session session(static_cast<int>(state.range(0)));
    const auto workspace = session.workspace(session.procFolder());
    settle(*workspace);
    for (auto _ : state) {
        state.PauseTiming();
        session.startThread();
        state.ResumeTiming();
        benchmark::DoNotOptimize(workspace->runningApplications());
    }
    state.counters["processes"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_SteadyProcessScan)->Arg(sessionProcessCount)->Arg(4000)->Arg(16000)->Unit(benchmark::kMicrosecond);

// Processes that start between two looks, each found by the first and looked
// at once more by the second, then ended.
void BM_NewProcessScan(benchmark::State& state) {
    constexpr int started = 4;
    Session session(static_cast<int>(state.range(0)));
    const auto workspace = session.workspace(session.procFolder());
    settle(*workspace);
    pid_t next = 1000000;
    for (auto _ : state) {
        state.PauseTiming();
        for (int index = 0; index < started; ++index) session.startShell(next + index);
        state.ResumeTiming();
        settle(*workspace);
        state.PauseTiming();
        for (int index = 0; index < started; ++index) session.end(next + index);
        next += started;
        benchmark::DoNotOptimize(workspace->runningApplications());
        state.ResumeTiming();
    }
    state.counters["processes"] = static_cast<double>(state.range(0));
    state.counters["started"] = started;
}
BENCHMARK(BM_NewProcessScan)->Arg(sessionProcessCount)->Unit(benchmark::kMicrosecond);

void BM_QuietProcessScan(benchmark::State& state) {
    Session session(static_cast<int>(state.range(0)));
    const auto workspace = session.workspace(session.procFolder());
    settle(*workspace);
    for (auto _ : state) benchmark::DoNotOptimize(workspace->runningApplications());
    state.counters["processes"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_QuietProcessScan)->Arg(sessionProcessCount)->Arg(4000)->Arg(16000)->Unit(benchmark::kMicrosecond);

bool runs(const std::vector<std::shared_ptr<RunningAppBlockingApplication>>& applications, std::string_view id) {
    return std::ranges::any_of(applications,
                               [id](const auto& application) { return application->bundleIdentifier() == id; });
}

// The look a second after a process of the session exec'd an installed
// application (or the shell again) while no task started or ended: the steady
// state with exec detection. "found" is the share of execs of the
// application that the look saw.
void BM_ScanAfterExec(benchmark::State& state) {
    Session session(static_cast<int>(state.range(0)));
    const auto workspace = session.workspace(session.procFolder());
    settle(*workspace);
    // The first shell of the session, long settled.
    constexpr pid_t shell = 1000;
    bool intoApplication = true;
    std::int64_t found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        session.exec(shell, intoApplication);
        state.ResumeTiming();
        const auto applications = workspace->runningApplications();
        state.PauseTiming();
        // Only the shell ever runs app 1 (the session runs the even ones).
        if (intoApplication && runs(applications, "org.example.App1")) ++found;
        intoApplication = !intoApplication;
        state.ResumeTiming();
    }
    state.counters["processes"] = static_cast<double>(state.range(0));
    state.counters["found"] = static_cast<double>(found) / static_cast<double>((state.iterations() + 1) / 2);
}
BENCHMARK(BM_ScanAfterExec)->Arg(sessionProcessCount)->Unit(benchmark::kMicrosecond);

double threadCpuMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The program's own processor time in an idle minute, page closed and not
// blocking, as bench/app/measure-idle.sh measured it on a busy machine.
constexpr double idleCpuMillisecondsPerMinute = 6.4;

// A minute of blocking at 1,000 processes: the look at each of its 60
// seconds, while `state.range(0)` processes a minute start (spread evenly;
// each a shell that runs for two looks). The time shown is one minute's
// looks; "times_idle" is the program's blocking minute over its idle one.
void BM_BlockingMinute(benchmark::State& state) {
    const auto startsPerMinute = static_cast<int>(state.range(0));
    Session session(sessionProcessCount);
    const auto workspace = session.workspace(session.procFolder());
    settle(*workspace);
    pid_t next = 1000000;
    std::vector<std::vector<pid_t>> startedAt(60);
    double cpu = 0;
    for (auto _ : state) {
        double wall = 0;
        for (int second = 0; second < 60; ++second) {
            for (const pid_t pid : startedAt[(second + 58) % 60]) session.end(pid);
            auto& started = startedAt[second];
            started.clear();
            const int count = (second + 1) * startsPerMinute / 60 - second * startsPerMinute / 60;
            for (int index = 0; index < count; ++index) {
                started.push_back(next);
                session.startShell(next++);
            }
            const double cpuBefore = threadCpuMilliseconds();
            const auto wallBefore = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(workspace->runningApplications());
            wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
            cpu += threadCpuMilliseconds() - cpuBefore;
        }
        state.SetIterationTime(wall);
    }
    const double cpuPerMinute = cpu / static_cast<double>(state.iterations());
    state.counters["cpu_ms_per_minute"] = cpuPerMinute;
    state.counters["times_idle"] = (idleCpuMillisecondsPerMinute + cpuPerMinute) / idleCpuMillisecondsPerMinute;
}
BENCHMARK(BM_BlockingMinute)
    ->Arg(0)
    ->Arg(bench::fullOrSmoke(100, 5))
    ->Arg(bench::fullOrSmoke(800, 40))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_SteadyProcessScanOfThisMachine(benchmark::State& state) {
    Session session(0);
    const auto workspace = session.workspace("/proc");
    settle(*workspace);
    for (auto _ : state) benchmark::DoNotOptimize(workspace->runningApplications());
    state.counters["processes"] = static_cast<double>(platform::LinuxProcessTable().processes().size());
}
BENCHMARK(BM_SteadyProcessScanOfThisMachine)->Unit(benchmark::kMicrosecond);

void BM_FirstLookAtThisMachine(benchmark::State& state) {
    std::size_t listed = 0;
    for (auto _ : state) {
        platform::LinuxProcessTable table;
        listed = table.processes().size();
    }
    state.counters["listed"] = static_cast<double>(listed);
    state.counters["entries"] =
        static_cast<double>(std::ranges::count_if(std::filesystem::directory_iterator("/proc"), [](const auto& entry) {
            const auto name = entry.path().filename().string();
            return std::ranges::all_of(
                name, [](char character) { return std::isdigit(static_cast<unsigned char>(character)); });
        }));
}
BENCHMARK(BM_FirstLookAtThisMachine)->Unit(benchmark::kMicrosecond);

}  // namespace
