#pragma once

#include "blocking/breaks/MacRoutineBreak.h"
#include "blocking/records/FocusSession.h"
#include "blocking/records/ScheduledWebsiteBlockingSession.h"
#include "blocking/records/WebsiteBlockingSnapshot.h"
#include "platform/foundation/Instant.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tidewell {

// What the routine-break panel shows.
struct MacRoutineBreakPanelState {
    struct Eligible {
        std::vector<std::string> routineTitles;
        bool operator==(const Eligible&) const = default;
    };
    struct Active {
        MacRoutineBreak routineBreak;
        bool operator==(const Active&) const = default;
    };
    struct Cooldown {
        platform::Instant nextEligibleAt;
        bool operator==(const Cooldown&) const = default;
    };
    struct Hidden {
        bool operator==(const Hidden&) const = default;
    };
    struct UnavailableDuringDeepWork {
        bool operator==(const UnavailableDuringDeepWork&) const = default;
    };

    std::variant<Eligible, Active, Cooldown, Hidden, UnavailableDuringDeepWork> state;

    bool operator==(const MacRoutineBreakPanelState&) const = default;
};

// A routine's title as a break shows it: the fixed title of a rest, workday or
// permanent routine, else its name.
std::string routineDisplayTitle(const ScheduledWebsiteBlockingSession& routine);

// The display titles of the routines active now, without duplicates, ascending by code point.
std::vector<std::string> activeRoutineTitles(const WebsiteBlockingSnapshot& snapshot, platform::Instant now);

MacRoutineBreakPanelState macRoutineBreakPanelState(const std::optional<MacRoutineBreak>& activeBreak,
                                                    const std::optional<platform::Instant>& nextEligibleAt,
                                                    const WebsiteBlockingSnapshot& snapshot,
                                                    const std::optional<FocusSession>& focusSession,
                                                    platform::Instant now);

}  // namespace tidewell
