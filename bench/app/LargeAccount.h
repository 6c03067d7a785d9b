/*
 * Builds a large account's blocklists for benchmarks. Each of `count` lists gets
 * `sitesPerBlocklist` site names and `appsPerBlocklist` applications, which are recorded in the
 * selection store under that list's id, and the lists are returned in index order.
 */
#pragma once

#include "blocking/apps/MacAppBlockingSelectionStore.h"
#include "blocking/records/WebsiteBlocklist.h"
#include "platform/foundation/Instant.h"

#include <string>
#include <vector>

namespace tidewell::app {

// Blocklists "blocklist-0" … of distinct sites, each with applications chosen
// for it in the selections.
inline std::vector<WebsiteBlocklist> largeAccountBlocklists(int count, int sitesPerBlocklist, int appsPerBlocklist,
                                                            MacAppBlockingSelectionStore& selections,
                                                            platform::Instant now) {
    std::vector<WebsiteBlocklist> blocklists;
    for (int list = 0; list < count; ++list) {
        WebsiteBlocklist blocklist{.id = "blocklist-" + std::to_string(list), .name = "List " + std::to_string(list)};
        std::vector<std::string> sites;
        // Names carry both indices, so list 3's site 5 is "site5.list3.com" and no site repeats
        // across lists.
        for (int site = 0; site < sitesPerBlocklist; ++site)
            sites.push_back("site" + std::to_string(site) + ".list" + std::to_string(list) + ".com");
        blocklist.urls = platform::SharedList<std::string>(std::move(sites));
        // Bundle identifiers number from list * appsPerBlocklist + app, so with one app per list,
        // list 2 gets "org.example.app2" and no identifier repeats. Each one is added under the id
        // before the blocklist is moved into the result.
        for (int app = 0; app < appsPerBlocklist; ++app)
            (void)selections.add(
                MacBlockedApp{.bundleIdentifier = "org.example.app" + std::to_string(list * appsPerBlocklist + app),
                              .displayName = "App " + std::to_string(app),
                              .appPath = std::nullopt,
                              .bookmarkData = std::nullopt,
                              .addedAt = now},
                blocklist.id);
        blocklists.push_back(std::move(blocklist));
    }
    return blocklists;
}

}  // namespace tidewell::app
