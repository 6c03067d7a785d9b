#include "account/OpenURLWithWorkspace.h"

#include "platform/appkit/SpawnProcessLauncher.h"
#include "platform/appkit/URLOpener.h"

namespace tidewell {

void openURLWithWorkspace(platform::MainActor& mainActor, const platform::URL& url) {
    const platform::URLOpener opener(std::make_shared<platform::SpawnProcessLauncher>(mainActor),
                                     platform::Logger{std::string{platform::tidewellLogSubsystem}, "Workspace"});
    opener.open(url);
}

}  // namespace tidewell
