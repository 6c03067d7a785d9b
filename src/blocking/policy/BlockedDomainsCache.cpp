#include "blocking/policy/BlockedDomainsCache.h"

#include <algorithm>

#include "blocking/policy/ActiveBlockingPolicy.h"

namespace tidewell {

const std::vector<std::string>& BlockedDomainsCache::blockedDomains(
    const std::vector<std::string>& activeBlocklistIds) {
    if (lastActiveBlocklistIds_ == activeBlocklistIds) {
        return lastDomains_;
    }
    lastActiveBlocklistIds_ = activeBlocklistIds;
    lastDomains_.clear();
    for (const std::vector<std::string>* urls : blockedSiteLists(activeBlocklistIds, snapshot_)) {
        const std::vector<std::string>& hosts = hostsOf(*urls);
        lastDomains_.insert(lastDomains_.end(), hosts.begin(), hosts.end());
    }
    std::ranges::sort(lastDomains_);
    lastDomains_.erase(std::unique(lastDomains_.begin(), lastDomains_.end()), lastDomains_.end());
    return lastDomains_;
}

const std::vector<std::string>& BlockedDomainsCache::hostsOf(const std::vector<std::string>& urls) {
    const auto [entry, isNew] = normalizedHosts_.try_emplace(&urls);
    if (isNew) {
        for (const std::string& url : urls) {
            if (std::optional<std::string> host = normalizedBlockedHost(url)) {
                entry->second.push_back(std::move(*host));
            }
        }
    }
    return entry->second;
}

}  // namespace tidewell
