#pragma once

#include "blocking/records/FocusSession.h"
#include "platform/foundation/Instant.h"

#include <optional>
#include <variant>

namespace tidewell {

// What the one advance gesture does next.
struct FocusSessionAdvanceAction {
    // End the running focus period as completed, recorded with this end.
    struct CompleteFocus {
        platform::Instant periodEndTime;
        bool operator==(const CompleteFocus&) const = default;
    };
    struct StartFocus {
        bool operator==(const StartFocus&) const = default;
    };
    // Start the break of a session in its break state without an end.
    struct StartBreak {
        bool operator==(const StartBreak&) const = default;
    };
    struct EndBreak {
        bool operator==(const EndBreak&) const = default;
    };

    std::variant<CompleteFocus, StartFocus, StartBreak, EndBreak> action;

    // None when there is nothing to do; never cuts a countdown short.
    static std::optional<FocusSessionAdvanceAction> forSession(const std::optional<FocusSession>& session,
                                                               platform::Instant now);

    bool operator==(const FocusSessionAdvanceAction&) const = default;
};

}  // namespace tidewell
