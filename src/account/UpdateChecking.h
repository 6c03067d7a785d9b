/*
 * The app's update-check interface, with a no-op implementation for callers that must check
 * nothing.
 */
#pragma once

namespace tidewell {

class UpdateChecking {
public:
    virtual ~UpdateChecking() = default;
    virtual void checkForUpdates() = 0;
};

class NoopUpdateChecker final : public UpdateChecking {
public:
    void checkForUpdates() override {}
};

}  // namespace tidewell
