/*
 * Serves the menu-bar window's view tree as a local page. The constructor starts a page server,
 * hosts the window's root view, publishes it under pageName and installs hooks on the window.
 * Through these the window can ask whether the page is open and open it. openServedPage writes a
 * bootstrap file to the runtime folder and hands its file URL to the opener, whose answer becomes
 * the result.
 */
#include "app/ServedMenuBarWindow.h"

namespace tidewell::app {

ServedMenuBarWindow::ServedMenuBarWindow(std::shared_ptr<MenuBarWindow> window, platform::MainActor& mainActor,
                                         platform::Clock& clock, std::filesystem::path runtimeFolder,
                                         std::function<bool(const platform::URL&)> openURL, platform::Logger logger)
    : window_(std::move(window)),
      runtimeFolder_(std::move(runtimeFolder)),
      openURL_(std::move(openURL)),
      logger_(std::move(logger)),
      server_(platform::PageServer::start(mainActor, logger_)),
      host_(platform::ui::ViewHost::create(window_->rootView(), mainActor, clock)),
      servedWindow_(std::make_shared<platform::ServedWindow>(host_, "Tidewell", logger_)) {
    server_->serve(std::string(pageName), servedWindow_);
    server_->setIcon(MenuBarWindow::applicationIcon());
    // Each appearance change pushes the window's current title and icon to the served page's head.
    headUpdates_ = window_->appearance.publisher().sink([this](const StatusItemAppearance&) {
        servedWindow_->setHead({window_->documentTitle(), window_->documentIcon()});
    });
    // The page counts as open while at least one connection to it exists. These hooks capture
    // this, which is why the destructor clears them.
    window_->isPageOpen = [this] { return server_->connectionCount(pageName) > 0; };
    window_->openPage = [this] { openPage(); };
}

ServedMenuBarWindow::~ServedMenuBarWindow() {
    // The window is shared and can outlive this object, so clearing the hooks keeps it from
    // calling into a destroyed one.
    window_->isPageOpen = nullptr;
    window_->openPage = nullptr;
}

bool ServedMenuBarWindow::openPage() {
    return openServedPage(*server_, runtimeFolder_, pageName, openURL_, logger_);
}

bool openServedPage(platform::PageServer& server, const std::filesystem::path& runtimeFolder, std::string_view name,
                    const std::function<bool(const platform::URL&)>& openURL, const platform::Logger& logger) {
    const auto bootstrap = server.writeBootstrapFile(runtimeFolder, name);
    // A failed write is logged and reported as false, and nothing is opened.
    if (!bootstrap) {
        logger.error("Could not write the page's bootstrap file: {}", platform::Public{bootstrap.error().description});
        return false;
    }
    return openURL(platform::URL::fromFilePath(*bootstrap));
}

}  // namespace tidewell::app
