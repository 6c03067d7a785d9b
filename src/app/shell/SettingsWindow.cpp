/*
 * Serves the Settings content as a second page on the menu-bar window's page server, wrapped so
 * the application's alerts are drawn over it. It opens the same way as the menu-bar page, through
 * a bootstrap file. The host starts in the background phase, and the page's visibility moves it
 * from there.
 */
#include "app/shell/SettingsWindow.h"

#include "platform/appkit/ServedWindow.h"

namespace tidewell::app {

SettingsWindow::SettingsWindow(ServedMenuBarWindow& menuBar, platform::ui::View content, platform::MainActor& mainActor,
                               platform::Clock& clock, std::filesystem::path runtimeFolder,
                               std::function<bool(const platform::URL&)> openURL, platform::Logger logger)
    : server_(menuBar.server()),
      runtimeFolder_(std::move(runtimeFolder)),
      openURL_(std::move(openURL)),
      logger_(std::move(logger)),
      host_(platform::ui::ViewHost::create(menuBar.window()->presentingAlerts(std::move(content)), mainActor, clock)) {
    // Not seen until a page opens, so the first page to show it makes it active.
    host_->setScenePhase(platform::ui::ScenePhase::background);
    server_.serve(std::string(pageName), std::make_shared<platform::ServedWindow>(host_, "Tidewell Settings", logger_));
}

// Unlike ServedMenuBarWindow::openPage, this keeps no record of a pending page, so each call asks
// the browser again.
bool SettingsWindow::open() {
    return openServedPage(server_, runtimeFolder_, pageName, openURL_, logger_);
}

}  // namespace tidewell::app
