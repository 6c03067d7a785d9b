// The app selection screen over a thousand installed applications (and four
// and sixteen times as many), three in ten of them chosen, once the scan has
// delivered the last of them: a whole render, and one keystroke in the search
// field with the render it causes; each also as far as a served page, whose
// body is written and compared with the one it shows.
#include "SmokeRun.h"
#include "onboarding/AppBlockingAppSelectionScreen.h"
#include "platform/appkit/PageBodyTree.h"
#include "platform/ui/HtmlPage.h"
#include "platform/ui/ViewHost.h"

#include "support/platform/appkit/InMemoryOpenPanel.h"
#include "support/platform/async/ManualClock.h"
#include "support/platform/logging/MemoryLogSink.h"

#include <benchmark/benchmark.h>
#include <boost/asio/executor_work_guard.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace tidewell;
namespace ui = platform::ui;

const int installedPerScale = bench::fullOrSmoke(1000, 40);
const int selectedPerScale = bench::fullOrSmoke(300, 12);

class ScreenFixture final {
public:
    explicit ScreenFixture(int scale) {
        const int installedCount = installedPerScale * scale;
        const int selectedCount = selectedPerScale * scale;
        std::string pattern = (std::filesystem::temp_directory_path() / "tidewell-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        folder_ = pattern;
        const auto applications = folder_ / "share/applications";
        std::filesystem::create_directories(applications);
        environment_.set("XDG_DATA_DIRS", (folder_ / "share").string());
        environment_.set("XDG_DATA_HOME", (folder_ / "home").string());
        selectionStore_ = std::make_shared<MacAppBlockingSelectionStore>(
            folder_ / "MacAppBlockingSelections.json", std::chrono::system_clock::time_point(),
            platform::Logger("bench", "MacAppBlocking", std::make_shared<platform::MemoryLogSink>()));
        for (int index = 0; index < installedCount; ++index) {
            const std::string id = "org.example.App" + std::to_string(index);
            const auto entry = applications / (id + ".desktop");
            std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Application " << index << "\nExec=" << id
                                 << "\n";
            if (index % (installedCount / selectedCount) == 0 &&
                index / (installedCount / selectedCount) < selectedCount) {
                auto app = MacBlockedApp::fromAppBundle(entry, platform::Instant(), std::nullopt);
                (void)selectionStore_->add(std::move(*app), index % 2 == 0 ? "deep" : "rest");
            }
        }
        host_ = ui::ViewHost::create(AppBlockingAppSelectionScreen{.title = "Apps",
                                                                   .subtitle = "Pick what Workday blocks.",
                                                                   .blocklists = {{.id = "deep"}, {.id = "rest"}},
                                                                   .selectionStore = selectionStore_,
                                                                   .onBack = [] {},
                                                                   .services = services_},
                                     mainActor_, clock_);
        host_->tree();
        auto& context = mainActor_.context();
        // Rows show as the scan delivers them; the screen is whole once the
        // matching count has reached the last one.
        const auto allShown = [&] { return host_->tree().findText(std::to_string(installedCount)) != nullptr; };
        while (!allShown()) {
            context.restart();
            const auto busy = boost::asio::make_work_guard(context);
            context.run_one_for(std::chrono::seconds(30));
            mainActor_.runUntilIdle();
        }
    }
    ~ScreenFixture() {
        host_.reset();
        std::filesystem::remove_all(folder_);
    }

    // Types `text` into the search field and renders what follows; with
    // `toPage`, also the page's body and what changed in it since the last.
    std::size_t search(std::string text, bool toPage) {
        host_->type(*host_->tree().find<ui::kind::TextField>(), std::move(text));
        if (!toPage) return host_->tree().children.size();
        // Written with room for the body before, as the served window does.
        platform::PageBodyTree body(
            ui::HtmlPage::body(host_->tree(), ui::embeddedImage, "Tidewell", shown_.html().size()).html);
        const std::size_t changes = body.changesFrom(shown_).size();
        shown_ = std::move(body);
        return changes;
    }

private:
    std::filesystem::path folder_;
    platform::InMemoryProcessEnvironment environment_;
    platform::MainActor mainActor_;
    platform::ManualClock clock_{std::chrono::system_clock::time_point()};
    std::shared_ptr<const AppSelectionServices> services_ =
        std::make_shared<const AppSelectionServices>(AppSelectionServices{
            mainActor_, clock_, environment_, std::make_shared<platform::InMemoryOpenPanel>(), "tidewell"});
    std::shared_ptr<MacAppBlockingSelectionStore> selectionStore_;
    std::shared_ptr<ui::ViewHost> host_;
    platform::PageBodyTree shown_{""};
};

// With `toPage`, as far as the served page's changed body.
void RenderWholeList(benchmark::State& state, bool toPage) {
    ScreenFixture screen(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(screen.search("", toPage));
}
BENCHMARK_CAPTURE(RenderWholeList, tree, false)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->ArgName("scale")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderWholeList, to_page, true)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->ArgName("scale")
    ->Unit(benchmark::kMillisecond);

void SearchKeystroke(benchmark::State& state, bool toPage) {
    ScreenFixture screen(static_cast<int>(state.range(0)));
    screen.search("Applicatio", toPage);
    bool longer = false;
    for (auto _ : state) {
        longer = !longer;
        benchmark::DoNotOptimize(screen.search(longer ? "Application" : "Applicatio", toPage));
    }
}
BENCHMARK_CAPTURE(SearchKeystroke, tree, false)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->ArgName("scale")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SearchKeystroke, to_page, true)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->ArgName("scale")
    ->Unit(benchmark::kMillisecond);

}  // namespace
