/*
 * Formats the detail, followed by the coding path in parentheses when there is one.
 */
#include "platform/foundation/DecodingError.h"

namespace tidewell::platform {

std::string DecodingError::description() const {
    if (codingPath.empty()) {
        return detail;
    }
    return detail + " (at " + codingPath + ")";
}

}  // namespace tidewell::platform
