#pragma once

#include "account/ConvexFocusSessionClient.h"
#include "app/popover/PopoverContentInputs.h"
#include "app/settings/TidewellSettingsView.h"
#include "app/shell/AppComponents.h"
#include "app/shell/DesktopPanelStatusItem.h"
#include "app/shell/MenuBarWindow.h"
#include "blocking/browser/BrowserBridgeServer.h"
#include "platform/appkit/Application.h"
#include "platform/async/Clock.h"
#include "platform/async/MainActor.h"
#include "platform/foundation/ProcessEnvironment.h"
#include "platform/foundation/StandardDirectories.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/logging/Logger.h"

#include <filesystem>
#include <memory>

namespace tidewell::app {

// The application's parts on this Linux desktop: the configured deployment,
// the user's keychain, defaults and files, the browser bridge, the process
// table, and the served menu-bar window with the desktop panel's status item.
class SystemAppComponents final : public AppComponents {
public:
    // `runtimeFolder` is the owner-only folder for the browser bridge's socket
    // and the panel's icons.
    SystemAppComponents(platform::MainActor& mainActor, platform::Clock& clock,
                        const platform::ProcessEnvironment& environment, std::filesystem::path runtimeFolder,
                        PopoverContentFactory makePopoverContent);

    std::shared_ptr<LaunchAtLoginController> launchAtLoginController() override;
    std::shared_ptr<UpdateChecking> makeUpdateController() override;
    std::shared_ptr<MacReleasePolicyStore> makeReleasePolicyStore() override;
    std::shared_ptr<AuthStore> authStore() override;
    std::shared_ptr<FocusSessionStore> focusSessionStore() override;
    std::shared_ptr<WebsiteBlockingStore> makeWebsiteBlockingStore() override;
    std::shared_ptr<MacRoutineBreakStore> makeRoutineBreakStore() override;
    std::shared_ptr<MacAppBlockingSelectionStore> makeAppBlockingSelectionStore() override;
    MenuBarController::Parts makeMenuBarParts() override;
    std::shared_ptr<DeploymentConnection> deploymentConnection() override { return deploymentConnection_; }

    const std::shared_ptr<MenuBarWindow>& menuBarWindow() const { return menuBarWindow_; }
    // The Settings window's content, over the shared command center and login item.
    TidewellSettingsView settingsView();
    // The quit road the menu-bar controller asks to terminate through.
    platform::Application& application() { return application_; }

private:
    std::shared_ptr<ConvexFocusSessionClient> makeBackendFacade() const;
    std::shared_ptr<WebsiteBlockingControlling> makeWebsiteBlockingController();

    platform::MainActor& mainActor_;
    platform::Clock& clock_;
    const platform::ProcessEnvironment& environment_;
    platform::StandardDirectories directories_;
    std::filesystem::path runtimeFolder_;
    PopoverContentFactory makePopoverContent_;
    std::shared_ptr<platform::UserDefaults> userDefaults_;
    std::shared_ptr<LaunchAtLoginController> launchAtLoginController_;
    std::shared_ptr<FocusSessionStore> focusSessionStore_;
    // Learns from the running-application blocker what chosen entries name.
    std::weak_ptr<MacAppBlockingSelectionStore> appBlockingSelectionStore_;
    const std::shared_ptr<DeploymentConnection> deploymentConnection_ = std::make_shared<DeploymentConnection>();
    std::shared_ptr<MenuBarWindow> menuBarWindow_;
    std::shared_ptr<DesktopPanelStatusItem> statusItem_;
    platform::Application application_;
    // Lives as long as the tab controllers that read from it.
    std::shared_ptr<BrowserBridgeServer> browserBridge_;
};

// The web service's blocked page: "/blocked-page" on the sign-in page's host.
platform::URL blockedPageURL(const platform::URL& signInURL);

}  // namespace tidewell::app
