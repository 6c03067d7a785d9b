#pragma once

#include <optional>
#include <string>

namespace tidewell::platform {
class JsonObjectDecoder;
}

namespace tidewell {

// The account's settings document; it has no identifier of its own.
struct WebsiteBlockingUserSettings {
    std::optional<std::string> timezone{};  // an IANA time-zone identifier
    std::optional<std::string> accountSetupStatus{};
    std::optional<bool> hasCompletedOnboarding{};
    std::optional<bool> hasSkippedOnboarding{};

    static WebsiteBlockingUserSettings fromJsonObject(platform::JsonObjectDecoder& object);

    bool operator==(const WebsiteBlockingUserSettings&) const = default;
};

}  // namespace tidewell
