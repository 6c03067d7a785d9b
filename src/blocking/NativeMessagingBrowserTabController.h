#pragma once

#include "blocking/BrowserAutomationTarget.h"
#include "blocking/BrowserBridgeServer.h"
#include "blocking/BrowserTabControlling.h"

#include <memory>
#include <optional>
#include <vector>

namespace tidewell {

// Reads and sets a browser's front tab through our extension, its native
// messaging host and the bridge socket: the Linux stand-in for scripting the
// browser. A browser is running while its host is connected; one without a
// Linux build never is. A read gives the tab as the previous poll found it
// (see `BrowserBridgeConnection`), and a set goes to that tab only while it
// still shows that address. Lives on the main actor.
class NativeMessagingBrowserTabController final : public BrowserTabControlling {
public:
    // `server` must outlive the controller.
    NativeMessagingBrowserTabController(BrowserAutomationTarget target, const BrowserBridgeServer& server);

    // One controller for each supported browser, in the order the redirect
    // controller checks them.
    static std::vector<std::shared_ptr<BrowserTabControlling>> forSupportedBrowsers(const BrowserBridgeServer& server);

    std::expected<std::optional<platform::URL>, BrowserAutomationError> currentTabURL() override;
    std::expected<void, BrowserAutomationError> setCurrentTabURL(const platform::URL& url) override;

    const BrowserAutomationTarget& target() const { return target_; }

private:
    std::shared_ptr<BrowserBridgeConnection> connection() const;

    const BrowserAutomationTarget target_;
    const BrowserBridgeServer& server_;
    // The tab the last read reported, which a set addresses.
    std::optional<BrowserBridgeTab> shownTab_;
};

}  // namespace tidewell
