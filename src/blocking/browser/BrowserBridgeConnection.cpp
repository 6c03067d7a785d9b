/*
 * Tracks one host's requests: active-tab reads, tab sets and redirect lists, each stamped with an
 * id from one counter. takeActiveTab returns whatever answer or failure has arrived and schedules
 * the next read for a later turn of the main actor. receive, fed by the server, matches each
 * answer to the pending read, a remembered set, or the latest redirect list. Sets are remembered
 * by tab and address, so that stale reads still showing the old address do not send the same move
 * twice.
 */
#include "blocking/browser/BrowserBridgeConnection.h"

#include "platform/async/MainActorAssertion.h"
#include "platform/foundation/Overloaded.h"

#include <algorithm>

namespace tidewell {
namespace {

// Sets whose tabs are not seen again are forgotten beyond this many.
constexpr std::size_t sentSetLimit = 16;

}  // namespace

// The constructor is private so that every connection is owned by a shared_ptr, which the
// weak_from_this in askForActiveTab needs.
std::shared_ptr<BrowserBridgeConnection> BrowserBridgeConnection::create(std::string browser, Send send,
                                                                         platform::MainActor& mainActor) {
    return std::shared_ptr<BrowserBridgeConnection>(
        new BrowserBridgeConnection(std::move(browser), std::move(send), mainActor));
}

std::expected<std::optional<BrowserBridgeTab>, BrowserAutomationError> BrowserBridgeConnection::takeActiveTab() {
    askForActiveTab();
    // A reported failure is handed out once and cleared, ahead of the timeout check and the latest
    // answer.
    if (failure_) return std::unexpected(*std::exchange(failure_, std::nullopt));
    // askForActiveTab did nothing while this read is pending, so the count grows. With limit 4, a
    // read sent and then met by four takes without an answer fails on the fourth take. Clearing
    // pendingRead_ lets the next take ask again, and the stale answer is dropped with it.
    if (pendingRead_ && ++unansweredTakes_ >= unansweredTakeLimit) {
        pendingRead_.reset();
        latestAnswer_.reset();
        return std::unexpected(BrowserAutomationError::browserExtension("The browser extension did not answer."));
    }
    return latestAnswer_;
}

// The check is by tab and leaving address only, whatever the target. A tab still remembered as
// leaving shown.url is skipped even if the target has since changed.
void BrowserBridgeConnection::setTabURL(const BrowserBridgeTab& shown, std::string url) {
    if (std::ranges::any_of(sentSets_, [&](const auto& sent) {
            return sent.second.tabId == shown.tabId && sent.second.from == shown.url;
        }))
        return;
    const auto id = nextId_++;
    // The map is ordered by id, so the oldest set is the one evicted.
    if (sentSets_.size() >= sentSetLimit) sentSets_.erase(sentSets_.begin());
    sentSets_.emplace(id, SentSet{.tabId = shown.tabId, .from = shown.url, .answeredBeforeRead = std::nullopt});
    send_(BrowserBridgeSetTabURL{id, shown.tabId, shown.url, std::move(url)});
}

// An answer with no tab, when no window is open, settles nothing. On the answered tab, a set is
// settled once the tab shows another address, or once a read asked at or after the set's answer
// still shows the old address. That second case means the move did not happen, so the set may be
// sent again.
void BrowserBridgeConnection::settleSentSets(std::uint64_t readId, const std::optional<BrowserBridgeTab>& tab) {
    if (!tab) return;
    std::erase_if(sentSets_, [&](const auto& sent) {
        const auto& [tabId, from, answeredBeforeRead] = sent.second;
        return tabId == tab->tabId && (tab->url != from || (answeredBeforeRead && readId >= *answeredBeforeRead));
    });
}

void BrowserBridgeConnection::blockNavigations(BrowserBridgeBlockNavigations request) {
    // Each call takes a fresh id, and only the newest counts as pending. An answer to an older
    // list is still accepted, but it does not clear pendingBlock_.
    request.id = nextId_++;
    pendingBlock_ = request.id;
    send_(request);
}

void BrowserBridgeConnection::askForActiveTab() {
    // At most one read is scheduled or outstanding at a time.
    if (readScheduled_ || pendingRead_) return;
    readScheduled_ = true;
    // The read is sent on a later turn, so any set the caller sends after this take goes out
    // first. The weak pointer means a connection destroyed before then sends nothing.
    mainActor_.post([weakConnection = weak_from_this()] {
        const auto connection = weakConnection.lock();
        if (!connection) return;
        connection->readScheduled_ = false;
        const auto id = connection->nextId_++;
        connection->pendingRead_ = id;
        // The unanswered-take count restarts with each read actually sent.
        connection->unansweredTakes_ = 0;
        connection->send_(BrowserBridgeGetActiveTab{id});
    });
}

bool BrowserBridgeConnection::receive(const BrowserBridgeMessage& message) {
    platform::assertOnMainActor();
    return std::visit(platform::Overloaded{
                          [this](const BrowserBridgeActiveTab& answer) {
                              // A read given up on may still be answered by a browser the
                              // machine slowed down: late, not a break of the protocol.
                              if (answer.id != pendingRead_) return wasAsked(answer.id);
                              pendingRead_.reset();
                              settleSentSets(answer.id, answer.tab);
                              latestAnswer_ = answer.tab;
                              return true;
                          },
                          [this](const BrowserBridgeTabURLSet& answer) {
                              if (const auto sent = sentSets_.find(answer.id); sent != sentSets_.end())
                                  sent->second.answeredBeforeRead = nextId_;
                              return wasAsked(answer.id);
                          },
                          [this](const BrowserBridgeNavigationsBlocked& answer) {
                              if (!wasAsked(answer.id)) return false;
                              if (answer.id == pendingBlock_) pendingBlock_.reset();
                              return true;
                          },
                          [this](const BrowserBridgeFailure& failure) {
                              // A failure for a pending read, the latest redirect list or a
                              // remembered set is stored for the next take. A later failure
                              // overwrites one not yet taken.
                              if (failure.id == pendingRead_) {
                                  pendingRead_.reset();
                              } else if (failure.id == pendingBlock_) {
                                  pendingBlock_.reset();
                              } else if (sentSets_.erase(failure.id) == 0) {
                                  // Late for a request given up on, or not one of ours.
                                  return wasAsked(failure.id);
                              }
                              failure_ = BrowserAutomationError::browserExtension(failure.message);
                              return true;
                          },
                          [](const auto&) { return false; },
                      },
                      message);
}

}  // namespace tidewell
