#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "blocking/records/WebsiteBlockingSnapshot.h"
#include "platform/foundation/SharedList.h"

namespace tidewell {

// The blocked hosts of one snapshot, for a refresh that asks every second:
// each site is normalised at most once, and the last answer is reused while
// the active blocklists stay the same. It reads the snapshot it was made for,
// which must outlive it unchanged: make a new cache when the snapshot changes.
class BlockedDomainsCache final {
public:
    explicit BlockedDomainsCache(const WebsiteBlockingSnapshot& snapshot) : snapshot_(snapshot) {}
    BlockedDomainsCache(const BlockedDomainsCache&) = delete;
    BlockedDomainsCache& operator=(const BlockedDomainsCache&) = delete;

    // The same hosts as `blockedDomains(activeBlocklistIds, snapshot)`; the
    // same shared list while the active blocklists stay the same.
    platform::SharedList<std::string> blockedDomains(const std::vector<std::string>& activeBlocklistIds);

private:
    const std::vector<std::string>& hostsOf(const std::vector<std::string>& urls);

    const WebsiteBlockingSnapshot& snapshot_;
    std::unordered_map<const std::vector<std::string>*, std::vector<std::string>> normalizedHosts_;
    std::optional<std::vector<std::string>> lastActiveBlocklistIds_;
    platform::SharedList<std::string> lastDomains_;
};

}  // namespace tidewell
