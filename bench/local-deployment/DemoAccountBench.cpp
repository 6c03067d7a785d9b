// What one small mutation costs the local deployment on a large account: a
// timer-mode toggle, on an account whose three blocklists hold 512, 2,048 and
// 8,192 sites (the last as many as the limits allow, each blocklist just
// under 1 MiB) and whose routines each name every blocklist, against its
// floor: the atomic, synced write of the same file alone, which a mutation
// must wait for before it is acknowledged. And a storm of toggles from one
// client, as the deployment takes them: those that come while a write is
// under way share the next, so the bytes written per toggle fall with the
// storm's size. And the routines' value text of the same account.
#include "DemoAccount.h"
#include "DemoAccountSeed.h"
#include "DemoAccountWriter.h"
#include "SmokeRun.h"
#include "platform/foundation/OwnedFile.h"

#include "support/platform/async/ManualClock.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tidewell::localdeployment {
namespace {

constexpr int sitesAtTheLimit = 8192;

// The demo account with every blocklist holding `sites` sites of 115
// characters (8,192 of them make a document just under 1 MiB), every filter
// selected, and every routine naming every blocklist on every day.
nlohmann::json largeAccount(int sites) {
    nlohmann::json account = demoAccountSeed();
    nlohmann::json blocklistIds = nlohmann::json::array();
    nlohmann::json filterIds = nlohmann::json::array();
    for (const nlohmann::json& filter : account["filters"]) filterIds.push_back(filter["_id"]);
    for (nlohmann::json& blocklist : account["blocklists"]) {
        blocklistIds.push_back(blocklist["_id"]);
        blocklist["selectedFilters"] = filterIds;
        nlohmann::json& urls = blocklist["urls"] = nlohmann::json::array();
        for (int site = 0; site < sites; ++site)
            urls.push_back(fmt::format("{}-{:06}.{}.example.com", blocklistIds.size(), site, std::string(100, 's')));
    }
    for (nlohmann::json& routine : account["scheduledSessions"]) {
        routine["blocklistIds"] = blocklistIds;
        routine["repeatOn"] = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
    }
    account["focusSession"] = {{"_id", "s1"},
                               {"session_state", "idle"},
                               {"timer_mode", "countdown"},
                               {"blockingEnabled", true},
                               {"blocklistIds", blocklistIds}};
    account["version"] = 1;
    return account;
}

struct LargeAccountFile {
    explicit LargeAccountFile(int scale) {
        char pattern[] = "/tmp/tidewell-demo-account-bench-XXXXXX";
        folder = ::mkdtemp(pattern);
        path = folder / "account.json";
        // Compact, as the deployment keeps it.
        std::ofstream(path) << largeAccount(sitesAtTheLimit * scale / 16).dump();
    }
    ~LargeAccountFile() { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
    std::filesystem::path path;
};

void toggleTimerMode(benchmark::State& state) {
    LargeAccountFile file(static_cast<int>(state.range(0)));
    platform::ManualClock clock{platform::Clock::TimePoint{}};
    const auto account = DemoAccount::open(file.path, clock, platform::Logger("bench", "DemoAccount"));
    bool countUp = false;
    for (auto _ : state) {
        countUp = !countUp;
        auto changed = account->runMutation("focus_sessions:updateFocusSessionTimerMode",
                                            {{"sessionId", "s1"}, {"timerMode", countUp ? "count_up" : "countdown"}});
        if (!changed || changed->size() != 1) state.SkipWithError("the toggle changed no focus session");
    }
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(file.path)) / 1e6;
}

// The floor: a file of the same text, written as every write of it is.
void writeTheFileAlone(benchmark::State& state) {
    LargeAccountFile file(static_cast<int>(state.range(0)));
    const auto text = platform::OwnedFile(file.path).read();
    for (auto _ : state) {
        if (!platform::OwnedFile(file.path).write(**text)) state.SkipWithError("the file was not written");
    }
    state.counters["file_MB"] = static_cast<double>((*text)->size()) / 1e6;
}

// `range(1)` toggles arrive at once, as from a client that sends faster than
// the file is written; each is answered once its change is on disk, written
// on another thread as the deployment writes it.
void toggleTimerModeInAStorm(benchmark::State& state) {
    LargeAccountFile file(static_cast<int>(state.range(0)));
    platform::ManualClock clock{platform::Clock::TimePoint{}};
    const auto account = DemoAccount::open(file.path, clock, platform::Logger("bench", "DemoAccount"));
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<std::function<void()>> arrived;
    std::size_t writes = 0;
    const auto writer =
        DemoAccountWriter::create(*account, [&](AccountFileText text, DemoAccountWriter::Written written) {
            ++writes;
            std::thread([&, text = std::move(text), written = std::move(written)] {
                auto outcome = text.write();
                std::lock_guard lock(mutex);
                arrived.push_back([written, outcome] { written(outcome); });
                wake.notify_one();
            }).detach();
        });
    const auto toggles = static_cast<std::size_t>(state.range(1));
    bool countUp = false;
    std::size_t answered = 0;
    for (auto _ : state) {
        answered = 0;
        for (std::size_t toggle = 0; toggle < toggles; ++toggle) {
            countUp = !countUp;
            const nlohmann::json arguments{{"sessionId", "s1"}, {"timerMode", countUp ? "count_up" : "countdown"}};
            writer->submit(
                [arguments](DemoAccount& changed) {
                    return changed.stageMutation("focus_sessions:updateFocusSessionTimerMode", arguments);
                },
                [&](DemoAccountWriter::Outcome outcome) {
                    if (!outcome) state.SkipWithError("a toggle was not kept");
                    ++answered;
                });
        }
        while (answered < toggles) {
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return !arrived.empty(); });
            auto finished = std::exchange(arrived, {});
            lock.unlock();
            for (auto& finish : finished) finish();
        }
    }
    const double perToggle =
        static_cast<double>(writes) / static_cast<double>(state.iterations() * static_cast<std::int64_t>(toggles));
    state.counters["writes_per_toggle"] = perToggle;
    state.counters["MB_written_per_toggle"] =
        perToggle * static_cast<double>(std::filesystem::file_size(file.path)) / 1e6;
}

