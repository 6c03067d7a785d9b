#pragma once

#include "support/browser/HeadlessChromium.h"

#include <gtest/gtest.h>
#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <set>
#include <string>

namespace tidewell::testing {

// The controls the keyboard reaches under `scope` (a script for an element), in the page's order.
inline std::string keyboardControls(const std::string& scope) {
    return "[...(" + scope +
           ").querySelectorAll('button, input, select, summary, [tabindex]')].filter(e => e.tabIndex >= 0 && "
           "!e.disabled && !e.closest('[inert], [aria-hidden=true]') && e.getClientRects().length > 0)";
}

inline bool isControlRole(const std::string& role) {
    static const std::set<std::string> roles{"button", "checkbox", "combobox", "link",   "menuitem",
                                             "switch", "tab",      "textbox",  "slider", "spinbutton"};
    return roles.contains(role);
}

// Whether the focused control's ring follows the rounded shape drawn for it:
// the radius of the first shape inside it that covers it.
inline const std::string ringFollowsShape =
    "(f => { const box = f.getBoundingClientRect(); const shape = [...f.querySelectorAll('*')].find(e => { const "
    "b = e.getBoundingClientRect(); return parseFloat(getComputedStyle(e).borderTopLeftRadius) > 0 && b.width >= "
    "box.width - 1 && b.height >= box.height - 1; }); return f.matches(':focus-visible') && (!shape || "
    "getComputedStyle(f).borderTopLeftRadius === getComputedStyle(shape).borderTopLeftRadius); "
    "})(document.activeElement)";

// With the sheet or alert `modal` (a script for its element) open, Tab goes
// round its controls and Shift+Tab back, the focus never leaving it, its ring
// round the control's shape; nothing behind it is within the keyboard's reach
// or in the accessibility tree.
inline boost::asio::awaitable<void> expectTabCyclesInside(BrowserTab& tab, const std::string& modal) {
    co_await tab.waitUntilSettled();
    const std::string controls = keyboardControls(modal);
    const int count = (co_await tab.evaluate(controls + ".length")).get<int>();
    EXPECT_GT(count, 0) << modal;
    const std::string position = controls + ".indexOf(document.activeElement)";
    const int start = (co_await tab.evaluate(position)).get<int>();
    EXPECT_GE(start, 0) << "the open " << modal << " holds the focus";
    for (int press = 1; press <= count + 1; ++press) {
        co_await tab.press("Tab");
        EXPECT_EQ((co_await tab.evaluate(position)).get<int>(), (start + press) % count) << "Tab " << press;
    }
    EXPECT_TRUE((co_await tab.evaluate(ringFollowsShape)).get<bool>()) << modal;
    co_await tab.press("Tab", false, true);
    EXPECT_EQ((co_await tab.evaluate(position)).get<int>(), (start + count) % count) << "Shift+Tab";

    const std::string outside =
        "[...document.querySelectorAll('button, input, select, summary, [tabindex]')].filter(e "
        "=> e.tabIndex >= 0 && !e.disabled && !(" +
        modal + ").contains(e) && !e.closest('[inert]')).map(e => e.outerHTML.slice(0, 100))";
    EXPECT_EQ(co_await tab.evaluate(outside), nlohmann::json::array()) << modal;
    // Every control assistive technology still finds is one of the modal's.
    const nlohmann::json tree = co_await tab.call("Accessibility.getFullAXTree");
    int read = 0;
    for (const auto& node : tree.at("nodes"))
        if (!node.value("ignored", false) && node.contains("role") &&
            isControlRole(node.at("role").value("value", std::string())))
            ++read;
    // Disabled controls are read out and reached alike.
    const int shown =
        (co_await tab.evaluate("[...(" + modal +
                               ").querySelectorAll('button, input, select')].filter(e => "
                               "!e.closest('[aria-hidden=true]') && e.getClientRects().length > 0).length"))
            .get<int>();
    EXPECT_EQ(read, shown) << "controls behind " << modal << " are still read out";
}

}  // namespace tidewell::testing
