#pragma once

#include "blocking/browser/BrowserAutomationError.h"
#include "blocking/browser/BrowserBridgeMessage.h"
#include "platform/async/MainActor.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace tidewell {

// One connected native messaging host, that is one running profile of a
// browser, as the app sees it. The extension answers asynchronously while the redirect controller
// reads synchronously, so reads are pipelined with its poll: a take gives the
// latest answer in and asks again once the current turn of the main actor is
// over, after any set the caller sends in reaction. An answer may thus be a
// poll old; a set names the tab and the address it acted on, and the extension
// leaves a tab that has moved on since. The browser is asked only when a take
// asks. Lives on the main actor.
class BrowserBridgeConnection final : public std::enable_shared_from_this<BrowserBridgeConnection> {
public:
    using Send = std::function<void(const BrowserBridgeMessage&)>;

    // A read left unanswered over this many takes is reported and asked again.
    static constexpr int unansweredTakeLimit = 4;

    static std::shared_ptr<BrowserBridgeConnection> create(std::string browser, Send send,
                                                           platform::MainActor& mainActor);

    const std::string& browser() const { return browser_; }

    // The active tab as last answered, nothing before the first answer, or the
    // failure the extension reported since the last take.
    std::expected<std::optional<BrowserBridgeTab>, BrowserAutomationError> takeActiveTab();
    // Sends `shown` to `url` if it still shows what it showed. A tab already
    // being sent away from that address is not sent again: reads answered
    // meanwhile can still show the address it leaves.
    void setTabURL(const BrowserBridgeTab& shown, std::string url);
    // Replaces the redirects the extension makes before a request.
    void blockNavigations(BrowserBridgeBlockNavigations request);
    // Whether the extension has answered the latest redirects: they are in
    // force, or the next take reports why not.
    bool hasAnsweredLatestRedirects() const { return !pendingBlock_; }

    // False once the host has gone: the browser (or this profile of it) stopped.
    bool isConnected() const { return connected_; }
    void disconnected() { connected_ = false; }

    // False for a message that answers nothing this connection asked.
    bool receive(const BrowserBridgeMessage& answer);

private:
    BrowserBridgeConnection(std::string browser, Send send, platform::MainActor& mainActor)
        : browser_(std::move(browser)),
          send_(std::move(send)),
          mainActor_(mainActor) {}

    void askForActiveTab();
    void settleSentSets(std::uint64_t readId, const std::optional<BrowserBridgeTab>& tab);
    // Whether `id` names a request this connection sent, answered or not.
    bool wasAsked(std::uint64_t id) const { return id != 0 && id < nextId_; }

    const std::string browser_;
    const Send send_;
    platform::MainActor& mainActor_;
    std::uint64_t nextId_ = 1;
    bool readScheduled_ = false;
    std::optional<std::uint64_t> pendingRead_;
    int unansweredTakes_ = 0;
    // Empty when no window is open.
    std::optional<BrowserBridgeTab> latestAnswer_;
    // A set sent, until the tab is seen elsewhere, a read asked after its
    // answer still shows the tab where it was (it did not move, so it may be
    // sent again), or it failed.
    struct SentSet {
        std::int64_t tabId = 0;
        std::string from;
        // Reads from this id on were asked once the set was answered.
        std::optional<std::uint64_t> answeredBeforeRead;
    };
    std::map<std::uint64_t, SentSet> sentSets_;
    // Only the latest redirects count; an answer to an earlier list is stale.
    std::optional<std::uint64_t> pendingBlock_;
    bool connected_ = true;
    std::optional<BrowserAutomationError> failure_;
};

}  // namespace tidewell
