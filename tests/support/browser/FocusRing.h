#pragma once

#include "support/browser/HeadlessChromium.h"

#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>

namespace tidewell::testing {

// What the focused control's ring is measured from: the control, named as a
// screen reader names it, and the page's pixels round it with and without
// the focus, as PNG pictures in base64.
struct FocusRingShot {
    std::string control;
    // The control's box within the pictures.
    double left = 0, top = 0, width = 0, height = 0;
    // Its corners' radii as drawn, along the top or bottom side (across) and
    // along the left or right side (down), and how far inside its edge the
    // ring turns them when it is drawn within the control.
    struct Corner {
        double across = 0, down = 0;
    };
    Corner topLeft, topRight, bottomRight, bottomLeft;
    double ringInset = 0;
    std::string focused;
    std::string unfocused;
};

// Takes the pictures of the focused control with its focus and then without:
// the focus is taken away (blurred), where the next Tab goes on from.
boost::asio::awaitable<FocusRingShot> shootFocusRing(BrowserTab& tab);

// Why the ring in `shot` does not read, or nothing when it does. A ring is a
// band, at least 2 px thick across it, of pixels the focus changed by 3:1 or
// more (against what lay there before: the surface round the control, or the
// control's own fill), alike among themselves, that reads by 3:1 against the
// pixels on either side of it: a band of its own, neither a 1 px line nor the
// control grown in its own fill into what surrounds it. The ring reads when
// lines across each of the control's four sides, from 8 px inside it
// outwards, cross such a band along nine tenths of the side where the ring
// runs straight: its ends, as far as the control's corner radius (or a ring
// drawn inside the control turns its corner), are left out. Measured in `tab`,
// whose page decodes the pictures.
boost::asio::awaitable<std::optional<std::string>> focusRingFault(BrowserTab& tab, const FocusRingShot& shot);

}  // namespace tidewell::testing
