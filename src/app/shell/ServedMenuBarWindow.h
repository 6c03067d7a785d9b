#pragma once

#include "app/shell/MenuBarWindow.h"
#include "platform/appkit/PageServer.h"
#include "platform/appkit/ServedWindow.h"
#include "platform/async/Clock.h"
#include "platform/async/MainActor.h"
#include "platform/foundation/URL.h"
#include "platform/logging/Logger.h"
#include "platform/reactive/Cancellable.h"
#include "platform/ui/ViewHost.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace tidewell::app {

// The menu-bar window served on loopback: opening it in the browser goes
// through an owner-only bootstrap file, so the page's secret never appears on
// a command line.
class ServedMenuBarWindow final {
public:
    static constexpr std::string_view pageName = "tidewell";

    // Serves `window`'s page and lets it open itself in the browser through
    // `openURL`. Throws when no loopback port can be had.
    ServedMenuBarWindow(std::shared_ptr<MenuBarWindow> window, platform::MainActor& mainActor, platform::Clock& clock,
                        std::filesystem::path runtimeFolder, std::function<bool(const platform::URL&)> openURL,
                        platform::Logger logger);
    ServedMenuBarWindow(const ServedMenuBarWindow&) = delete;
    ServedMenuBarWindow& operator=(const ServedMenuBarWindow&) = delete;
    ~ServedMenuBarWindow();

    // How long a page asked for may take to connect before a later start's
    // "show" asks the browser again.
    static constexpr std::chrono::seconds pageArrivalPatience{10};

    // Sends the browser to the page; answers whether the browser could be
    // asked. While a page asked for has yet to connect, it is not asked again:
    // a burst of later starts opens one page, not one each.
    bool openPage();

    platform::PageServer& server() { return *server_; }
    const std::shared_ptr<MenuBarWindow>& window() const { return window_; }
    const std::shared_ptr<platform::ui::ViewHost>& host() const { return host_; }

private:
    struct PendingPage {
        std::size_t pagesOpenedBefore = 0;
        platform::Clock::TimePoint givenUpAt;
    };

    std::shared_ptr<MenuBarWindow> window_;
    platform::Clock& clock_;
    std::optional<PendingPage> pendingPage_;
    std::filesystem::path runtimeFolder_;
    std::function<bool(const platform::URL&)> openURL_;
    platform::Logger logger_;
    std::unique_ptr<platform::PageServer> server_;
    std::shared_ptr<platform::ui::ViewHost> host_;
    std::shared_ptr<platform::ServedWindow> servedWindow_;
    platform::Cancellable headUpdates_;
};

// Sends the browser to `server`'s page `name` through an owner-only bootstrap
// file in `runtimeFolder`; answers whether the browser could be asked.
bool openServedPage(platform::PageServer& server, const std::filesystem::path& runtimeFolder, std::string_view name,
                    const std::function<bool(const platform::URL&)>& openURL, const platform::Logger& logger);

// Tells the user, in the log, where the page they must open by hand is.
void askToOpenByHand(const platform::URL& page, const platform::Logger& logger);

}  // namespace tidewell::app
