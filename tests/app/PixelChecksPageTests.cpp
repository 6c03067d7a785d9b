#include "platform/appkit/MainActorSteps.h"
#include "platform/async/MainActor.h"
#include "support/browser/ChromiumRequirement.h"
#include "support/browser/HeadlessChromium.h"
#include "support/browser/PagePixels.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>

namespace tidewell::testing {
namespace {

namespace asio = boost::asio;
using nlohmann::json;

// A page of our own, whole in its address.
std::string pageOf(const std::string& html) {
    std::string url = "data:text/html;charset=utf-8,";
    for (const unsigned char c : html) {
        if (std::isalnum(c)) {
            url += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            url += escaped;
        }
    }
    return url;
}

// The pixel check of the forced-colours tests, tried on small pages made to pass or fail them: a check that passes
// what a user could not see would let the pages it guards lose what it is there to keep.
class PixelChecksPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto missing = chromiumMissing()) GTEST_SKIP() << *missing;
    }
    void run(asio::awaitable<void> steps) { platform::runSteps(mainActor, std::move(steps)); }

    platform::MainActor mainActor;
    HeadlessChromium browser{mainActor.context()};
};

// A switch under forced colours, drawn in the system's colours; its knob moves to the right when it is on unless
// `knobMoves` is false, as when a rule for its checked state is lost.
std::string forcedColoursSwitch(bool knobMoves) {
    return std::string(
               "<!DOCTYPE html><style>body{margin:40px}input{appearance:none;forced-color-adjust:none;"
               "display:block;margin:0;width:38px;height:22px;border-radius:11px;background:Canvas;"
               "border:1px solid CanvasText;position:relative}input::after{content:'';position:absolute;"
               "top:1px;left:1px;width:18px;height:18px;border-radius:50%;background:CanvasText}") +
           (knobMoves ? "input:checked{background:Highlight}input:checked::after{left:17px;background:HighlightText}"
                      : "") +
           "</style><input type=checkbox role=switch checked>";
}

TEST_F(PixelChecksPageTest, TheSwitchCheckTellsAShownStateFromALostOne) {
    const json forcedColours{{"features", json::array({{{"name", "forced-colors"}, {"value", "active"}}})}};
    // Held outside the coroutine: GCC 12 cannot keep an initializer list in its frame.
    const std::array<bool, 2> knobs{true, false};
    run([&]() -> asio::awaitable<void> {
        for (const bool knobMoves : knobs) {
            BrowserTab tab = co_await browser.open(pageOf(forcedColoursSwitch(knobMoves)));
            co_await tab.call("Emulation.setEmulatedMedia", forcedColours);
            co_await tab.waitFor("matchMedia('(forced-colors: active)').matches && document.querySelector('input')");
            const std::string input = "document.querySelector('input')";
            // Drawn either way: that alone tells nothing of the state.
            EXPECT_GE(co_await inkAgainstSurroundings(tab, input), 0.2) << knobMoves;
            const std::optional<std::string> fault = co_await switchStateFault(tab, input);
            EXPECT_EQ(!fault.has_value(), knobMoves) << fault.value_or("its state shows");
            // The check leaves the switch as it found it.
            EXPECT_TRUE((co_await tab.evaluate(input + ".checked")).get<bool>());
            co_await tab.close();
        }
    }());
}

}  // namespace
}  // namespace tidewell::testing
