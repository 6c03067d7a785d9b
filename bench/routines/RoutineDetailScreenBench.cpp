// The routine editor on a large account: hundreds of catalogue filters and
// thousands of sites, and four and sixteen times as many. Its first render, and a render after the routine store
// publishes a new snapshot, also as far as a served page's changed body.
#include "CapturingObserver.h"
#include "SmokeRun.h"
#include "blocking/apps/MacAppBlockingSelectionStore.h"
#include "blocking/routines/MacRoutine.h"
#include "platform/appkit/PageBodyTree.h"
#include "platform/ui/HtmlPage.h"
#include "platform/ui/ViewHost.h"
#include "routines/RoutineDetailScreen.h"
#include "routines/support/RoutineEditorHost.h"

#include "support/platform/async/ManualClock.h"
#include "support/platform/logging/MemoryLogSink.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace tidewell {
namespace {

// Scaled by each benchmark's `scale`, so scale 4 at full size means 1,600 filters and 8,000 custom
// sites.
const int filtersPerScale = bench::fullOrSmoke(400, 40);
constexpr int catalogueSitesPerFilter = 10;                     // 4,000 catalogue sites
const int customSitesPerScale = bench::fullOrSmoke(2000, 200);  // in the routine's blocklist
// Must not exceed `filtersPerScale`, since `largeBlocklist` takes this many from a catalogue of
// scale 1 or more.
const int embeddedFilterCount = bench::fullOrSmoke(100, 10);

namespace ui = platform::ui;

// Names count down while ids count up, so with count 3 the ids filter-0..2 carry names "Filter 3",
// "Filter 2", "Filter 1". Categories cycle by index, and each filter gets 10 sites unique to it.
// `nameSuffix` changes only the names.
std::vector<WebsiteFilter> catalogue(int count, const std::string& nameSuffix) {
    static const char* const categories[] = {"group", "common", "other"};
    std::vector<WebsiteFilter> filters;
    for (int index = 0; index < count; ++index) {
        WebsiteFilter filter{.id = "filter-" + std::to_string(index),
                             .name = "Filter " + std::to_string(count - index) + nameSuffix,
                             .category = categories[index % 3]};
        for (int site = 0; site < catalogueSitesPerFilter; ++site)
            filter.urls.push_back("site" + std::to_string(site) + ".filter" + std::to_string(index) + ".com");
        filters.push_back(std::move(filter));
    }
    return filters;
}

// At full size and scale 1: 2,000 custom sites, the first 100 catalogue filters embedded, and ids
// at indices 0, 2, ..., 98 selected, which makes 50.
WebsiteBlocklist largeBlocklist(int scale) {
    WebsiteBlocklist blocklist{.id = "blocklist", .name = "Work"};
    std::vector<std::string> sites;
    for (int site = 0; site < customSitesPerScale * scale; ++site)
        sites.push_back("site" + std::to_string(site) + ".com");
    blocklist.urls = platform::SharedList<std::string>(std::move(sites));
    std::vector<WebsiteFilter> filters = catalogue(filtersPerScale * scale, "");
    blocklist.filters.assign(filters.begin(), filters.begin() + embeddedFilterCount);
    for (int index = 0; index < embeddedFilterCount; index += 2) blocklist.selectedFilters.push_back(filters[index].id);
    return blocklist;
}

// Refers to the blocklist by id and also embeds it.
ScheduledWebsiteBlockingSession routine(const WebsiteBlocklist& blocklist) {
    return {.id = "routine",
            .name = "Evenings",
            .activated = true,
            .startTimeHour = 18,
            .endTimeHour = 22,
            .repeatOn = {WebsiteBlockingWeekday::monday},
            .blocklistIds = {blocklist.id},
            .blocklists = {blocklist}};
}

// An account fed through the capturing observer, so every snapshot the store publishes comes from
// the benchmark.
class LargeAccount {
public:
    explicit LargeAccount(int scale) {
        // Started first because the observer's handler fields are filled only by the store's
        // observe calls, and the deliveries below call those fields.
        store->start(AuthToken("token"), true);
        const WebsiteBlocklist blocklist = largeBlocklist(scale);
        observer->blocklists(std::vector{blocklist});
        observer->filters(catalogue(filtersPerScale * scale, ""));
        observer->routines(std::vector{routine(blocklist)});
        observer->settings(WebsiteBlockingUserSettings{.timezone = "UTC", .accountSetupStatus = "complete"});
        // Lets the store publish its snapshot before any editor reads it.
        mainActor.runUntilIdle();
    }

