#pragma once

#include "support/browser/HeadlessChromium.h"

#include <boost/asio/awaitable.hpp>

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

}  // namespace tidewell::testing
