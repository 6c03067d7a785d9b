#pragma once

#include "platform/appkit/Alert.h"
#include "platform/logging/Logger.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace tidewell::platform {

// Shows alerts. `present` returns at once: an alert never holds up the main actor.
class AlertPresenter {
public:
    // Hears which button the user pressed, by its place among the alert's
    // buttons; an alert that goes unanswered (replaced, or never shown) never calls it.
    using Reply = std::function<void(std::size_t button)>;

    virtual ~AlertPresenter() = default;
    virtual void present(const Alert& alert, Reply reply) = 0;
    void present(const Alert& alert) { present(alert, nullptr); }
    // Whether `alert` shows now, not yet dismissed.
    virtual bool isShowing(const Alert& alert) const {
        (void)alert;
        return false;
    }
};

// Linux has no application-modal alert for a menu-bar program without a window:
// every alert goes to the log, where the session's journal keeps it, and then
// to `shownBy` (a page, say), when there is one. An alert that `shownBy` shows
// already is not shown or logged again: a flood of one kind is one alert.
class LoggingAlertPresenter final : public AlertPresenter {
public:
    explicit LoggingAlertPresenter(Logger logger, std::shared_ptr<AlertPresenter> shownBy = nullptr)
        : logger_(std::move(logger)),
          shownBy_(std::move(shownBy)) {}
    using AlertPresenter::present;
    void present(const Alert& alert, Reply reply) override;
    bool isShowing(const Alert& alert) const override { return shownBy_ && shownBy_->isShowing(alert); }

private:
    Logger logger_;
    std::shared_ptr<AlertPresenter> shownBy_;
};

}  // namespace tidewell::platform
