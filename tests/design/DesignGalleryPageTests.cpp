/*
 * Runs the design gallery program to write its light and dark pages into a temporary folder, then
 * opens each in headless Chromium, runs the accessibility audit, and checks that at 900 pixels
 * wide nothing scrolls sideways. The test is skipped when Chromium is unavailable.
 */
#include "support/TemporaryFolder.h"
#include "support/browser/AccessibilityAudit.h"
#include "support/browser/ChromiumRequirement.h"
#include "support/browser/HeadlessChromium.h"

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <nlohmann/json.hpp>

#include <string>

#include <spawn.h>
#include <sys/wait.h>

// Passed to posix_spawn so the gallery inherits this process's environment.
extern char** environ;

namespace tidewell {
namespace {

// The gallery's written pages, every component of the design in light and
// dark, pass the accessibility audit a screen reader's user relies on.
TEST(DesignGalleryPageTest, EachAppearancesPageHasNoSeriousAccessibilityFinding) {
    if (const auto missing = testing::chromiumMissing()) GTEST_SKIP() << *missing;
    const testing::TemporaryFolder folder;
    std::string program = TIDEWELL_DESIGN_GALLERY;
    std::string output = folder.path().string();
    char* arguments[] = {program.data(), output.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environ), 0);
    int status = 0;
    // The pages are the gallery's output, so it must finish with exit status 0 before any page is
    // opened.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    boost::asio::io_context io;
    testing::HeadlessChromium browser(io);
    boost::asio::co_spawn(
        io,
        [&]() -> boost::asio::awaitable<void> {
            for (const std::string appearance : {"light", "dark"}) {
                testing::BrowserTab tab =
                    co_await browser.open("file://" + (folder / ("gallery-" + appearance + ".html")).string());
                // Waiting for the heading text makes the audit run on a rendered page.
                co_await tab.waitFor("document.body.innerText.includes('Tidewell design system')");
                co_await testing::expectAccessible(tab, "design gallery (" + appearance + ")");
                // In a window 900 wide, every section fits without scrolling sideways.
                nlohmann::json window{{"width", 900}, {"height", 700}, {"deviceScaleFactor", 1}, {"mobile", false}};
                co_await tab.call("Emulation.setDeviceMetricsOverride", std::move(window));
                // The override may not apply at once, so scrollWidth is read only after the window
                // reports 900.
                co_await tab.waitFor("window.innerWidth === 900");
                EXPECT_LE((co_await tab.evaluate("document.documentElement.scrollWidth")).get<int>(), 900)
                    << appearance;
            }
        },
        [](std::exception_ptr failure) {
            // A failure inside the coroutine is rethrown out of io.run, so it fails the test
            // instead of being lost.
            if (failure) std::rethrow_exception(failure);
        });
    io.run();
}

}  // namespace
}  // namespace tidewell
