#pragma once

#include <string>

namespace tidewell::platform {

// Why reading or writing the app's own files failed, in words for the log.
struct StorageError {
    std::string description;
    // The system's error number behind it (errno), 0 when there is none; for
    // callers that tell the user in their own words what went wrong.
    int systemError = 0;

    friend bool operator==(const StorageError&, const StorageError&) = default;
};

}  // namespace tidewell::platform
