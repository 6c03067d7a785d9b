#pragma once

#include "account/UpdateChecking.h"
#include "platform/foundation/InfoDictionary.h"
#include "platform/logging/Logger.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tidewell {

// The Info-dictionary key that holds the update feed's public key.
inline constexpr std::string_view updaterPublicKeyInfoKey = "TWUpdaterPublicKey";

std::optional<std::string> updaterPublicKey(const platform::InfoDictionary& info = platform::InfoDictionary::main());

// What the app asks of a self-update framework.
class StandardUpdaterController {
public:
    virtual ~StandardUpdaterController() = default;
    virtual void checkForUpdates() = 0;
};

// Linux has no self-update framework: this stand-in only records that a user
// asked for a check. It downloads, verifies and runs nothing.
class LoggingUpdaterController final : public StandardUpdaterController {
public:
    explicit LoggingUpdaterController(platform::Logger logger = defaultLogger()) : logger_(std::move(logger)) {}
    void checkForUpdates() override;

    static platform::Logger defaultLogger();

private:
    platform::Logger logger_;
};

// Starts the updater only when the build names its public key; a check
// without an updater does nothing.
class UpdateController final : public UpdateChecking {
public:
    using UpdaterFactory = std::function<std::unique_ptr<StandardUpdaterController>()>;

    explicit UpdateController(
        const platform::InfoDictionary& info = platform::InfoDictionary::main(),
        const UpdaterFactory& makeUpdater = [] { return std::make_unique<LoggingUpdaterController>(); });

    void checkForUpdates() override;

    bool hasUpdater() const { return updaterController_ != nullptr; }

private:
    const std::unique_ptr<StandardUpdaterController> updaterController_;
};

}  // namespace tidewell
