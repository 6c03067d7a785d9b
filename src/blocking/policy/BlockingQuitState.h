#pragma once

namespace tidewell {

// What keeps the application from quitting right now.
struct BlockingQuitState {
    bool isWebsiteBlockingActive = false;
    bool isAppBlockingActive = false;
    bool isRoutineBreakActive = false;

    bool isBlocking() const { return isWebsiteBlockingActive || isAppBlockingActive || isRoutineBreakActive; }

    bool operator==(const BlockingQuitState&) const = default;
};

}  // namespace tidewell
