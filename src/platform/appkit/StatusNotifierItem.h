#pragma once

#include "platform/async/MainActor.h"
#include "platform/logging/Logger.h"

#include <functional>
#include <memory>
#include <string>

namespace tidewell::platform {

// What the desktop panel shows of the item.
struct StatusNotifierAppearance {
    std::string iconName;
    std::string title;
    std::string toolTip;
    // Text beside the icon, on panels that show one; the guide is the widest
    // text expected, so the panel sets the width once instead of on every change.
    std::string label;
    std::string labelGuide;

    bool operator==(const StatusNotifierAppearance&) const = default;
};

// The application's item in the desktop panel's tray: a StatusNotifierItem
// on the session D-Bus, registered with the panel's watcher and registered
// again whenever a watcher appears (the panel restarting). Without a bus it
// logs once that it is unavailable and does nothing else.
class StatusNotifierItem final {
public:
    struct Options {
        std::string id;
        // A folder the panel searches for the icon name before its icon theme.
        std::string iconThemePath;
        // The bus to use; empty for this login's session bus.
        std::string busAddress;
    };

    static std::unique_ptr<StatusNotifierItem> start(MainActor& mainActor, Options options,
                                                     StatusNotifierAppearance appearance, Logger logger);

    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;
    // Leaves the bus; the panel drops the item.
    ~StatusNotifierItem();

    // Tells the panel only what changed.
    void show(StatusNotifierAppearance appearance);
    const StatusNotifierAppearance& appearance() const;

    // False once the bus could not be reached or went away.
    bool available() const;
    // "org.kde.StatusNotifierItem-<process id>-<instance>".
    const std::string& busName() const;

    // Run on the main actor after the panel's call has been answered.
    std::function<void()> onActivate;
    std::function<void()> onSecondaryActivate;
    std::function<void()> onContextMenu;

    class State;

private:
    explicit StatusNotifierItem(std::shared_ptr<State> state);

    std::shared_ptr<State> state_;
};

}  // namespace tidewell::platform