// The routines' value text, as the server takes it on its one thread to
// answer a query or publish a change while every other client waits: written
// with each blocklist once, against building the value and writing it whole
// (how it was taken before).
void routinesValueText(benchmark::State& state) {
    LargeAccountFile file(static_cast<int>(state.range(0)));
    platform::ManualClock clock{platform::Clock::TimePoint{}};
    const auto account = DemoAccount::open(file.path, clock, platform::Logger("bench", "DemoAccount"));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto text = account->queryText("scheduled_sessions:getScheduledSessions");
        bytes = text->size();
        benchmark::DoNotOptimize(text->data());
    }
    state.counters["value_MB"] = static_cast<double>(bytes) / 1e6;
}

void routinesValueBuiltAndWritten(benchmark::State& state) {
    LargeAccountFile file(static_cast<int>(state.range(0)));
    platform::ManualClock clock{platform::Clock::TimePoint{}};
    const auto account = DemoAccount::open(file.path, clock, platform::Logger("bench", "DemoAccount"));
    for (auto _ : state) {
        const std::string text = account->queryValue("scheduled_sessions:getScheduledSessions")->dump();
        benchmark::DoNotOptimize(text.data());
    }
}

BENCHMARK(toggleTimerMode)->Arg(1)->Arg(4)->Arg(16)->ArgName("scale")->Unit(benchmark::kMillisecond);
BENCHMARK(writeTheFileAlone)->Arg(1)->Arg(4)->Arg(16)->ArgName("scale")->Unit(benchmark::kMillisecond);
BENCHMARK(routinesValueText)->Arg(1)->Arg(4)->Arg(16)->ArgName("scale")->Unit(benchmark::kMillisecond);
BENCHMARK(routinesValueBuiltAndWritten)->Arg(1)->Arg(4)->Arg(16)->ArgName("scale")->Unit(benchmark::kMillisecond);
BENCHMARK(toggleTimerModeInAStorm)
    ->ArgsProduct({{bench::fullOrSmoke(16, 1)}, {1, 8, 64}})
    ->ArgNames({"scale", "toggles"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tidewell::localdeployment
