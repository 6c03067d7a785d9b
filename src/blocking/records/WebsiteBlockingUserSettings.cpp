/*
 * Reads the settings document with every key optional; an absent key stays empty, so a missing
 * onboarding flag remains distinct from a false one.
 */
#include "blocking/records/WebsiteBlockingUserSettings.h"

#include "platform/foundation/JsonDecoder.h"

namespace tidewell {

WebsiteBlockingUserSettings WebsiteBlockingUserSettings::fromJsonObject(platform::JsonObjectDecoder& object) {
    return {
        .timezone = object.optional<std::string>("timezone"),
        .accountSetupStatus = object.optional<std::string>("accountSetupStatus"),
        .hasCompletedOnboarding = object.optional<bool>("hasCompletedOnboarding"),
        .hasSkippedOnboarding = object.optional<bool>("hasSkippedOnboarding"),
    };
}

}  // namespace tidewell
