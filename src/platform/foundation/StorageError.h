#pragma once

#include <string>

namespace tidewell::platform {

// Why reading or writing the app's own files failed, in words for the log.
struct StorageError {
    std::string description;

    friend bool operator==(const StorageError&, const StorageError&) = default;
};

}  // namespace tidewell::platform
