#pragma once

#include "blocking/records/FocusSession.h"
#include "platform/foundation/Instant.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace tidewell {

// What the running timer shows: the time left in the current period, or
// nothing (the idle image).
struct MenuBarTimerDisplay {
    enum class Phase { focus, breakSession };

    struct Timer {
        std::string text;
        Phase phase;
        bool operator==(const Timer&) const = default;
    };
    struct Fallback {
        bool operator==(const Fallback&) const = default;
    };

    std::variant<Timer, Fallback> display;

    static MenuBarTimerDisplay make(const std::optional<FocusSession>& session, platform::Instant now);
    // Minutes without leading zeros and never capped, a colon, two-digit seconds: "100:00", "0:05".
    static std::string format(std::int64_t seconds);

    bool operator==(const MenuBarTimerDisplay&) const = default;
};

}  // namespace tidewell
