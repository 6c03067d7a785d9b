#pragma once

#include "app/shell/StatusItem.h"
#include "blocking/records/FocusSession.h"
#include "focus/MenuBarTimerDisplay.h"
#include "platform/async/Clock.h"
#include "platform/foundation/Instant.h"

#include <memory>
#include <optional>
#include <string>

namespace tidewell::app {

// What the status item shows: the idle icon, or the time left of a running
// period, drawn only when that changes. Main actor only.
class StatusItemPresenter final {
public:
    StatusItemPresenter(std::shared_ptr<StatusItem> statusItem, platform::Clock::Duration tickInterval)
        : statusItem_(std::move(statusItem)),
          tickInterval_(tickInterval) {}

    const std::shared_ptr<StatusItem>& statusItem() const { return statusItem_; }

    // The timer's tick: until the next one, the status item shows the time of this one.
    void tick(platform::Instant instant) { lastTick_ = instant; }
    // Draws `session`'s display at `now`, unless it is the one shown already.
    void show(const std::optional<FocusSession>& session, platform::Instant now);

    void showIdleStatusItem();
    void showTimerStatusItem(const std::string& text, MenuBarTimerDisplay::Phase phase);

private:
    // The instant the status item shows at `now`: the latest tick's while it is the
    // current one, as a page's timeline shows its own, so that a run between ticks
    // does not draw the strip ahead of a dial on the page.
    platform::Instant displayInstant(platform::Instant now) const;

    std::shared_ptr<StatusItem> statusItem_;
    platform::Clock::Duration tickInterval_;
    std::optional<MenuBarTimerDisplay> lastDisplay_;
    std::optional<platform::Instant> lastTick_;
};

}  // namespace tidewell::app
