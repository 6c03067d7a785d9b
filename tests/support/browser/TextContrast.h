#pragma once

#include "support/browser/HeadlessChromium.h"

#include <boost/asio/awaitable.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace tidewell::testing {

// The texts in the page as it now stands whose contrast with what lies behind
// them is below WCAG AA: 4.5:1, or 3:1 for large text (24 px, or 18.66 px
// bold). For each, the text, its ratio, the two colours and its threshold.
//
// A text's colour takes its own opacity and every ancestor's. What lies behind
// it is composed from the page's canvas up through its ancestors' fills and
// the layers drawn behind them, each within its ancestors' opacity; against a
// gradient it is every stop of the gradient, and the worst of them counts.
// Left out: text not drawn (hidden, zero-sized, clipped to nothing), text
// behind an open sheet or alert, decorative text hidden from assistive
// technology, and text of a disabled control, as the guideline leaves inactive
// controls out. A control that is busy (it shows its progress) is no inactive
// one: the user reads what it is doing.
boost::asio::awaitable<std::vector<std::string>> textsBelowContrast(BrowserTab& tab);

// The indicators `selector` names (shapes that tell a state by their colour,
// such as a status dot) whose fill is below 3:1 against what lies behind them,
// composed as for a text: for each, the name of the control it is in (or the
// selector), its ratio and the two colours.
boost::asio::awaitable<std::vector<std::string>> indicatorsBelowContrast(BrowserTab& tab, std::string_view selector);

}  // namespace tidewell::testing
