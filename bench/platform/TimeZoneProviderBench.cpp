// What start-up pays for time zones: the machine's zone and the account's,
// each run in a fresh process, since both are loaded once and then kept. The
// zone library reads the leap seconds and walks the whole zone folder on the
// first zone it loads, whichever way it is asked. An empty child is the floor
// of every run. Times are the child's processor time.
#include "platform/foundation/TimeZoneProvider.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace tidewell::platform {
namespace {

double seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// Runs `load` in a child of its own and counts the processor time the child
// used, which a busy machine does not inflate as it does the wall clock.
void inFreshProcess(benchmark::State& state, const std::function<bool()>& load) {
    for (auto _ : state) {
        const pid_t child = fork();
        if (child == 0) _exit(load() ? 0 : 1);
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("no zone was loaded");
        state.SetIterationTime(seconds(usage.ru_utime) + seconds(usage.ru_stime));
    }
}

void emptyChild(benchmark::State& state) {
    inFreshProcess(state, [] { return true; });
}
BENCHMARK(emptyChild)->UseManualTime()->Unit(benchmark::kMillisecond);

void machineAndAccountZones(benchmark::State& state) {
    inFreshProcess(state, [] {
        return TimeZoneProvider::current() != nullptr && TimeZoneProvider::zone("Europe/Berlin") != nullptr;
    });
}
BENCHMARK(machineAndAccountZones)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tidewell::platform
