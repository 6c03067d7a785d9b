// What start-up pays for time zones: the machine's zone and the account's,
// each run in a fresh process, since both are loaded once and then kept.
// The whole database, as reading it to find them did, is measured beside
// them, and an empty child is the floor of every run.
#include "platform/foundation/TimeZoneProvider.h"

#include <benchmark/benchmark.h>
#include <date/tz.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace tidewell::platform {
namespace {

// Runs `load` in a child of its own and waits for it.
void inFreshProcess(benchmark::State& state, const std::function<bool()>& load) {
    for (auto _ : state) {
        const pid_t child = fork();
        if (child == 0) _exit(load() ? 0 : 1);
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("no zone was loaded");
    }
}

void emptyChild(benchmark::State& state) {
    inFreshProcess(state, [] { return true; });
}
BENCHMARK(emptyChild)->Unit(benchmark::kMillisecond);

void wholeDatabase(benchmark::State& state) {
    inFreshProcess(state,
                   [] { return date::current_zone() != nullptr && date::locate_zone("Europe/Berlin") != nullptr; });
}
BENCHMARK(wholeDatabase)->Unit(benchmark::kMillisecond);

void machineAndAccountZones(benchmark::State& state) {
    inFreshProcess(state, [] {
        return TimeZoneProvider::current() != nullptr && TimeZoneProvider::zone("Europe/Berlin") != nullptr;
    });
}
BENCHMARK(machineAndAccountZones)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tidewell::platform
