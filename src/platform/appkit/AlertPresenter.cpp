#include "platform/appkit/AlertPresenter.h"

namespace tidewell::platform {

void LoggingAlertPresenter::present(const Alert& alert, Reply reply) {
    // The alert shown already keeps its own reply.
    if (isShowing(alert)) return;
    logger_.notice("Alert: {} {}", Public{alert.messageText}, Public{alert.informativeText});
    if (shownBy_) shownBy_->present(alert, std::move(reply));
}

}  // namespace tidewell::platform
