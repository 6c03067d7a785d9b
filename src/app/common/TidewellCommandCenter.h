#pragma once

#include "platform/reactive/ObservableObject.h"
#include "platform/reactive/Published.h"

#include <cstdint>
#include <functional>

namespace tidewell::app {

// The bridge from the command menu and the Settings window to the menu-bar
// controller, which neither can reach: the controller fills the six actions
// once and writes the three facts on every refresh. Each operation checks the
// facts again, so an action reached while its item should be disabled does
// nothing. Main actor only.
class TidewellCommandCenter final : public platform::ObservableObject {
public:
    static TidewellCommandCenter& shared();

    TidewellCommandCenter() = default;

    platform::Published<bool> isSignedIn{*this, false};
    platform::Published<bool> isBlockingActive{*this, false};
    platform::Published<std::int64_t> selectedAppCount{*this, 0};

    std::function<void()> showTidewellHandler;
    std::function<void()> advanceTimerHandler;
    std::function<void()> checkForUpdatesHandler;
    std::function<void()> reportIssueHandler;
    std::function<void()> clearLocalAppBlockingDataHandler;
    std::function<void()> quitHandler;

    // Assigns all three on every call, so observers hear each refresh.
    void update(bool signedIn, bool blockingActive, std::int64_t appCount);

    void showTidewell() const;
    void advanceTimer() const;
    void checkForUpdates() const;
    void reportIssue() const;
    void clearLocalAppBlockingData() const;
    void quit() const;

    bool canAdvanceTimer() const { return *isSignedIn; }
    bool canClearLocalAppBlockingData() const { return *selectedAppCount >= 1 && !*isBlockingActive; }
    bool canQuit() const { return !*isBlockingActive; }
    // Why a quit control is disabled, in its help tag and beside it.
    static constexpr std::string_view quitUnavailable =
        "Quit is unavailable while Tidewell is blocking or managing a routine break.";
};

}  // namespace tidewell::app
