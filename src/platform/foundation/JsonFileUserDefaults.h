#pragma once

#include "platform/foundation/OwnedFile.h"
#include "platform/foundation/StandardDirectories.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/logging/Logger.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <optional>

namespace tidewell::platform {

// The user defaults on Linux: one JSON object in the preferences folder,
// rewritten whole and atomically after every change, readable by the owner only.
// Values map to JSON booleans, integers, floating-point numbers and strings; data
// is {"$data": "<base64>"}. Members of any other form are kept as found.
class JsonFileUserDefaults final : public UserDefaults {
public:
    // Reads the file once. A file that exists but cannot be read or parsed is set
    // aside under a time stamp (from `now`) and logged, then the defaults start
    // empty; when it cannot be set aside, changes are refused rather than
    // written over it.
    JsonFileUserDefaults(std::filesystem::path file, std::chrono::system_clock::time_point now, const Logger& logger);

    // "Tidewell/UserDefaults.json" in the preferences folder.
    static std::optional<std::filesystem::path> defaultFileURL(const StandardDirectories& directories);

    std::optional<UserDefaultsValue> value(std::string_view key) const override;
    std::expected<void, StorageError> apply(const std::vector<UserDefaultsChange>& changes) override;

private:
    OwnedFile file_;
    nlohmann::json values_ = nlohmann::json::object();
    std::optional<StorageError> keptUnreadableFile_;
};

}  // namespace tidewell::platform
