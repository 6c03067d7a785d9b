#pragma once

#include "platform/appkit/Alert.h"
#include "platform/logging/Logger.h"

#include <vector>

namespace tidewell::platform {

// Shows alerts. `present` returns at once: an alert never holds up the main actor.
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    virtual void present(const Alert& alert) = 0;
};

// Linux has no application-modal alert for a menu-bar program without a window,
// so the alert goes to the log, where the session's journal keeps it.
class LoggingAlertPresenter final : public AlertPresenter {
public:
    explicit LoggingAlertPresenter(Logger logger) : logger_(std::move(logger)) {}
    void present(const Alert& alert) override;

private:
    Logger logger_;
};

// Keeps every alert it is given, for tests.
class RecordingAlertPresenter final : public AlertPresenter {
public:
    void present(const Alert& alert) override { presented.push_back(alert); }

    std::vector<Alert> presented;
};

}  // namespace tidewell::platform
