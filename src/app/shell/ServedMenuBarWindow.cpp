/*
 * Puts the menu-bar window's page on a loopback page server and connects the window's page hooks
 * to that server. The constructor starts the server, hosts the window's root view, serves it under
 * pageName, and keeps the tab's title and icon in step with the status item's appearance. openPage
 * and the free openServedPage send the browser to a page through a bootstrap file that the server
 * writes. askToOpenByHand is the fallback when the browser cannot be started. The destructor
 * clears the hooks, whose lambdas capture this, so the window holds no callback into a destroyed
 * object.
 */
#include "app/shell/ServedMenuBarWindow.h"

namespace tidewell::app {

// Members are initialised in declaration order, and this list follows it. server_ is started with
// logger_ already moved in, and servedWindow_ wraps host_, so reordering the declarations would
// hand them moved-from or empty values.
ServedMenuBarWindow::ServedMenuBarWindow(std::shared_ptr<MenuBarWindow> window, platform::MainActor& mainActor,
                                         platform::Clock& clock, std::filesystem::path runtimeFolder,
                                         std::function<bool(const platform::URL&)> openURL, platform::Logger logger)
    : window_(std::move(window)),
      clock_(clock),
      runtimeFolder_(std::move(runtimeFolder)),
      openURL_(std::move(openURL)),
      logger_(std::move(logger)),
      server_(platform::PageServer::start(mainActor, logger_)),
      host_(platform::ui::ViewHost::create(window_->rootView(), mainActor, clock)),
      servedWindow_(std::make_shared<platform::ServedWindow>(host_, "Tidewell", logger_)) {
    server_->serve(std::string(pageName), servedWindow_);
    server_->setIcon(MenuBarWindow::applicationIcon());
    // The sink ignores the appearance it is given and asks the window for its title and icon
    // again. The returned cancellable is kept in headUpdates_, so the subscription lasts as long
    // as this object does.
    headUpdates_ = window_->appearance.publisher().sink([this](const StatusItemAppearance&) {
        servedWindow_->setHead({window_->documentTitle(), window_->documentIcon()});
    });
    // Counts only the connections to the menu-bar page, selected by its name.
    window_->isPageOpen = [this] { return server_->connectionCount(pageName) > 0; };
    // Every page of this server presents the application's alerts: the Settings window's too.
    window_->isAlertPageOpen = [this] { return server_->connectionCount() > 0; };
    // The window's hook returns nothing, so openPage's answer is dropped here.
    window_->openPage = [this] { openPage(); };
}

// window_ is shared and may outlive this object through another owner. Clearing the three hooks,
// which all capture this, keeps the window from calling into freed memory.
ServedMenuBarWindow::~ServedMenuBarWindow() {
    window_->isPageOpen = nullptr;
    window_->isAlertPageOpen = nullptr;
    window_->openPage = nullptr;
}

// A page already asked for counts as pending while the server's opened count for this page is
// unchanged and the patience has not run out. Example: the count is 3 at the first call, which
// records {3, now + 10 s}. A call 4 s later still sees 3, so it answers true without asking the
// browser. Once the page connects and the count becomes 4, or once 10 s pass, the browser is asked
// again.
bool ServedMenuBarWindow::openPage() {
    const std::size_t pagesOpened = server_->pagesOpened(pageName);
    if (pendingPage_ && pendingPage_->pagesOpenedBefore == pagesOpened && clock_.now() < pendingPage_->givenUpAt)
        return true;
    // A failure records nothing, so the next call asks the browser again.
    if (!openServedPage(*server_, runtimeFolder_, pageName, openURL_, logger_)) return false;
    pendingPage_ = PendingPage{pagesOpened, clock_.now() + pageArrivalPatience};
    return true;
}

bool openServedPage(platform::PageServer& server, const std::filesystem::path& runtimeFolder, std::string_view name,
                    const std::function<bool(const platform::URL&)>& openURL, const platform::Logger& logger) {
    // The bootstrap file is written into runtimeFolder, and the browser is pointed at that file
    // rather than at the served address.
    const auto bootstrap = server.writeBootstrapFile(runtimeFolder, name);
    if (!bootstrap) {
        logger.error("Could not write the page's bootstrap file: {}", platform::Public{bootstrap.error().description});
        return false;
    }
    const platform::URL page = platform::URL::fromFilePath(*bootstrap);
    // When openURL fails, the file's path is logged for the user and false still comes back, so
    // the caller knows the browser was not reached.
    if (openURL(page)) return true;
    askToOpenByHand(page, logger);
    return false;
}

void askToOpenByHand(const platform::URL& page, const platform::Logger& logger) {
    // Without a desktop there may be no browser to start: the user can open the file by hand.
    logger.error("Could not open the browser; open {} in one to see Tidewell", platform::Public{page.path()});
}

}  // namespace tidewell::app
