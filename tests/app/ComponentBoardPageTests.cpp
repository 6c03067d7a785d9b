/*
 * Drives the popover, presented with the component board over it, in headless Chromium through a
 * loopback page server, and checks the sheet's drawn size, the swatch texts in light and dark
 * appearance, accessibility in both, and that Done dismisses the sheet. SetUp skips when Chromium
 * is missing, then builds a view host for the popover content and serves it under the name
 * "popover". Each test runs its coroutine steps on the main actor through run, so browser calls
 * and host reads share one thread.
 */
#include "app/support/PopoverFixture.h"
#include "design/TidewellSemanticColorToken.h"
#include "platform/appkit/MainActorSteps.h"
#include "platform/appkit/PageServer.h"
#include "platform/appkit/ServedWindow.h"
#include "support/browser/AccessibilityAudit.h"
#include "support/browser/ChromiumRequirement.h"
#include "support/browser/HeadlessChromium.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tidewell::app {
namespace {

namespace asio = boost::asio;
using nlohmann::json;
using testing::BrowserTab;
using testing::chromiumMissing;
using testing::HeadlessChromium;

// The popover served on loopback with the component board presented over it.
class ComponentBoardPageTest : public testing::PopoverFixture {
protected:
    void SetUp() override {
        // The skip comes before the host is created, so nothing is served when no browser can load
        // the page.
        if (const auto missing = chromiumMissing()) GTEST_SKIP() << *missing;
        host = platform::ui::ViewHost::create(contentView(PopoverState{.isComponentBoardPresented = true}), mainActor,
                                              clock);
        server->serve("popover", std::make_shared<platform::ServedWindow>(host, "Tidewell", logger));
    }

    void run(asio::awaitable<void> steps) { platform::runSteps(mainActor, std::move(steps)); }

    // Builds a JavaScript expression that is true while the page text contains `text`; the JSON
    // dump quotes and escapes it, so quotes or backslashes in the text cannot break the script.
    static std::string shows(std::string_view text) {
        return "document.body.innerText.includes(" + json(text).dump() + ")";
    }
    // Picks the token's source text for the appearance: the dark source when `dark` is true, the
    // light one otherwise.
    static std::string source(TidewellColorRole role, bool dark) {
        const auto& token = TidewellSemanticColorToken::of(role);
        return dark ? token.darkSource : token.lightSource;
    }

    // Both members are initialised before SetUp runs, so the server is already listening and the
    // browser ready when the host is served.
    std::unique_ptr<platform::PageServer> server = platform::PageServer::start(mainActor, logger);
    std::unique_ptr<HeadlessChromium> browser = std::make_unique<HeadlessChromium>(mainActor.context());
};

TEST_F(ComponentBoardPageTest, TheBoardIsASheetOfItsOwnSizeWhoseSwatchesFollowTheAppearanceAndDoneClosesIt) {
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await browser->open(server->pageURL("popover"));
        // Room for the whole sheet, which the page keeps within nine tenths of the window.
        json window{{"width", 1000}, {"height", 900}, {"deviceScaleFactor", 1}, {"mobile", false}};
        // A fixed 1000 by 900 viewport at scale 1 makes the measured box CSS pixels that do not
        // depend on the display the test runs on.
        co_await tab.call("Emulation.setDeviceMetricsOverride", std::move(window));
        co_await tab.waitFor(shows("Tidewell native design system"));
        // Measuring only after the page stops changing keeps a size taken mid-layout out of the
        // comparison.
        co_await tab.waitUntilSettled();
        const json size = co_await tab.evaluate(
            "(() => { const box = document.querySelector('[role=dialog]').getBoundingClientRect(); "
            "return [box.width, box.height]; })()");
        // 720 by 760 fits inside nine tenths of the window, which is 900 by 810.
        EXPECT_EQ(size, json::array({720, 760}));

        // The foreground's light source is no role's dark source, and the background's dark source no light one.
        co_await tab.waitFor(shows(source(TidewellColorRole::foreground, false)) + " && !" +
                             shows(source(TidewellColorRole::background, true)));
        // The page switches asynchronously, so the next step waits for the dark texts instead of
        // checking once.
        co_await tab.preferDark(true);
        co_await tab.waitFor(shows(source(TidewellColorRole::background, true)) + " && !" +
                             shows(source(TidewellColorRole::foreground, false)));
        // Every role's dark source must be on the page once dark is preferred; a failure names the
        // role by its raw value.
        for (const auto role : allTidewellColorRoles) {
            const json shown = co_await tab.evaluate(shows(source(role, true)));
            EXPECT_TRUE(shown.get<bool>()) << rawValue(role);
        }
        co_await testing::expectAccessibleLightAndDark(tab, "component board");

        // The node's path in the host tree is the element's data-node attribute on the served
        // page, so the click reaches the same Done button.
        const std::string done = testing::findButton(host->tree(), "Done")->path;
        co_await tab.click("[data-node=\"" + done + "\"]");
        // With the sheet gone, the popover's own sign-in content shows again.
        co_await tab.waitFor("!document.querySelector('[role=dialog]') && " + shows("Sign in"));
        // The host tree must have lost the button too, not only the page.
        EXPECT_EQ(testing::findButton(host->tree(), "Done"), nullptr);
    }());
}

}  // namespace
}  // namespace tidewell::app
