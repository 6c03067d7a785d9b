/*
 * Turns a selection error into the sentence the user sees; only a refused system application is
 * named, by its display name.
 */
#include "blocking/apps/MacAppBlockingSelectionError.h"

namespace tidewell {

std::string MacAppBlockingSelectionError::errorDescription() const {
    switch (kind) {
        case Kind::blockedSystemApp:
            return displayName + " cannot be blocked.";
        case Kind::invalidAppBundle:
            return "Select a valid macOS application bundle.";
        case Kind::missingBundleIdentifier:
            return "The selected app does not have a bundle identifier.";
        case Kind::blockedTidewell:
            return "Tidewell cannot block itself.";
    }
    // Reached only for a kind value outside the enumeration, which gives empty text.
    return {};
}

}  // namespace tidewell
