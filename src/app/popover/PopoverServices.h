#pragma once

#include "design/ErrorDetailsView.h"
#include "onboarding/AppSelectionServices.h"
#include "platform/foundation/InfoDictionary.h"
#include "platform/foundation/URL.h"

#include <functional>
#include <memory>

namespace tidewell::app {

// What the popover's screens reach outside the stores for. The referenced
// objects must outlive the popover.
struct PopoverServices {
    // The main actor, the clock, the process environment and the open panel.
    std::shared_ptr<const AppSelectionServices> appSelection;
    // The build environment, the version and the sign-in page's Info entry.
    const platform::InfoDictionary& info;
    // Opens a web page in the default browser.
    std::function<void(const platform::URL&)> openURL;
    // Where the shown failures' details are copied and reported.
    std::shared_ptr<const ErrorDetailsServices> errorDetails;
};

}  // namespace tidewell::app
