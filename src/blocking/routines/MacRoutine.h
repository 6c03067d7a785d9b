#pragma once

// The routines as the popover and the routine editor show them, and the
// blocklists the editors build on. Pure functions of the snapshot and the
// focus session: nothing is stored and the clock is not read.

#include <optional>
#include <string>
#include <vector>

#include "blocking/records/FocusSession.h"
#include "blocking/records/ScheduledWebsiteBlockingSession.h"
#include "blocking/records/WebsiteBlockingSnapshot.h"
#include "blocking/records/WebsiteBlocklist.h"

namespace tidewell {

// One row: a routine, or the manual Deep Work row of the focus session.
struct MacRoutine {
    enum class Kind { scheduled, manual };

    std::string id{};
    std::string title{};
    std::string description{};
    std::string statusLabel{};
    std::optional<bool> activated{};  // absent for the Deep Work row
    std::string scheduleLabel{};
    std::string distractionLabel{};
    std::vector<std::string> blockedSites{};
    Kind kind = Kind::scheduled;
    std::optional<ScheduledWebsiteBlockingSession> scheduledSession{};
    // The blocklists the row edits and blocks, with their filters filled in.
    std::vector<WebsiteBlocklist> backingSets{};

    bool operator==(const MacRoutine&) const = default;
};

// The Deep Work row first (only while there is a focus session), then the
// rest, workday and permanent routines, then the others by name.
std::vector<MacRoutine> macRoutines(const WebsiteBlockingSnapshot& snapshot,
                                    const std::optional<FocusSession>& focusSession);

// The snapshot's blocklists that receive applications chosen during
// onboarding: those behind every row but the permanent routine's, and those
// named Deep Work; in snapshot order.
std::vector<WebsiteBlocklist> appSelectionTargetBlocklists(const WebsiteBlockingSnapshot& snapshot,
                                                           const std::optional<FocusSession>& focusSession);
// Their identifiers alone, without copying their sites.
std::vector<std::string> appSelectionTargetBlocklistIds(const WebsiteBlockingSnapshot& snapshot,
                                                        const std::optional<FocusSession>& focusSession);

// The focus session's blocklists when it lists any (possibly none of them
// found), else the blocklists named Deep Work; as the snapshot holds them.
std::vector<WebsiteBlocklist> deepWorkBlocklists(const WebsiteBlockingSnapshot& snapshot,
                                                 const std::optional<FocusSession>& focusSession);

// The row's blocklists as the snapshot now holds them, or the row's own
// copies when the snapshot no longer has any of them.
std::vector<WebsiteBlocklist> currentBackingSets(const WebsiteBlockingSnapshot& snapshot, const MacRoutine& row);

// The sites of the blocklists and of the filters they carry, trimmed, each
// text once, in the user's alphabetical order.
std::vector<std::string> blockedSites(const std::vector<WebsiteBlocklist>& blocklists);

}  // namespace tidewell
