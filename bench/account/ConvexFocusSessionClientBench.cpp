// The backend facade: decoding a large account into the records its live
// queries deliver, against plain JSON parsing of the same text; and how long
// a server transition takes to reach a callback on the main actor.
#include "SmokeRun.h"
#include "account/ConvexFocusSessionClient.h"
#include "platform/async/SystemClock.h"
#include "support/Inbox.h"
#include "support/LatencyPercentiles.h"
#include "support/deployment/FakeDeployment.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tidewell {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// 300 routines and 100 blocklists for the figures; a smoke run takes 30 and 10.
const int routineCount = bench::fullOrSmoke(300, 30);
const int blocklistCount = bench::fullOrSmoke(100, 10);
// On a smoke run, 10 blocklists give 400 sites.
constexpr int sitesPerBlocklist = 40;  // 4,000 sites in all

// Site names combine the list's index with the site's index, so no two lists share a URL string.
json blocklist(int index) {
    json urls = json::array();
    for (int site = 0; site < sitesPerBlocklist; ++site) {
        urls.push_back(fmt::format("site{}-{}.example.com", index, site));
    }
    return {{"_id", fmt::format("b{}", index)},
            {"name", fmt::format("Blocklist {}", index)},
            {"urls", urls},
            {"selectedFilters", {"f1", "f2"}}};
}

// Each routine names an existing blocklist: with 100 lists, routine 250 refers to "b50".
json routine(int index) {
    return {{"_id", fmt::format("r{}", index)},
            {"name", fmt::format("Routine {}", index)},
            {"type", "morning_focus"},
            {"activated", true},
            {"isPermanent", false},
            {"startTimeHour", 9},
            {"startTimeMinute", 0},
            {"endTimeHour", 17},
            {"endTimeMinute", 30},
            {"repeatOn", {"monday", "tuesday", "wednesday", "thursday", "friday"}},
            {"blocklistIds", {fmt::format("b{}", index % blocklistCount)}}};
}

// Built once per benchmark, before its timed loop, so only the decoding or parsing is measured.
std::string blocklistsText() {
    json all = json::array();
    for (int index = 0; index < blocklistCount; ++index) all.push_back(blocklist(index));
    return all.dump();
}

std::string routinesText() {
    json all = json::array();
    for (int index = 0; index < routineCount; ++index) all.push_back(routine(index));
    return all.dump();
}

// What the facade does with a query's JSON text: decode it into its result type.
template <class T>
void DecodeThroughFacade(benchmark::State& state, const std::string& text) {
    // Each iteration decodes the whole text, so one iteration is one query result delivered.
    for (auto _ : state) {
        auto decoded = platform::decodeJsonText<T>(text);
        if (!decoded) state.SkipWithError("the account did not decode");
        benchmark::DoNotOptimize(decoded);
    }
    // Iterations times the text's size gives a throughput that the facade and plain parsing can be
    // compared by.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void ParsePlainJson(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        auto parsed = json::parse(text);
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void DecodeBlocklists(benchmark::State& state) {
    DecodeThroughFacade<std::optional<std::vector<WebsiteBlocklist>>>(state, blocklistsText());
}
void ParseBlocklistsJson(benchmark::State& state) {
    ParsePlainJson(state, blocklistsText());
}
void DecodeRoutines(benchmark::State& state) {
    DecodeThroughFacade<std::optional<std::vector<ScheduledWebsiteBlockingSession>>>(state, routinesText());
}
void ParseRoutinesJson(benchmark::State& state) {
    ParsePlainJson(state, routinesText());
}
BENCHMARK(DecodeBlocklists)->Unit(benchmark::kMicrosecond);
BENCHMARK(ParseBlocklistsJson)->Unit(benchmark::kMicrosecond);
BENCHMARK(DecodeRoutines)->Unit(benchmark::kMicrosecond);
BENCHMARK(ParseRoutinesJson)->Unit(benchmark::kMicrosecond);

// From the server's transition to the callback on the main actor, over
// loopback, for a blocklist of 40 sites.
void TransitionToMainActorCallback(benchmark::State& state) {
    auto deployment = test::FakeDeployment::start();
    deployment->serve({});
    platform::MainActor mainActor;
    platform::SystemClock clock(mainActor);
    // The main actor runs on its own thread, so callbacks arrive there while this thread waits on
    // the inbox.
    std::thread mainThread([&] { mainActor.run(); });
    const ConvexFocusSessionClient facade(*platform::URL::fromString(deployment->url()), mainActor, clock);
    const AuthToken token("header.payload.signature");
    testing::Inbox<Clock::time_point> arrivals;
    std::shared_ptr<FocusSessionObservation> observation;
    // The observation is started on the main actor, the thread its callbacks run on.
    mainActor.post([&] {
        observation = facade.observeBlocklists(
            token,
            [&](ObservationResult<std::optional<std::vector<WebsiteBlocklist>>>) { arrivals.put(Clock::now()); });
    });
    // Consumes the first delivery, the initial query result, so it never counts as a transition.
    arrivals.take();

    std::vector<double> microseconds;
    // Bumped before every value, so each blocklist has a new id and name and differs from the one
    // before it.
    int version = 0;
    for (auto _ : state) {
        microseconds.clear();
        for (int transition = 0; transition < bench::samples(1000); ++transition) {
            const auto sent = Clock::now();
            deployment->set_query_value("blocked_lists:getBlocklists", json::array({blocklist(++version)}));
            // `take` blocks until the callback has put its arrival time, so each sample covers the
            // full path from server to main actor.
            microseconds.push_back(std::chrono::duration<double, std::micro>(arrivals.take() - sent).count());
        }
    }
    bench::reportLatencyPercentiles(state, std::move(microseconds));

    // The observation is released on the main actor before it stops, then this thread waits for it
    // to finish.
    mainActor.post([&] {
        observation.reset();
        mainActor.stop();
    });
    mainThread.join();
}
// One iteration only, since the inner loop takes its own samples and reports their percentiles.
BENCHMARK(TransitionToMainActorCallback)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tidewell
