#pragma once

#include "support/browser/HeadlessChromium.h"

#include <boost/asio/awaitable.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace tidewell::testing {

// axe-core's critical and serious findings on the page as it now stands, one
// line each (rule, element, what is wrong). The contrast of an element's own
// text is measured by `textsBelowContrast` instead.
boost::asio::awaitable<std::vector<std::string>> accessibilityViolations(BrowserTab& tab);

// The controls and progress bars in the page as it now stands that a screen
// reader would name by nothing or by a symbol's name ("xmark",
// "slider.horizontal.3"): for each, its role and name.
boost::asio::awaitable<std::vector<std::string>> controlsNamedBySymbols(BrowserTab& tab);

// The controls in the page as it now stands whose names do not say what they
// do to what: a bare verb or field ("Close", "Hour"), a symbol's word or a
// state run into the words shown ("Checkmark Shopping", "Routine Edit On"), a
// button named like a tab, a progress value read out in raw digits.
boost::asio::awaitable<std::vector<std::string>> controlsNamedVaguely(BrowserTab& tab);

// The alerts in the page as it now stands that a screen reader would give
// only by their title and focused button: without a description.
boost::asio::awaitable<std::vector<std::string>> alertsWithoutDescription(BrowserTab& tab);

// A control as assistive technology reads it.
struct ReadControl {
    std::string role;
    std::string name;
    std::string description;

    bool operator==(const ReadControl&) const = default;
};

// The controls in the page as it now stands, as a screen reader finds them, in the page's order.
boost::asio::awaitable<std::vector<ReadControl>> readControls(BrowserTab& tab);

// The levels of the page's headings, in the page's order.
boost::asio::awaitable<std::vector<int>> headingLevels(BrowserTab& tab);

// Fails the test, naming `screen`, for every finding above, every alert without a description, every control
// named by a symbol or vaguely and every text below its contrast threshold.
boost::asio::awaitable<void> expectAccessible(BrowserTab& tab, std::string_view screen);

// The same for the page in both appearances; it is left in the light one.
boost::asio::awaitable<void> expectAccessibleLightAndDark(BrowserTab& tab, std::string_view screen);

}  // namespace tidewell::testing
