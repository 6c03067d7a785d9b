/*
 * Each controller serves one browser target and looks up that browser's bridge connection on every
 * call; a read stores the tab it reported, and the next set addresses exactly that tab.
 */
#include "blocking/NativeMessagingBrowserTabController.h"

#include "blocking/NativeMessagingBrowser.h"

namespace tidewell {

NativeMessagingBrowserTabController::NativeMessagingBrowserTabController(BrowserAutomationTarget target,
                                                                         const BrowserBridgeServer& server)
    : target_(std::move(target)),
      server_(server) {}

std::vector<std::shared_ptr<BrowserTabControlling>> NativeMessagingBrowserTabController::forSupportedBrowsers(
    const BrowserBridgeServer& server) {
    std::vector<std::shared_ptr<BrowserTabControlling>> controllers;
    for (const auto& target : BrowserAutomationTarget::supportedBrowsers()) {
        controllers.push_back(std::make_shared<NativeMessagingBrowserTabController>(target, server));
    }
    return controllers;
}

std::expected<std::optional<platform::URL>, BrowserAutomationError>
NativeMessagingBrowserTabController::currentTabURL() {
    // Cleared first, so that a read that fails or finds no bridge or no tab leaves nothing for a
    // later set to address.
    shownTab_.reset();
    const auto bridge = connection();
    if (!bridge) return std::nullopt;
    auto tab = bridge->takeActiveTab();
    if (!tab) return std::unexpected(std::move(tab.error()));
    if (!*tab) return std::nullopt;
    shownTab_ = std::move(**tab);
    return platform::URL::fromString(shownTab_->url);
}

std::expected<void, BrowserAutomationError> NativeMessagingBrowserTabController::setCurrentTabURL(
    const platform::URL& url) {
    const auto bridge = connection();
    if (!bridge || !shownTab_) return {};
    // Taking the tab out means one read allows at most one set; without a bridge or a prior read,
    // the set does nothing and still reports success.
    bridge->setTabURL(*std::exchange(shownTab_, std::nullopt), url.absoluteString());
    return {};
}

std::shared_ptr<BrowserBridgeConnection> NativeMessagingBrowserTabController::connection() const {
    const auto* browser = NativeMessagingBrowser::forTarget(target_);
    // A target with no native-messaging browser entry never has a connection, so it reads as not
    // running.
    return browser ? server_.connection(browser->key) : nullptr;
}

}  // namespace tidewell
