/*
 * Works out which position the toggle shows for each case of the login-item state.
 */
#include "app/settings/LaunchAtLoginState.h"

#include "platform/foundation/Overloaded.h"

namespace tidewell::app {

// Updating and Failed carry the last known position, and RequiresApproval shows off even though
// the item is registered.
bool LaunchAtLoginState::isEnabled() const {
    return std::visit(platform::Overloaded{
                          [](const Updating& state) { return state.wasEnabled; },
                          [](const Failed& state) { return state.isEnabled; },
                          [](const Enabled&) { return true; },
                          [](const Disabled&) { return false; },
                          [](const RequiresApproval&) { return false; },
                      },
                      value_);
}

}  // namespace tidewell::app
