/*
 * Gives each refusal reason the sentence the break store puts in its error message.
 */
#include "blocking/breaks/MacRoutineBreakActionError.h"

namespace tidewell {

std::string_view errorDescription(MacRoutineBreakActionError error) {
    switch (error) {
        case MacRoutineBreakActionError::alreadyActive:
            return "A routine break is already active on this Mac.";
        case MacRoutineBreakActionError::cooldownActive:
            // The 60 minutes here match the store's cooldown of 3600 seconds; change both
            // together.
            return "Another routine break will be available when the 60-minute timer ends.";
        case MacRoutineBreakActionError::deepWorkActive:
            return "Routine breaks are unavailable during Deep Work.";
        case MacRoutineBreakActionError::noActiveRoutine:
            return "No automatic routine is currently active on this Mac.";
        case MacRoutineBreakActionError::persistenceFailed:
            return "Tidewell could not save this routine break on your Mac.";
    }
    // Reached only by a value outside the enumerators, and gives an empty view.
    return {};
}

}  // namespace tidewell
