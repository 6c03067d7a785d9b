/*
 * Gives an error's text: the carried message for script and extension failures, and a fixed
 * sentence when no script could be built.
 */
#include "blocking/browser/BrowserAutomationError.h"

namespace tidewell {

std::string BrowserAutomationError::errorDescription() const {
    switch (kind) {
        case Kind::appleScript:
        case Kind::browserExtension:
            return message;
        case Kind::scriptInitializationFailed:
            return "Unable to initialize browser automation script.";
    }
    return message;
}

}  // namespace tidewell
