/*
 * Each handle operation parses the function path, sends a WorkerRequest on the shared channel and
 * awaits a one-shot reply from the worker. Subscribing gets a QuerySubscription back; mutations
 * and actions first get a second receiver and then await the result on it, so a call waits both
 * for the worker to take it and for the server's answer. Auth changes are sent without waiting,
 * and a fixed token is wrapped in a fetcher that yields it on every call.
 */
#include "sync/client/client/core_convex_client.h"

#include "sync/client/internal_fault.h"
#include "sync/protocol/UdfPath.h"

#include <boost/asio/this_coro.hpp>

namespace tidewell::sync {
namespace {

std::expected<UdfPath, SyncError> parse_path(std::string_view text) {
    auto path = UdfPath::from_str(text);
    // A bad path becomes a SyncError with the parser's message, and no request reaches the worker.
    if (!path) return std::unexpected(SyncError(path.error().message));
    return std::move(*path);
}

boost::asio::awaitable<FetchedToken> yield_token(std::string token) {
    co_return token;
}

const SyncError worker_gone("the client worker is gone");
const SyncError no_reply("the client worker dropped the request without answering");

}  // namespace

boost::asio::awaitable<std::expected<QuerySubscription, SyncError>> CoreConvexClient::subscribe(
    std::string_view udf_path, Value::Object args) {
    auto path = parse_path(udf_path);
    if (!path) co_return std::unexpected(std::move(path.error()));
    // The request carries a copy of request_sender_ so the subscription it produces can later send
    // Unsubscribe.
    auto [reply, reply_receiver] = platform::makeOneShot<QuerySubscription>(co_await boost::asio::this_coro::executor);
    if (!request_sender_.trySend(WorkerRequest{
            WorkerRequest::Subscribe{std::move(*path), std::move(args), std::move(reply), request_sender_}})) {
        co_return std::unexpected(worker_gone);
    }
    auto subscription = co_await reply_receiver.receive();
    // An empty receive means the worker destroyed the reply sender without sending.
    if (!subscription) co_return std::unexpected(no_reply);
    co_return std::move(*subscription);
}

boost::asio::awaitable<std::expected<FunctionResult, SyncError>> CoreConvexClient::query(std::string_view udf_path,
                                                                                         Value::Object args) {
    auto subscription = co_await subscribe(udf_path, std::move(args));
    if (!subscription) co_return std::unexpected(std::move(subscription.error()));
    // The first poll yields the subscription's initial result; the subscription is destroyed on
    // return, which sends Unsubscribe.
    auto first = co_await subscription->poll_next();
    // A null result means the snapshot stream ended before any result arrived.
    if (!first) throw InternalFault("INTERNAL BUG: Convex Client dropped prematurely.");
    co_return *first;
}

boost::asio::awaitable<std::expected<FunctionResult, SyncError>> CoreConvexClient::mutation(std::string_view udf_path,
                                                                                            Value::Object args) {
    co_return co_await call(RequestKind::mutation, udf_path, std::move(args));
}

boost::asio::awaitable<std::expected<FunctionResult, SyncError>> CoreConvexClient::action(std::string_view udf_path,
                                                                                          Value::Object args) {
    co_return co_await call(RequestKind::action, udf_path, std::move(args));
}

boost::asio::awaitable<std::expected<FunctionResult, SyncError>> CoreConvexClient::call(RequestKind kind,
                                                                                        std::string_view udf_path,
                                                                                        Value::Object args) {
    auto path = parse_path(udf_path);
    if (!path) co_return std::unexpected(std::move(path.error()));
    // The reply is itself a receiver: the worker answers with the one-shot on which the result
    // will come later.
    auto [reply, reply_receiver] =
        platform::makeOneShot<platform::OneShotReceiver<FunctionResult>>(co_await boost::asio::this_coro::executor);
    WorkerRequest request{WorkerRequest::Call{kind, std::move(*path), std::move(args), std::move(reply)}};
    if (!request_sender_.trySend(std::move(request))) co_return std::unexpected(worker_gone);
    auto result_receiver = co_await reply_receiver.receive();
    if (!result_receiver) co_return std::unexpected(no_reply);
    // This second wait lasts until the worker hands over the server's result or drops its sender.
    auto result = co_await result_receiver->receive();
    if (!result) co_return std::unexpected(SyncError("the client worker dropped the request before its result came"));
    co_return std::move(*result);
}

boost::asio::awaitable<void> CoreConvexClient::set_auth(std::optional<std::string> token) {
    std::optional<TokenFetcher> fetcher;
    if (token) {
        // force_refresh is ignored and each call copies the token into a new coroutine, so the
        // fetcher can be called any number of times.
        fetcher = [token = std::move(*token)](bool) { return yield_token(token); };
    }
    co_await set_auth_callback(std::move(fetcher));
}

boost::asio::awaitable<void> CoreConvexClient::set_auth_callback(std::optional<TokenFetcher> fetcher) {
    // Unlike subscribe and call, a closed worker here is thrown as an internal fault rather than
    // returned.
    if (!request_sender_.trySend(WorkerRequest{WorkerRequest::SetAuthFetcher{std::move(fetcher)}})) {
        throw InternalFault("INTERNAL BUG: Worker has gone away");
    }
    co_return;
}

QuerySetSubscription CoreConvexClient::watch_all() const {
    return QuerySetSubscription(new_results_receiver());
}

platform::BroadcastReceiver<QueryResults> CoreConvexClient::new_results_receiver() const {
    // While the worker lives, the receiver joins the live broadcast from now on.
    if (auto results = results_.lock()) return results->subscribe();
    // The worker is gone: a receiver of a broadcast that has ended.
    platform::BroadcastSender<QueryResults> ended(1);
    // The local sender is destroyed on return, so the first receive reports closed and the
    // subscription yields nothing.
    return ended.subscribe();
}

}  // namespace tidewell::sync
