#include "platform/appkit/MainActorSteps.h"
#include "platform/async/MainActor.h"
#include "support/browser/ChromiumRequirement.h"
#include "support/browser/FocusRing.h"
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

// The pixel checks the page tests rely on, tried on small pages made to pass or fail them: a check that passes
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

// A 120 by 40 button on a window of the colour `window`, its title in the middle clear of a ring drawn inside its
// edge, its focus drawn as `focused` says.
std::string buttonFocusedWith(const std::string& window, const std::string& look, const std::string& focused) {
    return "<!DOCTYPE html><style>body{margin:40px;background:" + window +
           "}button{all:unset;display:flex;align-items:center;"
           "justify-content:center;font:12px sans-serif;width:120px;height:40px;" +
           look + "}button:focus-visible{" + focused + "}</style><button>Start</button>";
}

struct RingCase {
    std::string what;
    std::string look;
    std::string focused;
    bool reads;
    std::string window = "#fff";
};

TEST_F(PixelChecksPageTest, TheRingMeasurePassesABandOfItsOwnAndNothingLess) {
    const RingCase cases[] = {
        {"a 2 px ring clear of the control", "background:#e5e7eb", "outline:2px solid #1d4ed8;outline-offset:2px",
         true},
        {"a 2 px ring between two bands of the window's colour, on a dark fill", "background:#1d4ed8",
         "outline:2px solid #1d4ed8;outline-offset:2px;box-shadow:0 0 0 5px #fff", true},
        {"a 1 px ring", "background:#e5e7eb", "outline:1px solid #1d4ed8;outline-offset:2px", false},
        // Only grown: the new pixels are the control's own fill, the line inside it was there before.
        {"the control grown by 2 px in its own fill beside a contrasting inner line",
         "background:#1d4ed8;box-shadow:inset 0 0 0 2px #1d4ed8,inset 0 0 0 3px #fff",
         "box-shadow:0 0 0 2px #1d4ed8,inset 0 0 0 2px #1d4ed8,inset 0 0 0 3px #fff", false},
        {"no ring at all", "background:#e5e7eb", "outline:none", false},
        // A ring that follows a rounded end is whole, however short the straight part of the side beside it.
        {"a 2 px ring round a capsule as small as a switch",
         "width:38px;height:22px;border-radius:11px;background:#e5e7eb", "outline:2px solid #1d4ed8;outline-offset:2px",
         true},
        {"a 2 px ring round a capsule given in percent", "border-radius:50%;background:#e5e7eb",
         "outline:2px solid #1d4ed8;outline-offset:2px", true},
        {"a 2 px ring inside the control, between bands of the window's colour", "background:#e5e7eb",
         "outline:2px solid #1d4ed8;outline-offset:-4px;box-shadow:inset 0 0 0 5px #fff", true},
        // As when what holds the control leaves its ring too little room.
        {"a 2 px ring cut off along the top and bottom sides", "background:#e5e7eb;clip-path:inset(-3px -10px)",
         "outline:2px solid #1d4ed8;outline-offset:2px", false},
        {"a 2 px ring round a capsule cut off along its straight sides",
         "width:60px;height:22px;border-radius:11px;background:#e5e7eb;clip-path:inset(-3px -10px)",
         "outline:2px solid #1d4ed8;outline-offset:2px", false},
        // A white button on a surface of the accent's own colour: only the bands of the window's colour show.
        {"a ring whose outer band of the window's colour is 1 px thick, on a surface of the ring's own colour",
         "background:#fff", "outline:2px solid #611c69;outline-offset:2px;box-shadow:0 0 0 5px #fff", false, "#611c69"},
        {"a ring whose outer band of the window's colour is 2 px thick, on a surface of the ring's own colour",
         "background:#fff", "outline:2px solid #611c69;outline-offset:2px;box-shadow:0 0 0 6px #fff", true, "#611c69"},
    };
    const json focusEmulation{{"enabled", true}};
    run([&]() -> asio::awaitable<void> {
        for (const RingCase& ring : cases) {
            BrowserTab tab = co_await browser.open(pageOf(buttonFocusedWith(ring.window, ring.look, ring.focused)));
            co_await tab.call("Emulation.setFocusEmulationEnabled", focusEmulation);
            co_await tab.waitFor("document.querySelector('button') !== null");
            co_await tab.press("Tab");
            co_await tab.waitFor("document.activeElement === document.querySelector('button')");
            const FocusRingShot shot = co_await shootFocusRing(tab);
            const std::optional<std::string> fault = co_await focusRingFault(tab, shot);
            EXPECT_EQ(!fault.has_value(), ring.reads) << ring.what << ": " << fault.value_or("reads");
            co_await tab.close();
        }
    }());
}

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
