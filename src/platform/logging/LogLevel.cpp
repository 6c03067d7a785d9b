/*
 * Maps each log level to the lowercase name that log lines show.
 */
#include "platform/logging/LogLevel.h"

namespace tidewell::platform {

std::string_view logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::debug:
            return "debug";
        case LogLevel::info:
            return "info";
        case LogLevel::notice:
            return "notice";
        case LogLevel::error:
            return "error";
        case LogLevel::fault:
            return "fault";
    }
    // Reached only for a value outside the enumerators, such as a cast integer.
    return "unknown";
}

}  // namespace tidewell::platform
