#pragma once

#include "app/shell/ServedMenuBarWindow.h"
#include "platform/appkit/PageServer.h"
#include "platform/async/Clock.h"
#include "platform/async/MainActor.h"
#include "platform/foundation/URL.h"
#include "platform/logging/Logger.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewHost.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

namespace tidewell::app {

// The Settings window on Linux: a second page of the menu-bar window's
// server, behind the same secret, which presents the application's alerts as
// the menu-bar window does: a quit asked here is answered here. It counts as
// shown only while a page shows it: the page's visibility is its scene phase.
class SettingsWindow final {
public:
    static constexpr std::string_view pageName = "settings";

    // Serves `content` on `menuBar`'s server, which must outlive the window's pages.
    SettingsWindow(ServedMenuBarWindow& menuBar, platform::ui::View content, platform::MainActor& mainActor,
                   platform::Clock& clock, std::filesystem::path runtimeFolder,
                   std::function<bool(const platform::URL&)> openURL, platform::Logger logger);
    SettingsWindow(const SettingsWindow&) = delete;
    SettingsWindow& operator=(const SettingsWindow&) = delete;

    // Sends the browser to the page; answers whether the browser could be asked.
    bool open();

    const std::shared_ptr<platform::ui::ViewHost>& host() const { return host_; }

private:
    platform::PageServer& server_;
    std::filesystem::path runtimeFolder_;
    std::function<bool(const platform::URL&)> openURL_;
    platform::Logger logger_;
    std::shared_ptr<platform::ui::ViewHost> host_;
};

}  // namespace tidewell::app
