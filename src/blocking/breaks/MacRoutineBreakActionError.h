#pragma once

#include <string_view>

namespace tidewell {

// Why a routine break was not started.
enum class MacRoutineBreakActionError {
    alreadyActive,
    cooldownActive,
    deepWorkActive,
    noActiveRoutine,
    persistenceFailed
};

std::string_view errorDescription(MacRoutineBreakActionError error);

}  // namespace tidewell
