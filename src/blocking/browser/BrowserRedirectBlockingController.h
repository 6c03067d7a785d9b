#pragma once

#include "blocking/browser/BrowserTabSources.h"
#include "blocking/policy/WebsiteBlockingControlling.h"
#include "platform/async/Clock.h"
#include "platform/async/MainActor.h"
#include "platform/async/RepeatingTimer.h"
#include "platform/foundation/URL.h"
#include "platform/logging/Logger.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

// Enforces the blocked domains in the browsers: whenever the blocked set
// changes it hands the browsers that can turn navigations away the blocked
// domains, so that a blocked site is never requested; while any domain is
// blocked and any browser is there, it looks at each source's front tab every
// polling interval and sends a tab on a blocked site (one opened before
// blocking started) to the blocked page; when the blocked set changes it sends
// a tab left on the blocked page for a domain no longer blocked back to the
// address it was sent away from (or to that domain when the page carries
// none). Lives on the main actor.
class BrowserRedirectBlockingController final : public WebsiteBlockingControlling,
                                                public std::enable_shared_from_this<BrowserRedirectBlockingController> {
public:
    using DomainSet = std::set<std::string, std::less<>>;

    // `startsTimer` false leaves polling to nobody: each apply checks once.
    static std::shared_ptr<BrowserRedirectBlockingController> create(
        std::shared_ptr<BrowserTabSources> browsers, platform::URL blockedPageURL, platform::Logger logger,
        platform::Clock::Duration pollingInterval, bool startsTimer,
        platform::Clock::Duration automationErrorLogInterval, platform::Clock& clock, platform::MainActor& mainActor);

    // Takes the domains as `normalizedBlockedHost` made them from the blocklist
    // entries: normalising one again could widen it ("www.example.com", from
    // "*.www.example.com", would become "example.com").
    void apply(const std::vector<std::string>& blockedDomains) override;

    // The blocked page's host, with or without "www.".
    static std::string normalizedHost(std::string_view host);
    // The most specific blocked domain that `host`, as a browser reports it, lies in.
    static std::optional<std::string> matchingBlockedDomain(std::string_view host, const DomainSet& domains);

    bool isPolling() const { return timer_ != nullptr; }

private:
    BrowserRedirectBlockingController(std::shared_ptr<BrowserTabSources> browsers, platform::URL blockedPageURL,
                                      platform::Logger logger, platform::Clock::Duration pollingInterval,
                                      bool startsTimer, platform::Clock::Duration automationErrorLogInterval,
                                      platform::Clock& clock, platform::MainActor& mainActor);

    bool isBlockedPage(const platform::URL& url) const;
    platform::URL redirectURL(const std::string& domain) const;
    // The blocked page for `domain`, carrying the address the tab is sent away from.
    platform::URL redirectURL(const std::string& domain, const platform::URL& address) const;
    void blockNavigations();
    void restoreUnblockedTabs(const DomainSet& previousDomains);
    // The address a tab on the blocked page for `domain` was on before, when it
    // carries one on that domain or a subdomain of it, with a web scheme.
    static std::optional<platform::URL> carriedAddress(const platform::URL& blockedPage, const std::string& domain);
    // Where a tab on the blocked page goes back to, if anywhere.
    std::optional<platform::URL> releasedAddress(const platform::URL& address, const DomainSet& previousDomains) const;
    // Polls while something is blocked and some browser is there to look at.
    void updatePolling();
    void sourcesChanged();
    void checkBrowsers();
    void redirectIfBlocked(BrowserTabControlling& browser);
    void setTab(BrowserTabControlling& browser, const platform::URL& url);
    void logAutomationError(const BrowserAutomationError& error);

    const std::shared_ptr<BrowserTabSources> browsers_;
    const platform::URL blockedPageURL_;
    const platform::Logger logger_;
    const platform::Clock::Duration pollingInterval_;
    const bool startsTimer_;
    const platform::Clock::Duration automationErrorLogInterval_;
    platform::Clock& clock_;
    platform::MainActor& mainActor_;

    DomainSet blockedDomains_;
    std::optional<platform::Clock::TimePoint> lastAutomationErrorLogDate_;
    std::unique_ptr<platform::RepeatingTimer> timer_;
};

}  // namespace tidewell
