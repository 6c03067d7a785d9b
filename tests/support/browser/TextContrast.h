#pragma once

#include "support/browser/HeadlessChromium.h"

#include <boost/asio/awaitable.hpp>

#include <string>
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

}  // namespace tidewell::testing
