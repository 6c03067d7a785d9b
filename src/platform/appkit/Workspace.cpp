/*
 * Filters a fresh list from runningApplications, keeping only applications whose bundle identifier
 * equals the given one exactly.
 */
#include "platform/appkit/Workspace.h"

#include <algorithm>

namespace tidewell::platform {

std::vector<std::shared_ptr<RunningApplication>> Workspace::runningApplicationsWithBundleIdentifier(
    std::string_view bundleIdentifier) {
    auto applications = runningApplications();
    std::erase_if(applications,
                  [&](const auto& application) { return application->bundleIdentifier() != bundleIdentifier; });
    return applications;
}

}  // namespace tidewell::platform
