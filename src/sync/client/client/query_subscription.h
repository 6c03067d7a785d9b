#pragma once

#include "platform/async/Broadcast.h"
#include "platform/async/Channel.h"
#include "sync/client/client/worker.h"
#include "sync/protocol/FunctionResult.h"
#include "sync/protocol/QueryResults.h"

#include <boost/asio/awaitable.hpp>

#include <memory>
#include <optional>

namespace tidewell::sync {

// One subscriber's results: first the result its query already had, then its
// entry of every later snapshot that holds it. Releasing it unsubscribes.
// Results are the snapshots' own, shared rather than copied: a query's value
// can be megabytes.
class QuerySubscription final {
public:
    QuerySubscription(std::shared_ptr<const FunctionResult> initial_result, SubscriberId subscriber_id,
                      platform::ChannelSender<WorkerRequest> request_sender,
                      platform::BroadcastReceiver<QueryResults> snapshots);
    QuerySubscription(QuerySubscription&&) noexcept = default;
    QuerySubscription& operator=(QuerySubscription&&) = delete;
    ~QuerySubscription();

    // The next result, or null once the client is gone. A reader that
    // falls behind skips to the newest snapshot.
    boost::asio::awaitable<std::shared_ptr<const FunctionResult>> poll_next();

    const SubscriberId& subscriber_id() const { return subscriber_id_; }

private:
    std::shared_ptr<const FunctionResult> initial_result_;
    SubscriberId subscriber_id_;
    std::optional<platform::ChannelSender<WorkerRequest>> request_sender_;  // empty once moved from
    platform::BroadcastReceiver<QueryResults> snapshots_;
};

// Every whole snapshot published after it was made.
class QuerySetSubscription final {
public:
    explicit QuerySetSubscription(platform::BroadcastReceiver<QueryResults> snapshots)
        : snapshots_(std::move(snapshots)) {}

    // The next snapshot, or nothing once the client is gone.
    boost::asio::awaitable<std::optional<QueryResults>> poll_next();

private:
    platform::BroadcastReceiver<QueryResults> snapshots_;
};

}  // namespace tidewell::sync
