#pragma once

#include "platform/foundation/URL.h"

#include <string>

namespace tidewell::app {

// A fixed page of the web service that the popover opens in the browser. The
// pages lie on the web service's own site in every build, local ones too.
struct TidewellWebDestination {
    std::string id;
    std::string title;
    platform::URL url;

    static const TidewellWebDestination& faq();
    static const TidewellWebDestination& blog();
    static const TidewellWebDestination& userSettings();

    bool operator==(const TidewellWebDestination&) const = default;
};

}  // namespace tidewell::app
