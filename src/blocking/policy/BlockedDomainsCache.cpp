/*
 * Merges the normalised hosts of the active blocklists' URL lists, sorted and without repeats,
 * caching hosts per list address and the last answer per identifier list.
 */
#include "blocking/policy/BlockedDomainsCache.h"

#include <algorithm>

#include "blocking/policy/ActiveBlockingPolicy.h"

namespace tidewell {

platform::SharedList<std::string> BlockedDomainsCache::blockedDomains(
    const std::vector<std::string>& activeBlocklistIds) {
    // lastActiveBlocklistIds_ starts empty, so the first call computes even for no identifiers.
    if (lastActiveBlocklistIds_ == activeBlocklistIds) {
        return lastDomains_;
    }
    lastActiveBlocklistIds_ = activeBlocklistIds;
    std::vector<std::string> domains;
    for (const std::vector<std::string>* urls : blockedSiteLists(activeBlocklistIds, snapshot_)) {
        const std::vector<std::string>& hosts = hostsOf(*urls);
        domains.insert(domains.end(), hosts.begin(), hosts.end());
    }
    // Sorting first lets unique drop repeats across lists: [b, a] and [a] give [a, b].
    std::ranges::sort(domains);
    domains.erase(std::unique(domains.begin(), domains.end()), domains.end());
    lastDomains_ = platform::SharedList<std::string>(std::move(domains));
    return lastDomains_;
}

const std::vector<std::string>& BlockedDomainsCache::hostsOf(const std::vector<std::string>& urls) {
    // An empty entry is made first, so a list none of whose URLs normalise stays cached as empty.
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
