#pragma once

#include "platform/async/Uuid.h"

#include <string>
#include <vector>

namespace tidewell::app {

// A routine break the person asked for, waiting for its breathing pause; a
// new request presents a new pause.
struct MacRoutineBreakInterventionRequest {
    platform::Uuid id = platform::Uuid::random();
    std::vector<std::string> routineNames;

    bool operator==(const MacRoutineBreakInterventionRequest&) const = default;
};

}  // namespace tidewell::app
