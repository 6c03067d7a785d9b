/*
 * Plain value holding the blocklists, catalogue filters, routines and account settings in one
 * place; the defaulted equality compares every member, so a change to any list or setting makes
 * two snapshots unequal.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "blocking/records/ScheduledWebsiteBlockingSession.h"
#include "blocking/records/WebsiteBlocklist.h"
#include "blocking/records/WebsiteFilter.h"

namespace tidewell {

// Everything the routine store holds, lists in the order the backend sent them.
struct WebsiteBlockingSnapshot {
    std::vector<WebsiteBlocklist> blocklists{};
    std::vector<WebsiteFilter> filters{};
    std::vector<ScheduledWebsiteBlockingSession> scheduledSessions{};
    std::optional<std::string> timezone{};
    std::optional<std::string> accountSetupStatus{};
    // Plain flags where the settings document has optional ones.
    bool hasCompletedOnboarding = false;
    bool hasSkippedOnboarding = false;

    static WebsiteBlockingSnapshot empty() { return {}; }

    bool operator==(const WebsiteBlockingSnapshot&) const = default;
};

}  // namespace tidewell
