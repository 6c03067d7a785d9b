#pragma once

#include "app/shell/MenuBarWindow.h"
#include "app/shell/StatusItem.h"
#include "platform/appkit/StatusNotifierItem.h"
#include "platform/async/MainActor.h"
#include "platform/logging/Logger.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace tidewell::app {

// The status item in both places a Linux user may look: the desktop panel's
// tray and the served page's strip, which stays for desktops without a tray.
// Main actor only.
class DesktopPanelStatusItem final : public StatusItem {
public:
    struct Options {
        // The owner-only folder the panel's icons are written into.
        std::filesystem::path runtimeFolder;
        // The bus to use; empty for this login's session bus.
        std::string busAddress;
    };

    static std::shared_ptr<DesktopPanelStatusItem> start(platform::MainActor& mainActor,
                                                         std::shared_ptr<MenuBarWindow> window, Options options,
                                                         platform::Logger logger);

    bool hasButton() const override { return window_->hasButton(); }
    void setAppearance(const StatusItemAppearance& appearance) override;
    void setAction(std::function<void()> action) override { window_->setAction(std::move(action)); }

    const platform::StatusNotifierItem& panelItem() const { return *panelItem_; }

private:
    DesktopPanelStatusItem(std::shared_ptr<MenuBarWindow> window,
                           std::unique_ptr<platform::StatusNotifierItem> panelItem);

    std::shared_ptr<MenuBarWindow> window_;
    std::unique_ptr<platform::StatusNotifierItem> panelItem_;
};

}  // namespace tidewell::app