    // Builds a fresh host in edit mode on the first routine of the current snapshot; each call
    // renders from scratch.
    std::shared_ptr<ui::ViewHost> showEditor() {
        return ui::ViewHost::create(testing::RoutineEditorHost{RoutineDetailScreen{
                                        .mode = RoutineDetailMode::edit(macRoutines(*store->snapshot, {}).front()),
                                        .token = AuthToken("token"),
                                        .snapshot = {},
                                        .blockingDataStore = store,
                                        .appBlockingSelectionStore = selections,
                                        .onSelectApps = [] {},
                                        .onBack = [] {},
                                        .mainActor = mainActor}},
                                    mainActor, clock);
    }

    // Declared before `clock`, `store` and `selections`, which are initialised from it in
    // declaration order.
    platform::MainActor mainActor;
    platform::ManualClock clock{std::chrono::sys_days{std::chrono::March / 3 / 2025}};
    std::shared_ptr<CapturingObserver> observer = std::make_shared<CapturingObserver>();
    std::shared_ptr<WebsiteBlockingStore> store = WebsiteBlockingStore::create(
        observer, nullptr, nullptr,
        platform::Logger("bench", "WebsiteBlockingStore", std::make_shared<platform::MemoryLogSink>()), mainActor);
    std::shared_ptr<MacAppBlockingSelectionStore> selections = std::make_shared<MacAppBlockingSelectionStore>(
        std::filesystem::temp_directory_path() / "tidewell-bench-unused.json", std::chrono::system_clock::time_point(),
        platform::Logger("bench", "MacAppBlocking", std::make_shared<platform::MemoryLogSink>()));
};

void countSizes(benchmark::State& state, int scale) {
    state.counters["filters"] = filtersPerScale * scale;
    // Custom plus catalogue sites: at scale 4 that is (2,000 + 4,000) × 4 = 24,000.
    state.counters["sites"] = (customSitesPerScale + filtersPerScale * catalogueSitesPerFilter) * scale;
}

void editorFirstRender(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    LargeAccount account(scale);
    for (auto _ : state) {
        // Scoped inside the loop, so each iteration also pays for destroying the host.
        const auto host = account.showEditor();
        benchmark::DoNotOptimize(&host->tree());
    }
    countSizes(state, scale);
}
BENCHMARK(editorFirstRender)->Arg(1)->Arg(4)->Arg(16)->ArgName("scale")->Unit(benchmark::kMillisecond);

void editorRenderAfterSnapshotChange(benchmark::State& state, bool toPage) {
    const int scale = static_cast<int>(state.range(0));
    LargeAccount account(scale);
    const auto host = account.showEditor();
    // Rendered once before the loop so iterations measure re-renders only.
    host->tree();
    // The catalogue renamed back and forth, so every delivery changes what the editor lists.
    const std::vector<WebsiteFilter> renamed[] = {catalogue(filtersPerScale * scale, " (renamed)"),
                                                  catalogue(filtersPerScale * scale, "")};
    std::size_t next = 0;
    platform::PageBodyTree shown("");
    for (auto _ : state) {
        state.PauseTiming();
        // The copy of the catalogue is taken with timing paused; the loop then alternates between
        // the two lists.
        std::vector<WebsiteFilter> delivered = renamed[next++ % 2];
        state.ResumeTiming();
        account.observer->filters(std::move(delivered));
        // Lets the store publish the new snapshot to the editor before the tree is read.
        account.mainActor.runUntilIdle();
        benchmark::DoNotOptimize(&host->tree());
        if (!toPage) continue;
        // Written with room for the body before, as the served window does.
        platform::PageBodyTree body(
            ui::HtmlPage::body(host->tree(), ui::embeddedImage, "Tidewell", shown.html().size()).html);
        // The first iteration compares against an empty body, so it lists the whole page as
        // changed.
        benchmark::DoNotOptimize(body.changesFrom(shown).size());
        // Kept so the next iteration compares against this body.
        shown = std::move(body);
    }
    countSizes(state, scale);
}
BENCHMARK_CAPTURE(editorRenderAfterSnapshotChange, tree, false)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->ArgName("scale")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(editorRenderAfterSnapshotChange, to_page, true)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->ArgName("scale")
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tidewell
