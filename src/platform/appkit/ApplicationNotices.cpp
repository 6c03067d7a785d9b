/*
 * Holds the one notices object, built on first use and shared.
 */
#include "platform/appkit/ApplicationNotices.h"

namespace tidewell::platform {

ApplicationNotices& ApplicationNotices::shared() {
    static ApplicationNotices notices;
    return notices;
}

}  // namespace tidewell::platform
