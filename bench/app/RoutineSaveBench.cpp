// A routine saved on a large account, from the press of "Save" in its editor
// until the page and the enforcement snapshot file are settled: the editor
// saves the routine switched on or off, the deployment takes the change, the
// routine store reopens its queries and each delivers the account again (the
// routines with the change), and the program enforces, keeps its snapshot and
// writes the page's body and the message that brings an open page to it. At 1×
// the account is the size of the demo's (4 routines over 3 blocklists), then
// 4×, 16× and 128×; the figure is the program's own CPU time per save.
#include "app/LargeAccountPopover.h"
#include "platform/appkit/PageMessage.h"
#include "platform/appkit/ServedWindow.h"
#include "support/ViewButtons.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace tidewell::app {
namespace {

constexpr LargeAccountSize sizeAtOne{.routines = 4, .blocklists = 3, .sitesPerBlocklist = 6};

// A page showing the window: each settled body reaches it as the page server
// sends it, as the subtrees that changed since the body it shows.
class ShowingPage {
public:
    explicit ShowingPage(platform::ServedWindow& window) : window_(window), shown_(window.body().tree) {}

    void settle() {
        const platform::PageBody body = window_.body();
        if (body.tree == shown_) return;
        const std::vector<platform::PageSubtree> changes =
            body.changedFrom == shown_ ? body.changes : body.tree->changesFrom(*shown_);
        const std::string message =
            changes.size() == 1 && changes.front().path.empty()
                ? platform::encodePageBody(body.version, body.tree->html(), body.dark, body.head, body.edit)
                : platform::encodePageSubtrees(body.version, changes, body.dark, body.head, body.edit);
        bytesSent_ += message.size();
        shown_ = body.tree;
    }

    // Sends what a click on `control` sends, as the page shows it now.
    bool perform(const platform::ui::Node* control, platform::ui::Interaction interaction) {
        return control && window_.receive(platform::PageInteraction{
                              .node = control->path, .version = window_.body().version, .interaction = interaction});
    }

    std::size_t bytesSent() const { return bytesSent_; }

private:
    platform::ServedWindow& window_;
    std::shared_ptr<const platform::PageBodyTree> shown_;
    std::size_t bytesSent_ = 0;
};

// Presses "Save" in the editor shown; the deployment takes the change and
// answers the queries the routine store reopens. Apart, for a profile.
[[gnu::noinline]] bool saveAndSettle(LargeAccountPopover& popover, ShowingPage& page,
                                     const std::vector<ScheduledWebsiteBlockingSession>& routines) {
    const bool pressed =
        page.perform(testing::findButton(popover.host->tree(), "Save"), platform::ui::interaction::Press{});
    popover.app.mainActor.runUntilIdle();
    if (!pressed) return false;
    popover.app.deliverRoutineQueries(popover.blocklists, routines, popover.settings);
    popover.app.mainActor.runUntilIdle();
    page.settle();
    return true;
}

void saveARoutine(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    LargeAccountPopover popover(PopoverTab::routines, {.routines = sizeAtOne.routines * scale,
                                                       .blocklists = sizeAtOne.blocklists * scale,
                                                       .sitesPerBlocklist = sizeAtOne.sitesPerBlocklist});
    InMemoryApp& app = popover.app;
    platform::ui::ViewHost& host = *popover.host;
    platform::ServedWindow window(popover.host, "Tidewell",
                                  platform::Logger("bench", "page", std::make_shared<platform::MemoryLogSink>()));
    ShowingPage page(window);
    auto& backend = *app.components.routineBackend;
    // A routine that does not run now, so that its editor may switch it off.
    std::vector<ScheduledWebsiteBlockingSession> routines = popover.routines;
    ScheduledWebsiteBlockingSession& saved = routines.at(1);
    const std::string editLabel = "Edit " + saved.name;

    std::uint64_t renders = 0;
    std::size_t written = 0;
    std::size_t sent = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool opened =
            page.perform(testing::findButton(host.tree(), editLabel), platform::ui::interaction::Press{});
        app.mainActor.runUntilIdle();
        page.settle();
        saved.activated = !*saved.activated;
        const bool switched = page.perform(
            host.tree().find([](const platform::ui::Node& node) { return node.is<platform::ui::kind::Toggle>(); }),
            platform::ui::interaction::SetOn{*saved.activated});
        app.mainActor.runUntilIdle();
        page.settle();
        const std::size_t queriesBefore = backend.routineQueries.size();
        const std::uint64_t renderBefore = host.renderVersion();
        const std::size_t writtenBefore = window.bytesWritten();
        const std::size_t sentBefore = page.bytesSent();
        state.ResumeTiming();

        const bool pressed = saveAndSettle(popover, page, routines);
        if (!opened || !switched || !pressed || backend.routineQueries.size() == queriesBefore) {
            state.SkipWithError("the routine could not be saved");
            return;
        }

        state.PauseTiming();
        renders += host.renderVersion() - renderBefore;
        written += window.bytesWritten() - writtenBefore;
        sent += page.bytesSent() - sentBefore;
        if (!host.tree().findText("Available blocking routines.")) {
            state.SkipWithError("the save did not go back to the routines");
            return;
        }
        state.ResumeTiming();
    }
    state.counters["routines"] = static_cast<double>(routines.size());
    const auto perSave = [&](double amount) { return benchmark::Counter(amount, benchmark::Counter::kAvgIterations); };
    state.counters["renders"] = perSave(static_cast<double>(renders));
    state.counters["writtenBytes"] = perSave(static_cast<double>(written));
    state.counters["sentBytes"] = perSave(static_cast<double>(sent));
}
BENCHMARK(saveARoutine)->Arg(1)->Arg(4)->Arg(16)->Arg(128)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tidewell::app
