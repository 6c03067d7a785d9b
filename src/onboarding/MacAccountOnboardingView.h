#pragma once

#include "blocking/apps/MacAppBlockingSelectionStore.h"
#include "blocking/records/WebsiteBlocklist.h"
#include "blocking/records/WebsiteFilter.h"
#include "onboarding/AppSelectionServices.h"
#include "onboarding/MacAccountOnboardingDraft.h"
#include "platform/ui/BuildContext.h"
#include "platform/ui/View.h"

#include <boost/asio/awaitable.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tidewell {

// Takes an account through its first setup on this computer, one step at a
// time: the five-step full onboarding, or only the choice of applications.
// It talks to no backend: when the last step is confirmed it hands over to
// its host, and finishes once the host says the setup is done.
struct MacAccountOnboardingView {
    MacAccountOnboardingMode mode = MacAccountOnboardingMode::desktopApps;
    std::vector<WebsiteFilter> filters;
    // Where the host copies the chosen applications; the view does not read it.
    std::vector<WebsiteBlocklist> targetBlocklists;
    // The pseudo blocklist under which the chosen applications are kept.
    std::string selectionBlocklistID;
    std::shared_ptr<MacAppBlockingSelectionStore> selectionStore;
    bool isPreviewMode = false;
    std::optional<std::string> setupError;
    std::function<void()> onDismissSetupError;
    // Run on the main actor; true when the setup is done.
    std::function<boost::asio::awaitable<bool>(MacAccountOnboardingDraft)> onCompleteFullOnboarding;
    std::function<bool()> onCompleteDesktopApps;
    std::function<void()> onFinish;
    std::shared_ptr<const AppSelectionServices> services;

    platform::ui::View body(platform::ui::BuildContext& context) const;
};

}  // namespace tidewell
