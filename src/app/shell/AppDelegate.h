#pragma once

#include "account/MacReleasePolicyStore.h"
#include "account/UpdateChecking.h"
#include "app/common/TidewellCommandCenter.h"
#include "app/shell/AppComponents.h"
#include "app/shell/MenuBarController.h"
#include "platform/appkit/Application.h"
#include "platform/async/Clock.h"
#include "platform/async/MainActor.h"
#include "platform/foundation/ProcessEnvironment.h"
#include "platform/foundation/URL.h"

#include <memory>
#include <string_view>
#include <vector>

namespace tidewell::app {

// Builds the whole application once launching has finished, and keeps the
// menu-bar controller, the update controller and the release-policy store for
// the life of the process. Main actor only.
class AppDelegate final {
public:
    AppDelegate(AppComponents& components, TidewellCommandCenter& commandCenter, platform::MainActor& mainActor,
                platform::Clock& clock)
        : components_(components),
          commandCenter_(commandCenter),
          mainActor_(mainActor),
          clock_(clock) {}

    // Does nothing under a test runner or a preview.
    void applicationDidFinishLaunching(const platform::ProcessEnvironment& environment);

    // Hands the first URL, the sign-in callback, to the auth store in a task
    // of its own; the others are ignored.
    void open(const std::vector<platform::URL>& urls);

    // Every request to terminate, the quit command's and the system's: refused
    // with the blocked-quit alert while anything blocks; allowed before start-up
    // has built the controller. An allowed quit logs the changes it loses.
    platform::TerminateReply applicationShouldTerminate();

    // A later start's message: "show", or a URL it was started with.
    void receiveFromSecondStart(std::string_view message);

    const std::shared_ptr<MenuBarController>& menuBarController() const { return menuBarController_; }
    const std::shared_ptr<UpdateChecking>& updateController() const { return updateController_; }
    const std::shared_ptr<MacReleasePolicyStore>& releasePolicyStore() const { return releasePolicyStore_; }

private:
    AppComponents& components_;
    TidewellCommandCenter& commandCenter_;
    platform::MainActor& mainActor_;
    platform::Clock& clock_;
    std::shared_ptr<MenuBarController> menuBarController_;
    std::shared_ptr<UpdateChecking> updateController_;
    std::shared_ptr<MacReleasePolicyStore> releasePolicyStore_;
};

// The socket in the runtime folder on which the running instance hears later starts.
inline constexpr std::string_view instanceSocketName = "app.sock";

}  // namespace tidewell::app
