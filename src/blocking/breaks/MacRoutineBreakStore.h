#pragma once

#include "blocking/breaks/MacRoutineBreak.h"
#include "blocking/breaks/MacRoutineBreakActionError.h"
#include "blocking/records/FocusSession.h"
#include "blocking/records/WebsiteBlockingSnapshot.h"
#include "platform/async/Clock.h"
#include "platform/foundation/Instant.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/logging/Logger.h"
#include "platform/reactive/ObservableObject.h"
#include "platform/reactive/Published.h"

#include <memory>
#include <optional>
#include <set>
#include <string>

namespace tidewell {

// The routine break of this computer: pauses every routine active when it is
// taken, for ten minutes, at most once an hour counted from the previous
// break's start. The break and the next allowed moment live in the user
// defaults, so both survive a restart.
class MacRoutineBreakStore final : public platform::ObservableObject {
public:
    static constexpr std::string_view activeBreakKey = "activeMacRoutineBreak";
    static constexpr std::string_view nextEligibleAtKey = "nextMacRoutineBreakEligibleAtEpochMs";
    static constexpr auto breakDuration = std::chrono::seconds(600);
    static constexpr auto cooldown = std::chrono::seconds(3600);

    // Loads the stored break (even one that has run out) and the next allowed moment.
    MacRoutineBreakStore(std::shared_ptr<platform::UserDefaults> defaults, const platform::Clock& clock,
                         platform::Logger logger);

    const std::optional<MacRoutineBreak>& activeBreak() const { return *activeBreak_; }
    const std::optional<platform::Instant>& nextEligibleAt() const { return *nextEligibleAt_; }
    const std::optional<std::string>& errorMessage() const { return *errorMessage_; }

    // Whether a break runs at the clock's current time.
    bool isBreakActive() const;

    // Ends the break when it has run out or the focus session blocks.
    void reconcile(const std::optional<FocusSession>& focusSession, platform::Instant now);

    std::set<std::string> pausedScheduledSessionIds(platform::Instant now) const;

    // Ends the break at once; the wait for the next one is not shortened.
    void endBreak();

    void clearErrorMessage() { errorMessage_ = std::nullopt; }

    // Starts and stores a break; false with `errorMessage` set when refused or not stored.
    bool takeBreak(const WebsiteBlockingSnapshot& snapshot, const std::optional<FocusSession>& focusSession,
                   platform::Instant now);

private:
    bool refuse(MacRoutineBreakActionError error);

    std::shared_ptr<platform::UserDefaults> defaults_;
    const platform::Clock& clock_;
    platform::Logger logger_;
    platform::Published<std::optional<MacRoutineBreak>> activeBreak_{*this, std::nullopt};
    platform::Published<std::optional<platform::Instant>> nextEligibleAt_{*this, std::nullopt};
    platform::Published<std::optional<std::string>> errorMessage_{*this, std::nullopt};
};

}  // namespace tidewell
