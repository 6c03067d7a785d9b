#include "account/OpenURLWithWorkspace.h"

#include "platform/appkit/SpawnProcessLauncher.h"
#include "platform/appkit/URLOpener.h"

namespace tidewell {

void openURLWithWorkspace(const platform::URL& url) {
    static const platform::URLOpener opener(std::make_shared<platform::SpawnProcessLauncher>(),
                                            platform::Logger{std::string{platform::tidewellLogSubsystem}, "Workspace"});
    opener.open(url);
}

}  // namespace tidewell
