#pragma once

#include "platform/foundation/JsonDecoder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tidewell {

enum class MacUpdateState { current, available, required };

// The backend's release policy for the desktop app.
struct MacReleasePolicy {
    std::string latestVersion;
    std::string latestBuild;
    std::optional<std::string> generatedAt{};
    std::optional<std::string> bytes{};
    // Kept under the key its update feed has always used, "sparkleSignature".
    std::optional<std::string> archiveSignature{};
    std::string minimumSupportedBuild;
    std::string updateMessage;

    MacUpdateState updateState(std::string_view currentBuild, bool canStartUpdater) const;
    bool hasUpdateArchive() const;

    static MacReleasePolicy fromJsonObject(platform::JsonObjectDecoder& object);
    nlohmann::ordered_json toJson() const;

    bool operator==(const MacReleasePolicy&) const = default;
};

// The entire text, untrimmed: an optional "+" or "-" and one or more ASCII
// digits, within the signed 64-bit range.
std::optional<std::int64_t> wholeBuildNumber(std::string_view text);

}  // namespace tidewell
