/*
 * Wires update checks to the bundle's Info dictionary. An updater is made only when the update
 * public key is present; otherwise checks go nowhere, and the logging updater only notes each
 * request.
 */
#include "account/UpdateController.h"

#include "account/Configuration.h"

namespace tidewell {

std::optional<std::string> updaterPublicKey(const platform::InfoDictionary& info) {
    return infoPlistString(updaterPublicKeyInfoKey, info);
}

platform::Logger LoggingUpdaterController::defaultLogger() {
    return platform::Logger(std::string(platform::tidewellLogSubsystem), "Updates");
}

void LoggingUpdaterController::checkForUpdates() {
    logger_.notice("A check for updates was requested; this build has no update framework to run it");
}

UpdateController::UpdateController(const platform::InfoDictionary& info, const UpdaterFactory& makeUpdater)
    : updaterController_(updaterPublicKey(info) ? makeUpdater() : nullptr) {}

void UpdateController::checkForUpdates() {
    if (updaterController_) updaterController_->checkForUpdates();
}

}  // namespace tidewell
