#pragma once

#include "support/browser/HeadlessChromium.h"

#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace tidewell::testing {

// A script for a function, run in a page, that decodes a PNG picture given in
// base64 into its ImageData (a promise of it).
std::string_view pictureDecoder();

// How thick a frame the element `element` (a script) draws, in pixels, from
// the page's: of the lines 3 px outside its edge to 3 px inside it (its
// corners left out), the share that reads by 3:1 or more against the colour
// most of it and its surroundings show, times their 6 px.
boost::asio::awaitable<double> edgeInk(BrowserTab& tab, std::string element);

// How much of the element `element` (a script) is drawn at all: the share of
// its pixels that read by 3:1 or more against the colour the 3 px round it
// mostly shows.
boost::asio::awaitable<double> inkAgainstSurroundings(BrowserTab& tab, std::string element);

// How much of the element `element` (a script) a change to it shows: the
// share of its pixels that read by 3:1 or more against themselves once the
// script `change` has run on it (as `e`); the change is run again after, to
// undo it (a switch's state flipped, say).
boost::asio::awaitable<double> inkChangedBy(BrowserTab& tab, std::string element, std::string change);

// Why the switch `element` (a script for its input) does not show itself and
// its state, or nothing when it does: a fifth of its pixels read against
// what surrounds it, and a tenth of them change by 3:1 when it turns the
// other way (as far as the page draws it; no event is sent, and it is turned
// back after).
boost::asio::awaitable<std::optional<std::string>> switchStateFault(BrowserTab& tab, std::string element);

}  // namespace tidewell::testing
