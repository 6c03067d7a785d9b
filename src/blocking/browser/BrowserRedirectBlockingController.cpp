#include "blocking/browser/BrowserRedirectBlockingController.h"

#include "platform/async/MainActorAssertion.h"
#include "platform/foundation/UnicodeText.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace tidewell {
namespace {

// A host as the browsers compare it: its letters in lower case.
std::string comparableHost(std::string_view host) {
    return platform::lowercased(platform::trimmingWhitespaceAndNewlines(host));
}

// The address a tab was sent away from goes along as the blocked page's last
// query item, written as it was and running to the end of the blocked page's
// address, its fragment included: the browser extension's redirects can only
// append it unencoded, so the poll writes it the same way. The blocked page
// itself reads only the items before it.
constexpr std::string_view carriedAddressItem = "url=";

// The address a blocked page carries, as written; nothing when it carries none.
std::optional<std::string_view> carriedAddressText(const platform::URL& blockedPage) {
    const std::string_view text = blockedPage.absoluteString();
    const auto queryStart = text.find('?');
    if (queryStart == std::string_view::npos) return std::nullopt;
    const auto queryEnd = std::min(text.find('#', queryStart), text.size());
    for (auto item = queryStart + 1; item < queryEnd;) {
        if (text.substr(item).starts_with(carriedAddressItem)) return text.substr(item + carriedAddressItem.size());
        const auto next = text.find('&', item);
        if (next >= queryEnd) return std::nullopt;
        item = next + 1;
    }
    return std::nullopt;
}

bool isPlainHostName(std::string_view host) {
    return !host.empty() && std::ranges::all_of(host, [](unsigned char character) {
        return std::isalnum(character) || character == '-' || character == '.';
    });
}

}  // namespace

std::shared_ptr<BrowserRedirectBlockingController> BrowserRedirectBlockingController::create(
    std::shared_ptr<BrowserTabSources> browsers, platform::URL blockedPageURL, platform::Logger logger,
    platform::Clock::Duration pollingInterval, bool startsTimer, platform::Clock::Duration automationErrorLogInterval,
    platform::Clock& clock, platform::MainActor& mainActor) {
    const auto controller = std::shared_ptr<BrowserRedirectBlockingController>(new BrowserRedirectBlockingController(
        std::move(browsers), std::move(blockedPageURL), std::move(logger), pollingInterval, startsTimer,
        automationErrorLogInterval, clock, mainActor));
    controller->browsers_->onSourcesChanged([weakController = controller->weak_from_this()] {
        if (const auto strongController = weakController.lock()) strongController->sourcesChanged();
    });
    return controller;
}

BrowserRedirectBlockingController::BrowserRedirectBlockingController(
    std::shared_ptr<BrowserTabSources> browsers, platform::URL blockedPageURL, platform::Logger logger,
    platform::Clock::Duration pollingInterval, bool startsTimer, platform::Clock::Duration automationErrorLogInterval,
    platform::Clock& clock, platform::MainActor& mainActor)
    : browsers_(std::move(browsers)),
      blockedPageURL_(std::move(blockedPageURL)),
      logger_(std::move(logger)),
      pollingInterval_(pollingInterval),
      startsTimer_(startsTimer),
      automationErrorLogInterval_(automationErrorLogInterval),
      clock_(clock),
      mainActor_(mainActor) {}

void BrowserRedirectBlockingController::apply(const std::vector<std::string>& blockedDomains) {
    platform::assertOnMainActor();
    const DomainSet previousDomains = std::exchange(blockedDomains_, {});
    for (const auto& domain : blockedDomains) {
        if (!domain.empty()) blockedDomains_.insert(domain);
    }
    if (previousDomains != blockedDomains_) blockNavigations();
    restoreUnblockedTabs(previousDomains);
    updatePolling();
    checkBrowsers();
}

void BrowserRedirectBlockingController::sourcesChanged() {
    const bool wasPolling = isPolling();
    updatePolling();
    // A browser that comes while blocking is looked at now, not a tick later.
    if (!wasPolling) checkBrowsers();
}

std::string BrowserRedirectBlockingController::normalizedHost(std::string_view host) {
    auto lowered = comparableHost(host);
    if (lowered.starts_with("www.")) lowered.erase(0, 4);
    if (lowered.starts_with("*.")) lowered.erase(0, 2);
    return lowered;
}

std::optional<std::string> BrowserRedirectBlockingController::matchingBlockedDomain(std::string_view host,
                                                                                    const DomainSet& domains) {
    // Every match is the host itself or a tail of it after a dot, so trying the
    // tails from the longest finds the most specific match without scanning the set.
    // No "www." comes off: it may be what a blocked domain names.
    const auto lowered = comparableHost(host);
    const std::string_view tail = lowered;
    for (std::size_t start = 0; start != std::string_view::npos;) {
        if (const auto match = domains.find(tail.substr(start)); match != domains.end()) return *match;
        const auto dot = tail.find('.', start);
        start = dot == std::string_view::npos ? dot : dot + 1;
    }
    return std::nullopt;
}

bool BrowserRedirectBlockingController::isBlockedPage(const platform::URL& url) const {
    const auto host = url.host();
    const auto blockedPageHost = blockedPageURL_.host();
    return host && blockedPageHost && normalizedHost(*host) == normalizedHost(*blockedPageHost) &&
           url.path() == blockedPageURL_.path();
}

