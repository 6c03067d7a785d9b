// One look at the running applications while blocking: the processes of a
// fixture /proc tree mapped to the desktop entries they were started from,
// once every process is known, after a thread started elsewhere (so the tree
// is listed) and while no task started or ended (so it is not); and the two
// looks that read a few processes started between them. Also the same look at this machine's own /proc,
// and the table's first look at it, where every process is new: what each
// process started on the machine costs the look after it.

#include "blocking/apps/ProcessTableRunningAppBlockingWorkspace.h"
#include "platform/appkit/LinuxProcessTable.h"
#include "platform/foundation/ProcessEnvironment.h"
#include "support/FakeProcFolder.h"
#include "support/TemporaryFolder.h"

#include "support/platform/async/ManualClock.h"

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <fstream>

namespace {

using namespace tidewell;

constexpr int entryCount = 40;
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
            std::make_shared<platform::LinuxProcessTable>(procFolder), environment_, std::nullopt, clock_);
    }

    const std::filesystem::path& procFolder() const { return proc_.root(); }
    void startThread() { proc_.startThread(); }
    // A shell that execs nothing after the look that first finds it.
    void startShell(pid_t pid) {
        proc_.add({pid, "/usr/bin/bash", {"bash"}, std::string(scopes) + "vte-spawn-1.scope"});
    }
    void end(pid_t pid) { proc_.remove(pid); }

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
BENCHMARK(BM_SteadyProcessScan)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMicrosecond);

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
BENCHMARK(BM_NewProcessScan)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_QuietProcessScan(benchmark::State& state) {
    Session session(static_cast<int>(state.range(0)));
    const auto workspace = session.workspace(session.procFolder());
    settle(*workspace);
    for (auto _ : state) benchmark::DoNotOptimize(workspace->runningApplications());
    state.counters["processes"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_QuietProcessScan)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMicrosecond);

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
