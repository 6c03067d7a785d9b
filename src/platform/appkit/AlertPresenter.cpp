#include "platform/appkit/AlertPresenter.h"

namespace tidewell::platform {

void LoggingAlertPresenter::present(const Alert& alert) {
    logger_.notice("Alert: {} {}", Public{alert.messageText}, Public{alert.informativeText});
    if (shownBy_) shownBy_->present(alert);
}

}  // namespace tidewell::platform
