#pragma once

#include "blocking/browser/BrowserBridgeConnection.h"
#include "blocking/browser/BrowserTabSources.h"
#include "platform/async/MainActor.h"
#include "platform/async/MonotonicClock.h"
#include "platform/logging/Logger.h"

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

// The app's end of the browser bridge: a Unix socket in the app's runtime
// folder that our native messaging hosts connect to, one per running browser
// profile. Only processes of this user are served. A host names its browser
// first and then relays the extension's answers; a host that disconnects is a
// profile that stopped running. Each connected host is a tab source of its
// own, and each is handed the blocked domains, also when it connects while
// blocking lasts. Runs on the main actor's event loop.
class BrowserBridgeServer final : public BrowserTabSources {
public:
    static constexpr std::string_view socketName = "browser-bridge.sock";

    // A host names its browser within `helloDeadline` or is let go; at most
    // `maximumHosts` stay connected, and of those yet to name their browser
    // the oldest makes room for a newcomer beyond `maximumWaitingHosts`.
    struct Limits {
        std::size_t maximumHosts = 16;
        std::size_t maximumWaitingHosts = 4;
        platform::MonotonicClock::Duration helloDeadline = std::chrono::seconds(5);
    };

    // Listens at `runtimeFolder`/`socketName`, keeping deadlines on `clock`;
    // the error says why it cannot.
    static std::expected<std::unique_ptr<BrowserBridgeServer>, std::string> listen(
        platform::MainActor& mainActor, const std::filesystem::path& runtimeFolder, platform::Logger logger,
        Limits limits, platform::MonotonicClock& clock);
    static std::expected<std::unique_ptr<BrowserBridgeServer>, std::string> listen(
        platform::MainActor& mainActor, const std::filesystem::path& runtimeFolder, platform::Logger logger,
        Limits limits) {
        return listen(mainActor, runtimeFolder, std::move(logger), limits, platform::MonotonicClock::system());
    }
    static std::expected<std::unique_ptr<BrowserBridgeServer>, std::string> listen(
        platform::MainActor& mainActor, const std::filesystem::path& runtimeFolder, platform::Logger logger) {
        return listen(mainActor, runtimeFolder, std::move(logger), Limits{});
    }
    ~BrowserBridgeServer() override;
    BrowserBridgeServer(const BrowserBridgeServer&) = delete;
    BrowserBridgeServer& operator=(const BrowserBridgeServer&) = delete;

    // The connected hosts' front tabs: by browser in the supported order, and
    // the profiles of one browser in the order they connected.
    std::vector<std::shared_ptr<BrowserTabControlling>> tabs() const override;
    void blockNavigations(const platform::URL& blockedPageURL,
                          const std::vector<BlockedNavigation>& navigations) override;
    // A host counts once it has named its browser, and goes when it disconnects.
    void onSourcesChanged(std::function<void()> changed) override;

    // The connected hosts that have named their browser, in the order they connected.
    std::vector<std::shared_ptr<BrowserBridgeConnection>> connections() const;

    // Messages sent to every host so far, and answers received.
    std::size_t messagesSent() const;
    std::size_t answersReceived() const;

private:
    struct State;

    explicit BrowserBridgeServer(std::shared_ptr<State> state) : state_(std::move(state)) {}

    std::shared_ptr<State> state_;
};

}  // namespace tidewell
