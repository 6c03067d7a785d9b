#include "platform/appkit/AlertPresenter.h"

namespace tidewell::platform {

void LoggingAlertPresenter::present(const Alert& alert) {
    if (isShowing(alert)) return;
    logger_.notice("Alert: {} {}", Public{alert.messageText}, Public{alert.informativeText});
    if (shownBy_) shownBy_->present(alert);
}

}  // namespace tidewell::platform
