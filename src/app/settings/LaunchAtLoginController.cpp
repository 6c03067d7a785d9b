/*
 * Keeps the published login-item state in step with the service: every path either maps the
 * service's status number through stateForStatus or sets a case directly. setEnabled shows
 * Updating while the register or unregister call runs, then reads the status again on success, or
 * picks RequiresApproval or Failed on failure. applyDefaultIfNeeded runs at start and calls
 * setEnabled(true) only on the first run for a user, and only when the item is neither enabled nor
 * waiting for approval.
 */
#include "app/settings/LaunchAtLoginController.h"

#include "platform/async/MainActorAssertion.h"

namespace tidewell::app {
namespace {

// notFound and any number outside the enum, say 7, fall to default and become a Failed whose
// toggle shows off.
LaunchAtLoginState stateForStatus(int status) {
    switch (static_cast<LaunchAtLoginStatus>(status)) {
        case LaunchAtLoginStatus::notRegistered:
            return LaunchAtLoginState::Disabled{};
        case LaunchAtLoginStatus::enabled:
            return LaunchAtLoginState::Enabled{};
        case LaunchAtLoginStatus::requiresApproval:
            return LaunchAtLoginState::RequiresApproval{};
        default:
            return LaunchAtLoginState::Failed{false, std::string(LaunchAtLoginController::notFoundMessage)};
    }
}

}  // namespace

LaunchAtLoginController::LaunchAtLoginController(std::unique_ptr<LaunchAtLoginServicing> service,
                                                 std::unique_ptr<LaunchAtLoginPreferences> preferences)
    : service_(std::move(service)),
      preferences_(std::move(preferences)) {
    state = stateForStatus(service_->status());
}

void LaunchAtLoginController::refresh() {
    platform::assertOnMainActor();
    state = stateForStatus(service_->status());
}

void LaunchAtLoginController::setEnabled(bool enabled) {
    platform::assertOnMainActor();
    // A request is dropped while a call runs or approval is pending; a Failed state still takes a
    // retry.
    if (!state->acceptsChanges()) return;
    // Updating reports wasEnabled as isEnabled, so the toggle keeps its old position while the
    // call runs.
    state = LaunchAtLoginState::Updating{state->isEnabled()};
    const auto changed = enabled ? service_->registerLoginItem() : service_->unregisterLoginItem();
    if (changed) {
        refresh();
        return;
    }
    // After a failure the status is read again: a pending approval takes precedence over the
    // error; otherwise Failed keeps the toggle at whatever the system now holds and puts the
    // service's text after the prefix.
    const auto status = static_cast<LaunchAtLoginStatus>(service_->status());
    if (status == LaunchAtLoginStatus::requiresApproval) {
        state = LaunchAtLoginState::RequiresApproval{};
    } else {
        state = LaunchAtLoginState::Failed{status == LaunchAtLoginStatus::enabled,
                                           std::string(updateFailedPrefix) + changed.error()};
    }
}

void LaunchAtLoginController::applyDefaultIfNeeded() {
    if (preferences_->hasAppliedDefault()) {
        refresh();
        return;
    }
    // Marked before the attempt: the default is tried once per user, whatever comes of it.
    preferences_->markDefaultApplied();
    const auto status = static_cast<LaunchAtLoginStatus>(service_->status());
    if (status == LaunchAtLoginStatus::enabled || status == LaunchAtLoginStatus::requiresApproval) {
        refresh();
    } else {
        setEnabled(true);
    }
}

}  // namespace tidewell::app
