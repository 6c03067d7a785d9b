#pragma once

#include "blocking/records/FocusSession.h"
#include "platform/foundation/Instant.h"

#include <optional>
#include <string_view>
#include <variant>

namespace tidewell {

// Which controls the popover's focus tab offers.
struct FocusSessionControlsState {
    enum class FocusAction {
        cancel,        // the first seconds of a period: leave unrecorded, unconfirmed
        stopFocusing,  // stop after confirmation, unrecorded
        doneFocusing,  // a count-up period long enough to finish and record
    };

    struct FocusRunning {
        FocusAction action;
        bool operator==(const FocusRunning&) const = default;
    };
    struct Unavailable {
        bool operator==(const Unavailable&) const = default;
    };
    // The period has ended and the backend has not moved the session on yet.
    struct WaitingForConvex {
        bool operator==(const WaitingForConvex&) const = default;
    };
    struct Start {
        bool operator==(const Start&) const = default;
    };
    struct BreakOffered {
        bool operator==(const BreakOffered&) const = default;
    };
    struct BreakRunning {
        bool operator==(const BreakRunning&) const = default;
    };

    std::variant<FocusRunning, Unavailable, WaitingForConvex, Start, BreakOffered, BreakRunning> state;

    static FocusSessionControlsState forSession(const std::optional<FocusSession>& session, platform::Instant now);

    bool operator==(const FocusSessionControlsState&) const = default;
};

// The focus controls' one alert.
enum class FocusSessionControlsAlert { stopConfirm };

// Also the alert's identifier.
std::string_view rawValue(FocusSessionControlsAlert alert);

}  // namespace tidewell
