#pragma once

#include "blocking/apps/MacAppBlockingSelectionStore.h"
#include "blocking/apps/MacBlockedApp.h"
#include "blocking/records/WebsiteBlocklist.h"

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace tidewell {

// Removes `app` from each blocklist, in order, whose chosen applications hold
// a record equal to it in every field; a blocklist whose record of the same
// application differs keeps it. Every removal is attempted; the outcome of the
// last one decides what the editor shows, and none when no blocklist held it.
std::optional<std::expected<void, std::string>> removeAppFromEqualEntries(
    const std::vector<WebsiteBlocklist>& blocklists, MacAppBlockingSelectionStore& selectionStore,
    const MacBlockedApp& app);

}  // namespace tidewell