platform::URL BrowserRedirectBlockingController::redirectURL(const std::string& domain) const {
    // Without a fragment of its own, which would swallow the carried address.
    const auto page = blockedPageURL_.replacingQueryItems({{"type", "focus"}, {"domain", domain}});
    const auto& text = page.absoluteString();
    return platform::URL::fromString(text.substr(0, text.find('#'))).value();
}

platform::URL BrowserRedirectBlockingController::redirectURL(const std::string& domain,
                                                             const platform::URL& address) const {
    const auto page = redirectURL(domain);
    return platform::URL::fromString(page.absoluteString() + "&" + std::string{carriedAddressItem} +
                                     address.absoluteString())
        .value_or(page);
}

std::optional<platform::URL> BrowserRedirectBlockingController::carriedAddress(const platform::URL& blockedPage,
                                                                               const std::string& domain) {
    // Anyone can open the blocked page with any address in it: only a web
    // address on the released domain is trusted.
    const auto text = carriedAddressText(blockedPage);
    const auto address = text ? platform::URL::fromString(*text) : std::nullopt;
    if (!address) return std::nullopt;
    const auto scheme = address->scheme();
    const auto host = address->host();
    if (!scheme || !host || !isPlainHostName(*host)) return std::nullopt;
    const auto loweredScheme = platform::lowercased(*scheme);
    if (loweredScheme != "https" && loweredScheme != "http") return std::nullopt;
    if (matchingBlockedDomain(*host, DomainSet{domain}) != domain) return std::nullopt;
    return address;
}

void BrowserRedirectBlockingController::blockNavigations() {
    std::vector<BlockedNavigation> navigations;
    for (const auto& domain : blockedDomains_) navigations.push_back({domain, redirectURL(domain)});
    browsers_->blockNavigations(blockedPageURL_, navigations);
}

void BrowserRedirectBlockingController::restoreUnblockedTabs(const DomainSet& previousDomains) {
    if (previousDomains == blockedDomains_) return;
    for (const auto& browser : browsers_->tabs()) {
        const auto address = browser->currentTabURL();
        if (!address) {
            logAutomationError(address.error());
            continue;
        }
        if (!*address) continue;
        if (const auto released = releasedAddress(**address, previousDomains)) setTab(*browser, *released);
    }
}

std::optional<platform::URL> BrowserRedirectBlockingController::releasedAddress(
    const platform::URL& address, const DomainSet& previousDomains) const {
    if (!isBlockedPage(address)) return std::nullopt;
    const auto items = address.queryItems();
    if (!items) return std::nullopt;
    const auto item = std::ranges::find(*items, "domain", &platform::URLQueryItem::name);
    if (item == items->end() || !item->value) return std::nullopt;
    // Named as it was blocked; only the case of a host's letters may differ.
    const auto domain = comparableHost(*item->value);
    if (!previousDomains.contains(domain) || matchingBlockedDomain(domain, blockedDomains_)) return std::nullopt;
    if (auto carried = carriedAddress(address, domain)) return carried;
    return platform::URL::fromString("https://" + domain);
}

void BrowserRedirectBlockingController::updatePolling() {
    // Without a browser to look at, a tick would only wake the program.
    if (blockedDomains_.empty() || browsers_->tabs().empty()) {
        timer_.reset();
        return;
    }
    if (timer_ || !startsTimer_) return;
    // On whole multiples of the interval, so every other poll shares its wake-up
    // with the menu-bar refresh's whole-second tick.
    timer_ = platform::RepeatingTimer::startAligned<BrowserRedirectBlockingController>(
        clock_, pollingInterval_, shared_from_this(),
        [](BrowserRedirectBlockingController& controller, platform::Clock::TimePoint) {
            controller.mainActor_.post([weakController = controller.weak_from_this()] {
                if (const auto strongController = weakController.lock()) strongController->checkBrowsers();
            });
        });
}

void BrowserRedirectBlockingController::checkBrowsers() {
    platform::assertOnMainActor();
    if (blockedDomains_.empty()) return;
    for (const auto& browser : browsers_->tabs()) redirectIfBlocked(*browser);
}

void BrowserRedirectBlockingController::redirectIfBlocked(BrowserTabControlling& browser) {
    const auto address = browser.currentTabURL();
    if (!address) {
        logAutomationError(address.error());
        return;
    }
    if (!*address) return;
    const auto host = (*address)->host();
    if (!host || isBlockedPage(**address)) return;
    if (const auto domain = matchingBlockedDomain(*host, blockedDomains_))
        setTab(browser, redirectURL(*domain, **address));
}

void BrowserRedirectBlockingController::setTab(BrowserTabControlling& browser, const platform::URL& url) {
    if (const auto result = browser.setCurrentTabURL(url); !result) {
        logAutomationError(result.error());
        return;
    }
    lastAutomationErrorLogDate_.reset();
}

void BrowserRedirectBlockingController::logAutomationError(const BrowserAutomationError& error) {
    const auto now = clock_.now();
    if (lastAutomationErrorLogDate_ && now - *lastAutomationErrorLogDate_ < automationErrorLogInterval_) return;
    lastAutomationErrorLogDate_ = now;
    logger_.error("Browser redirect check failed: {}", platform::Private{error.errorDescription()});
}

}  // namespace tidewell
