#pragma once

#include "platform/foundation/URL.h"
#include "platform/ui/BuildContext.h"
#include "platform/ui/View.h"

#include <functional>

namespace tidewell {

// Sends an account that still needs its full setup to the web. The page
// opens by itself the first time this screen is shown, and again on each
// press of its button.
struct MacWebOnboardingRequiredView {
    platform::URL onboardingURL;
    std::function<void(const platform::URL&)> openOnboarding;

    platform::ui::View body(platform::ui::BuildContext& context) const;
};

}  // namespace tidewell
