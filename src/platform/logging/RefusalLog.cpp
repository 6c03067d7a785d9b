#include "platform/logging/RefusalLog.h"

namespace tidewell::platform {

RefusalLog::RefusalLog(Logger logger, Now now) : logger_(std::move(logger)), now_(std::move(now)) {}

void RefusalLog::refused(std::string_view what) {
    const auto now = now_();
    auto found = kinds_.find(what);
    if (found == kinds_.end()) {
        kinds_.emplace(std::string(what), Kind{now, 0});
        logger_.error("Refused {}", Public{what});
        return;
    }
    Kind& kind = found->second;
    ++kind.unreported;
    if (now - kind.lastLine < interval) return;
    if (kind.unreported == 1) {
        logger_.error("Refused {}", Public{what});
    } else {
        logger_.error("Refused {} ({} refusals since the last report)", Public{what}, Public{kind.unreported});
    }
    kind = Kind{now, 0};
}

}  // namespace tidewell::platform
