// Browser tab URLs through `URL` and the redirect controller. An input is
// lines: the front tab's address, then the blocklist entries, which the
// policy turns into the blocked domains. Query items survive the round trip through a URL; a tab on a
// blocked site goes to the blocked page naming the most specific blocked
// domain it lies in, stays there while that domain is blocked, and comes back
// once nothing is blocked.
#include "blocking/browser/BrowserRedirectBlockingController.h"
#include "blocking/policy/ActiveBlockingPolicy.h"
#include "platform/async/MainActor.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/UnicodeText.h"
#include "support/fuzz/FuzzDriver.h"

#include "support/platform/async/ManualClock.h"

#include <algorithm>
#include <span>

namespace tidewell::fuzzing {
namespace {

using platform::URL;
using platform::URLQueryItem;
using Controller = BrowserRedirectBlockingController;

const URL blockedPage = *URL::fromString("https://app.tidewell.example/blocked-page?source=app");

class FrontTab final : public BrowserTabControlling {
public:
    std::expected<std::optional<URL>, BrowserAutomationError> currentTabURL() override { return address; }
    std::expected<void, BrowserAutomationError> setCurrentTabURL(const URL& url) override {
        address = url;
        return {};
    }

    std::optional<URL> address;
};

void requireQueryItemsSurvive(const URL& url, const std::vector<URLQueryItem>& items) {
    const auto replaced = url.replacingQueryItems(items);
    require(URL::fromString(replaced.absoluteString()).has_value(), "a URL with new query items is a URL");
    require(replaced.queryItems() == items, "query items come back unchanged");
}

void checkURL(std::string_view text) {
    const auto url = URL::fromString(text);
    if (!url) return;
    (void)url->host();
    (void)url->path();
    const auto items = url->queryItems();
    if (items) requireQueryItemsSurvive(*url, *items);
    requireQueryItemsSurvive(blockedPage, {{"type", "focus"}, {"domain", std::string(text)}});
}

bool liesIn(std::string_view host, std::string_view domain) {
    return host == domain ||
           (host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.');
}

// The longest blocked domain the host lies in, found the slow way.
std::optional<std::string> mostSpecificDomain(std::string_view host, const Controller::DomainSet& domains) {
    std::optional<std::string> found;
    for (const auto& domain : domains) {
        if (liesIn(host, domain) && (!found || domain.size() > found->size())) found = domain;
    }
    return found;
}

bool isOnBlockedPage(const URL& url) {
    const auto host = url.host();
    return host && Controller::normalizedHost(*host) == Controller::normalizedHost(*blockedPage.host()) &&
           url.path() == blockedPage.path();
}

}  // namespace

void fuzzOneInput(std::string_view input) {
    const auto lines = split(input, '\n');
    for (const auto line : lines) checkURL(line);

    std::vector<std::string> entries;
    Controller::DomainSet domains;
    for (const auto entry : std::span(lines).subspan(1)) {
        if (auto domain = normalizedBlockedHost(entry)) {
            domains.insert(*domain);
            entries.push_back(std::move(*domain));
        }
    }

    platform::ManualClock clock{platform::Clock::TimePoint{}};
    platform::MainActor mainActor;
    const auto tab = std::make_shared<FrontTab>();
    tab->address = URL::fromString(lines.front());
    const auto controller =
        Controller::create(BrowserTabSources::fixed({tab}), blockedPage, quietLogger(), std::chrono::milliseconds(500),
                           true, std::chrono::seconds(10), clock, mainActor);
    const auto before = tab->address;
    controller->apply(entries);
    require(controller->isPolling() == !domains.empty(), "the controller polls exactly while a domain is blocked");

    const auto host = before ? before->host() : std::nullopt;
    const auto blockedDomain =
        host && !isOnBlockedPage(*before) ? mostSpecificDomain(platform::lowercased(*host), domains) : std::nullopt;
    if (!blockedDomain) {
        require(tab->address == before, "a tab on no blocked site stays where it is");
        return;
    }
    // The address the tab was on may follow them.
    const std::vector<URLQueryItem> redirectItems{{"type", "focus"}, {"domain", *blockedDomain}};
    const auto items =
        tab->address ? tab->address->queryItems().value_or(std::vector<URLQueryItem>{}) : std::vector<URLQueryItem>{};
    require(tab->address && isOnBlockedPage(*tab->address) && items.size() >= redirectItems.size() &&
                std::equal(redirectItems.begin(), redirectItems.end(), items.begin()),
            "a tab on a blocked site goes to the blocked page naming the most specific blocked domain");

    const auto redirected = tab->address;
    controller->apply(entries);
    require(tab->address == redirected, "a tab on the blocked page stays there while its domain is blocked");

    controller->apply({});
    require(!controller->isPolling(), "nothing blocked, nothing polled");
    if (const auto site = URL::fromString("https://" + *blockedDomain)) {
        require(tab->address == site || tab->address == before,
                "once nothing is blocked the tab goes back to the address it was on, or else to the site");
    }
}

}  // namespace tidewell::fuzzing
