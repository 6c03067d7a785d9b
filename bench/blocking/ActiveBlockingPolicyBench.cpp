// One refresh's worth of blocking work on a large account: the active
// blocklists twice (sites, then applications) and the blocked hosts once,
// from the cache that lives as long as the snapshot.
#include <chrono>
#include <string>

#include <benchmark/benchmark.h>

#include "SmokeRun.h"
#include "blocking/policy/ActiveBlockingPolicy.h"
#include "blocking/policy/BlockedDomainsCache.h"

namespace tidewell {
namespace {

const int routineCount = bench::fullOrSmoke(500, 50);
const int blocklistCount = bench::fullOrSmoke(200, 20);
// Must be non-zero, as must blocklistCount: both are used as divisors when blocklists and routines
// are built.
const int filterCount = bench::fullOrSmoke(50, 5);
constexpr int sitesPerBlocklist = 75;                    // 15,000 own sites
constexpr int sitesPerFilter = 100;                      // 5,000 catalogue sites
constexpr double mondayNoonInNewYork = 1'710'172'800.0;  // 2024-03-11T16:00:00Z

WebsiteBlockingSnapshot largeAccount() {
    // The instant `now` is judged against routine hours in this zone.
    WebsiteBlockingSnapshot snapshot{.timezone = "America/New_York"};
    for (int filter = 0; filter < filterCount; ++filter) {
        WebsiteFilter catalogueFilter{.id = "filter-" + std::to_string(filter), .name = "Filter"};
        for (int site = 0; site < sitesPerFilter; ++site) {
            // Unique across filters: filter 2, site 7 gives "catalogue7.filter2.com".
            catalogueFilter.urls.push_back("catalogue" + std::to_string(site) + ".filter" + std::to_string(filter) +
                                           ".com");
        }
        snapshot.filters.push_back(std::move(catalogueFilter));
    }
    for (int list = 0; list < blocklistCount; ++list) {
        WebsiteBlocklist blocklist{.id = "blocklist-" + std::to_string(list), .name = "List"};
        std::vector<std::string> sites;
        for (int site = 0; site < sitesPerBlocklist; ++site) {
            // A mix of the forms people type: bare names, full URLs, "www." and wildcards.
            const std::string host = "site" + std::to_string(site) + ".list" + std::to_string(list) + ".com";
            // The four forms cycle: with 75 sites, forms 0 to 2 get 19 lists entries each and form
            // 3 gets 18.
            switch (site % 4) {
                case 0:
                    sites.push_back(host);
                    break;
                case 1:
                    sites.push_back("https://www." + host + "/feed?ref=home");
                    break;
                case 2:
                    sites.push_back("*." + host);
                    break;
                default:
                    sites.push_back(" WWW." + host + " ");
                    break;
            }
        }
        blocklist.urls = platform::SharedList<std::string>(std::move(sites));
        // Round robin: with 200 blocklists and 50 filters, each filter is selected by four
        // blocklists.
        blocklist.selectedFilters = {"filter-" + std::to_string(list % filterCount)};
        snapshot.blocklists.push_back(std::move(blocklist));
    }
    // Index 5 starts at 05:05, ends at 11:30 and uses blocklist-5 and blocklist-15 (with 200
    // blocklists); index 0 names blocklist-0 twice.
    for (int index = 0; index < routineCount; ++index) {
        snapshot.scheduledSessions.push_back({
            .id = "routine-" + std::to_string(index),
            .name = "Routine",
            .startTimeHour = index % 24,
            .startTimeMinute = index % 60,
            .endTimeHour = (index * 7) % 24,
            .endTimeMinute = 30,
            .repeatOn = {WebsiteBlockingWeekday::monday, WebsiteBlockingWeekday::wednesday},
            .blocklistIds = {"blocklist-" + std::to_string(index % blocklistCount),
                             "blocklist-" + std::to_string((index * 3) % blocklistCount)},
        });
    }
    return snapshot;
}

// One instant shared by every benchmark here, so all of them ask the same question.
const platform::Instant now{std::chrono::duration<double>(mondayNoonInNewYork)};

void refresh(benchmark::State& state) {
    const WebsiteBlockingSnapshot snapshot = largeAccount();
    // Built outside the loop, so its construction is not timed.
    BlockedDomainsCache blockedDomainsCache(snapshot);
    std::size_t hostCount = 0;
    for (auto _ : state) {
        // Called twice with identical arguments, once for sites and once for applications; the
        // second result is kept only through DoNotOptimize.
        const auto forSites = activeBlocklistIds(std::nullopt, snapshot, now, {});
        const auto& hosts = blockedDomainsCache.blockedDomains(forSites);
        const auto forApps = activeBlocklistIds(std::nullopt, snapshot, now, {});
        benchmark::DoNotOptimize(forApps);
        // Only the last iteration's count is reported.
        hostCount = hosts.size();
    }
    state.counters["hosts"] = static_cast<double>(hostCount);
}
BENCHMARK(refresh)->Unit(benchmark::kMicrosecond);

void activeBlocklistIdsOnly(benchmark::State& state) {
    const WebsiteBlockingSnapshot snapshot = largeAccount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(activeBlocklistIds(std::nullopt, snapshot, now, {}));
    }
}
BENCHMARK(activeBlocklistIdsOnly)->Unit(benchmark::kMicrosecond);

void blockedDomainsOnly(benchmark::State& state) {
    const WebsiteBlockingSnapshot snapshot = largeAccount();
    // Computed once, so only the uncached blockedDomains is timed.
    const auto ids = activeBlocklistIds(std::nullopt, snapshot, now, {});
    for (auto _ : state) {
        benchmark::DoNotOptimize(blockedDomains(ids, snapshot));
    }
    state.counters["activeBlocklists"] = static_cast<double>(ids.size());
}
BENCHMARK(blockedDomainsOnly)->Unit(benchmark::kMicrosecond);

// The first refresh after the snapshot or the active blocklists change.
void blockedDomainsAfterAChange(benchmark::State& state) {
    const WebsiteBlockingSnapshot snapshot = largeAccount();
    const auto ids = activeBlocklistIds(std::nullopt, snapshot, now, {});
    // Drops the first id; alternating with `ids` means no two consecutive calls pass the same set.
    std::vector<std::string> fewer(ids.begin() + 1, ids.end());
    BlockedDomainsCache blockedDomainsCache(snapshot);
    for (auto _ : state) {
        benchmark::DoNotOptimize(blockedDomainsCache.blockedDomains(ids));
        benchmark::DoNotOptimize(blockedDomainsCache.blockedDomains(fewer));
    }
    // Two lookups per iteration are counted as items.
    state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(blockedDomainsAfterAChange)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tidewell
