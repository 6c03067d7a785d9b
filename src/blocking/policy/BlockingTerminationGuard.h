#pragma once

#include "blocking/policy/BlockingQuitState.h"
#include "platform/appkit/Alert.h"

#include <functional>

namespace tidewell {

// Refuses to let the application quit while anything is blocked or a routine
// break runs, and tells the user why.
class BlockingTerminationGuard final {
public:
    BlockingTerminationGuard(std::function<BlockingQuitState()> stateProvider,
                             std::function<void(const BlockingQuitState&)> presentBlockedQuitAlert)
        : stateProvider_(std::move(stateProvider)),
          presentBlockedQuitAlert_(std::move(presentBlockedQuitAlert)) {}

    // The one alert shown whatever keeps the application from quitting.
    static platform::Alert blockedQuitAlert();

    bool shouldAllowTermination() const;

private:
    std::function<BlockingQuitState()> stateProvider_;
    std::function<void(const BlockingQuitState&)> presentBlockedQuitAlert_;
};

}  // namespace tidewell
