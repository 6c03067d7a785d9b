/*
 * Reads query-result snapshots from a broadcast. QuerySubscription first hands back the initial
 * result it was built with, then returns only snapshots holding a result for its subscriber id,
 * and its destructor asks the worker to drop that subscriber. QuerySetSubscription returns whole
 * snapshots.
 */
#include "sync/client/client/query_subscription.h"

namespace tidewell::sync {
namespace {

// The next snapshot, skipping over any this reader lost by falling behind.
boost::asio::awaitable<std::optional<QueryResults>> next_snapshot(
    platform::BroadcastReceiver<QueryResults>& snapshots) {
    for (;;) {
        auto snapshot = co_await snapshots.receive();
        if (snapshot) co_return std::move(*snapshot);
        // Any error other than closed, such as having fallen behind, loops to the next snapshot.
        if (snapshot.error().kind == platform::BroadcastError::Kind::closed) co_return std::nullopt;
    }
}

}  // namespace

QuerySubscription::QuerySubscription(std::shared_ptr<const FunctionResult> initial_result, SubscriberId subscriber_id,
                                     platform::ChannelSender<WorkerRequest> request_sender,
                                     platform::BroadcastReceiver<QueryResults> snapshots)
    : initial_result_(std::move(initial_result)),
      subscriber_id_(subscriber_id),
      request_sender_(std::move(request_sender)),
      snapshots_(std::move(snapshots)) {}

QuerySubscription::~QuerySubscription() {
    // A worker that is gone needs no word.
    if (request_sender_) (void)request_sender_->trySend(WorkerRequest{WorkerRequest::Unsubscribe{subscriber_id_}});
}

boost::asio::awaitable<std::shared_ptr<const FunctionResult>> QuerySubscription::poll_next() {
    if (initial_result_) co_return std::exchange(initial_result_, nullptr);
    while (auto snapshot = co_await next_snapshot(snapshots_)) {
        // Snapshots without a result for this subscriber are skipped; null comes only once the
        // broadcast has closed.
        if (auto result = snapshot->get(subscriber_id_)) co_return result;
    }
    co_return nullptr;
}

boost::asio::awaitable<std::optional<QueryResults>> QuerySetSubscription::poll_next() {
    co_return co_await next_snapshot(snapshots_);
}

}  // namespace tidewell::sync
