/*
 * Opens a URL through a fresh spawning opener on each call, and calls failed itself when the
 * opener reports that the launch never started.
 */
#include "account/OpenURLWithWorkspace.h"

#include "platform/appkit/SpawnProcessLauncher.h"
#include "platform/appkit/URLOpener.h"

namespace tidewell {

void openURLWithWorkspace(platform::MainActor& mainActor, const platform::URL& url, std::function<void()> failed) {
    const platform::URLOpener opener(std::make_shared<platform::SpawnProcessLauncher>(mainActor),
                                     platform::Logger{std::string{platform::tidewellLogSubsystem}, "Workspace"});
    // A copy is kept because failed is moved into open below.
    const auto notStarted = failed;
    if (!opener.open(url, std::move(failed)) && notStarted) notStarted();
}

}  // namespace tidewell
