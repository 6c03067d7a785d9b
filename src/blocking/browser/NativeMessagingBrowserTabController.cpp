/*
 * Remembers the tab a read reported so a later set can address it. Each `currentTabURL` call
 * replaces that tab and each `setCurrentTabURL` call uses it up, so every set needs a fresh read.
 * A disconnected host reads as no tab, and a set then does nothing.
 */
#include "blocking/browser/NativeMessagingBrowserTabController.h"

#include "platform/async/MainActorAssertion.h"

namespace tidewell {

std::expected<std::optional<platform::URL>, BrowserAutomationError>
NativeMessagingBrowserTabController::currentTabURL() {
    platform::assertOnMainActor();
    // Cleared first, so a failed or empty read leaves nothing to set.
    shownTab_.reset();
    if (!host_->isConnected()) return std::nullopt;
    auto tab = host_->takeActiveTab();
    if (!tab) return std::unexpected(std::move(tab.error()));
    if (!*tab) return std::nullopt;
    shownTab_ = std::move(**tab);
    return platform::URL::fromString(shownTab_->url);
}

std::expected<void, BrowserAutomationError> NativeMessagingBrowserTabController::setCurrentTabURL(
    const platform::URL& url) {
    platform::assertOnMainActor();
    if (!host_->isConnected() || !shownTab_) return {};
    host_->setTabURL(*std::exchange(shownTab_, std::nullopt), url.absoluteString());
    return {};
}

}  // namespace tidewell
