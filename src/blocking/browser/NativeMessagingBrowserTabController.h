#pragma once

#include "blocking/browser/BrowserBridgeConnection.h"
#include "blocking/browser/BrowserTabControlling.h"

#include <memory>
#include <optional>

namespace tidewell {

// Reads and sets the front tab of one connected browser profile through our
// extension, its native messaging host and the bridge socket: the Linux
// stand-in for scripting the browser. The profile is running while its host is
// connected. A read gives the tab as the previous poll found it (see
// `BrowserBridgeConnection`), and a set goes to that tab only while it still
// shows that address. Lives on the main actor.
class NativeMessagingBrowserTabController final : public BrowserTabControlling {
public:
    explicit NativeMessagingBrowserTabController(std::shared_ptr<BrowserBridgeConnection> host)
        : host_(std::move(host)) {}

    std::expected<std::optional<platform::URL>, BrowserAutomationError> currentTabURL() override;
    std::expected<void, BrowserAutomationError> setCurrentTabURL(const platform::URL& url) override;

    const BrowserBridgeConnection& host() const { return *host_; }

private:
    const std::shared_ptr<BrowserBridgeConnection> host_;
    // The tab the last read reported, which a set addresses.
    std::optional<BrowserBridgeTab> shownTab_;
};

}  // namespace tidewell
