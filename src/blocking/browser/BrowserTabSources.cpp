/*
 * Supplies tab sources over browsers fixed at creation: tabs() returns the same list on every
 * call, no navigations are handed on, and no change is ever reported.
 */
#include "blocking/browser/BrowserTabSources.h"

namespace tidewell {
namespace {

class FixedBrowserTabSources final : public BrowserTabSources {
public:
    explicit FixedBrowserTabSources(std::vector<std::shared_ptr<BrowserTabControlling>> browsers)
        : browsers_(std::move(browsers)) {}

    std::vector<std::shared_ptr<BrowserTabControlling>> tabs() const override { return browsers_; }
    void blockNavigations(const platform::URL&, const std::vector<BlockedNavigation>&) override {}
    // The callback is dropped, since this list never changes and so never needs another pass.
    void onSourcesChanged(std::function<void()>) override {}

private:
    const std::vector<std::shared_ptr<BrowserTabControlling>> browsers_;
};

}  // namespace

std::shared_ptr<BrowserTabSources> BrowserTabSources::fixed(
    std::vector<std::shared_ptr<BrowserTabControlling>> browsers) {
    return std::make_shared<FixedBrowserTabSources>(std::move(browsers));
}

}  // namespace tidewell
