// One delivery of the routines query on a large account, from the facade's
// callback until the routine store has published the rebuilt snapshot.
#include "CapturingObserver.h"
#include "routines/WebsiteBlockingStore.h"

#include "support/platform/logging/MemoryLogSink.h"

#include <benchmark/benchmark.h>

#include <string>

namespace tidewell {
namespace {

// Each delivery carries 300 routines with 3 blocklist copies of 40 sites each, so 36,000 site
// strings are rebuilt and handed to the store per timed iteration.
constexpr int routineCount = 300;
constexpr int blocklistCount = 100;
constexpr int filterCount = 50;
constexpr int sitesPerBlocklist = 40;  // 4,000 own sites
constexpr int sitesPerFilter = 40;     // 2,000 catalogue sites
constexpr int blocklistsPerRoutine = 3;

// Builds 100 blocklists with distinct hosts. Each blocklist selects filter `list % 50`, so every
// filter is selected by exactly two lists, for example lists 23 and 73 both select filter-23.
std::vector<WebsiteBlocklist> largeBlocklists() {
    std::vector<WebsiteBlocklist> blocklists;
    for (int list = 0; list < blocklistCount; ++list) {
        WebsiteBlocklist blocklist{.id = "blocklist-" + std::to_string(list), .name = "List"};
        std::vector<std::string> sites;
        for (int site = 0; site < sitesPerBlocklist; ++site) {
            sites.push_back("site" + std::to_string(site) + ".list" + std::to_string(list) + ".com");
        }
        blocklist.urls = platform::SharedList<std::string>(std::move(sites));
        blocklist.selectedFilters = {"filter-" + std::to_string(list % filterCount)};
        blocklists.push_back(std::move(blocklist));
    }
    return blocklists;
}

// Builds 50 catalogue filters whose hosts use a `.filterN` suffix, so they never coincide with the
// blocklists' `.listN` hosts.
std::vector<WebsiteFilter> largeFilters() {
    std::vector<WebsiteFilter> filters;
    for (int filter = 0; filter < filterCount; ++filter) {
        WebsiteFilter catalogueFilter{.id = "filter-" + std::to_string(filter), .name = "Filter"};
        for (int site = 0; site < sitesPerFilter; ++site) {
            catalogueFilter.urls.push_back("site" + std::to_string(site) + ".filter" + std::to_string(filter) + ".com");
        }
        filters.push_back(std::move(catalogueFilter));
    }
    return filters;
}

// Each routine carries copies of its blocklists, as the backend sends them.
std::vector<ScheduledWebsiteBlockingSession> largeRoutines(const std::vector<WebsiteBlocklist>& blocklists) {
    std::vector<ScheduledWebsiteBlockingSession> routines;
    // Routine i takes blocklists i, i+1 and i+2 modulo 100, so routine 99 takes lists 99, 0 and 1,
    // and every blocklist appears in exactly three routines.
    for (int index = 0; index < routineCount; ++index) {
        ScheduledWebsiteBlockingSession routine{.id = "routine-" + std::to_string(index),
                                                .name = "Routine " + std::to_string(index),
                                                .activated = true,
                                                .startTimeHour = 9,
                                                .endTimeHour = 17,
                                                .repeatOn = {WebsiteBlockingWeekday::monday}};
        for (int list = 0; list < blocklistsPerRoutine; ++list) {
            const WebsiteBlocklist& blocklist = blocklists[(index + list) % blocklists.size()];
            routine.blocklistIds.push_back(blocklist.id);
            routine.blocklists.push_back(blocklist);
        }
        routines.push_back(std::move(routine));
    }
    return routines;
}

// What the facade hands over after decoding an answer: sites of their own in
// every copy of a blocklist. `renamed` makes it differ from the last answer.
std::vector<ScheduledWebsiteBlockingSession> decodedRoutines(std::vector<ScheduledWebsiteBlockingSession> routines,
                                                             bool renamed) {
    for (ScheduledWebsiteBlockingSession& routine : routines) {
        for (WebsiteBlocklist& blocklist : routine.blocklists)
            blocklist.urls = platform::SharedList<std::string>(blocklist.urls.items());
    }
    // front() needs a non-empty vector, which routineCount guarantees.
    if (renamed) routines.front().name += " (renamed)";
    return routines;
}

// Store setup runs untimed. The blocklists, filters and settings are delivered first and drained,
// so each timed delivery only rebuilds the snapshot from routines.
void routineDeliveryUntilSnapshotPublished(benchmark::State& state) {
    platform::MainActor mainActor;
    auto observer = std::make_shared<CapturingObserver>();
    auto store = WebsiteBlockingStore::create(
        observer, nullptr, nullptr,
        platform::Logger(std::string(platform::tidewellLogSubsystem), "WebsiteBlockingStore",
                         std::make_shared<platform::MemoryLogSink>()),
        mainActor);
    store->start(AuthToken("token"), true);
    const std::vector<WebsiteBlocklist> blocklists = largeBlocklists();
    observer->blocklists(blocklists);
    observer->filters(largeFilters());
    observer->settings(WebsiteBlockingUserSettings{.timezone = "Europe/Berlin", .accountSetupStatus = "complete"});
    // Drains the work those three deliveries queued on the main actor before any measurement
    // starts.
    mainActor.runUntilIdle();
    const std::vector<ScheduledWebsiteBlockingSession> routines = largeRoutines(blocklists);

    // Counts every snapshot published after subscribing. The check after the loop expects one
    // publication beyond the deliveries.
    std::size_t published = 0;
    auto subscription = store->snapshot.publisher().sink([&](const WebsiteBlockingSnapshot&) { ++published; });
    for (auto _ : state) {
        // The delivered value is the facade's freshly decoded list, each a change.
        state.PauseTiming();
        // The copy and per-list rebuild run outside the timer. Renaming alternates with the
        // count's parity: with 1 published the first delivery is renamed, with 2 the next is not,
        // so each delivery differs from the one before.
        std::optional<std::vector<ScheduledWebsiteBlockingSession>> delivered =
            decodedRoutines(routines, published % 2 == 1);
        state.ResumeTiming();
        // The timed span is the delivery plus running the main actor until idle, which is when the
        // rebuilt snapshot has been published.
        observer->routines(std::move(delivered));
        mainActor.runUntilIdle();
    }
    // If any delivery failed to publish, the count falls short and the run is reported as an error
    // rather than a time.
    if (published != static_cast<std::size_t>(state.iterations()) + 1) state.SkipWithError("a snapshot went missing");
    state.counters["routines"] = routineCount;
    // 100 × 40 own sites plus 50 × 40 catalogue sites gives 6,000.
    state.counters["sites"] = blocklistCount * sitesPerBlocklist + filterCount * sitesPerFilter;
}
BENCHMARK(routineDeliveryUntilSnapshotPublished)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tidewell
