#pragma once

#include <expected>
#include <string>

namespace tidewell::app {

// The login item's status, by the numbers the platform's service reports.
enum class LaunchAtLoginStatus : int { notRegistered = 0, enabled = 1, requiresApproval = 2, notFound = 3 };

// The service that starts the app when the user logs in.
class LaunchAtLoginServicing {
public:
    virtual ~LaunchAtLoginServicing() = default;

    // Any number outside the four statuses is possible and counts as not found.
    virtual int status() const = 0;
    // Failures carry a description the user can read.
    virtual std::expected<void, std::string> registerLoginItem() = 0;
    virtual std::expected<void, std::string> unregisterLoginItem() = 0;
    virtual void openSystemSettings() = 0;
};

// Whether the app has already turned launching at login on once for this user.
class LaunchAtLoginPreferences {
public:
    virtual ~LaunchAtLoginPreferences() = default;

    virtual bool hasAppliedDefault() const = 0;
    virtual void markDefaultApplied() = 0;
};

}  // namespace tidewell::app
