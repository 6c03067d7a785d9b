#pragma once

#include "platform/appkit/OpenPanel.h"
#include "platform/async/Clock.h"
#include "platform/async/MainActor.h"
#include "platform/foundation/ProcessEnvironment.h"

#include <memory>
#include <optional>
#include <string>

namespace tidewell {

// What the app selection and onboarding views reach outside themselves for:
// the main actor, the clock, where applications are installed, the open
// panel, and this application's own identifier, which it never blocks. The
// referenced objects must outlive every view given these services.
struct AppSelectionServices {
    platform::MainActor& mainActor;
    platform::Clock& clock;
    const platform::ProcessEnvironment& environment;
    std::shared_ptr<platform::OpenPanel> openPanel;
    std::optional<std::string> ownBundleIdentifier;
};

}  // namespace tidewell
