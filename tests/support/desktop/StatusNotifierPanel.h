#pragma once

#include "platform/appkit/GLibMainContextDriver.h"
#include "platform/async/MainActor.h"
#include "platform/foundation/GLibHandles.h"

#include <gio/gio.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tidewell::testing {

// A desktop panel of our own on the session bus, on the main actor's loop:
// its watcher records the items that register, and as the panel's host it
// reads their properties, counts their signals and clicks them. Each call
// that needs an answer runs the main actor until the answer arrives.
class StatusNotifierPanel final {
public:
    // Joins the bus (this login's session bus when `busAddress` is empty) and
    // owns the watcher's name.
    explicit StatusNotifierPanel(platform::MainActor& mainActor, const std::string& busAddress = "");
    StatusNotifierPanel(const StatusNotifierPanel&) = delete;
    StatusNotifierPanel& operator=(const StatusNotifierPanel&) = delete;
    ~StatusNotifierPanel();

    // The watcher leaves the bus, as when the panel quits, and comes back.
    void leave();
    void returnToBus();

    // The names items registered with, in order, across every return.
    const std::vector<std::string>& registrations() const { return registrations_; }

    std::string stringProperty(const std::string& item, const std::string& name);
    bool booleanProperty(const std::string& item, const std::string& name);
    std::string toolTipTitle(const std::string& item);
    // Whether the item still answers on the bus.
    bool reaches(const std::string& item);

    // Clicks as a host does: "Activate", "SecondaryActivate", "ContextMenu".
    void click(const std::string& item, const std::string& method);
    void scroll(const std::string& item);

    // Signals of items' interface received so far, by name. Every answer
    // from an item comes after the signals it sent before it.
    int signalCount(const std::string& name) const;

    // Runs the main actor until `holds` is true; throws after ten seconds.
    void runUntil(const std::function<bool()>& holds);

private:
    platform::GVariantPointer call(const std::string& item, const char* interface, const char* method,
                                   GVariant* parameters);
    platform::GVariantPointer property(const std::string& item, const std::string& name);
    void ownWatcherName();

    platform::MainActor& mainActor_;
    platform::GLibMainContextDriver driver_;
    platform::GObjectPointer<GDBusConnection> connection_;
    guint watcherObject_ = 0;
    guint nameOwnership_ = 0;
    guint signalSubscription_ = 0;
    bool ownsName_ = false;
    std::vector<std::string> registrations_;
    std::map<std::string, int> signals_;
};

}  // namespace tidewell::testing
