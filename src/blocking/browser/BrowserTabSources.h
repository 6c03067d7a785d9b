#pragma once

#include "blocking/browser/BrowserTabControlling.h"
#include "platform/foundation/URL.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tidewell {

// Where a navigation to a blocked domain (or any subdomain of it) is sent.
struct BlockedNavigation {
    std::string domain;
    platform::URL redirectURL;
    bool operator==(const BlockedNavigation&) const = default;
};

// The browsers the redirect controller looks after. Each connected profile of
// a browser is a source of its own and comes and goes while blocking lasts, so
// the sources are asked for afresh on every pass.
class BrowserTabSources {
public:
    virtual ~BrowserTabSources() = default;

    // The front tabs to check, in the order they are checked.
    virtual std::vector<std::shared_ptr<BrowserTabControlling>> tabs() const = 0;
    // Hands the browsers that can turn a navigation away before its request is
    // made the blocked domains; empty when nothing is blocked any more. The
    // blocked page itself is never turned away.
    virtual void blockNavigations(const platform::URL& blockedPageURL,
                                  const std::vector<BlockedNavigation>& navigations) = 0;
    // Calls `changed` once a source has come or gone, on the main actor and
    // in a task of its own; it replaces any earlier one. Sources that never
    // change never call it.
    virtual void onSourcesChanged(std::function<void()> changed) = 0;

    // Browsers that are only ever read and set, such as scripted ones.
    static std::shared_ptr<BrowserTabSources> fixed(std::vector<std::shared_ptr<BrowserTabControlling>> browsers);
};

}  // namespace tidewell
