#pragma once

#include "platform/async/OneShot.h"
#include "sync/client/base_client/local_sync_state.h"
#include "sync/client/base_client/request_manager.h"
#include "sync/client/base_client/token_fetcher.h"
#include "sync/protocol/ClientMessage.h"
#include "sync/protocol/QueryResults.h"
#include "sync/protocol/ServerMessage.h"
#include "sync/protocol/StateVersion.h"
#include "sync/protocol/Timestamp.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <deque>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace tidewell::sync {

// The sync protocol's state machine, without any input or output of its own:
// it turns what the client wants into queued messages, applies what the
// server sends, and publishes query results as snapshots. Owned and used by
// one task only.
class BaseConvexClient final {
public:
    // The server may refuse a token this many times in a row (no accepted
    // transition in between) before the client stops offering it.
    static constexpr int max_auth_errors_in_a_row = 3;

    // A snapshot after an accepted transition, nothing, or the reason to
    // reconnect.
    using Received = std::expected<std::optional<QueryResults>, std::string>;

    // Result one-shots are made on `executor`.
    explicit BaseConvexClient(boost::asio::any_io_executor executor) : request_manager_(std::move(executor)) {}

    SubscriberId subscribe(const UdfPath& udf_path, const Value::Object& args);
    void unsubscribe(const SubscriberId& subscriber);

    // The call is queued; its result arrives on the returned one-shot.
    platform::OneShotReceiver<FunctionResult> mutation(const UdfPath& udf_path, const Value::Object& args);
    platform::OneShotReceiver<FunctionResult> action(const UdfPath& udf_path, const Value::Object& args);
    // A mutation or an action, as `kind` says.
    platform::OneShotReceiver<FunctionResult> call(const UdfPath& udf_path, const Value::Object& args,
                                                   RequestKind kind);

    // Waits for a given fetcher's first token.
    boost::asio::awaitable<void> set_auth_fetcher(std::optional<TokenFetcher> fetcher);

    std::optional<ClientMessage> pop_next_message();

    Received receive_message(ServerMessage message);

    // After a reconnect: drops what was queued for the old connection and
    // queues, in this order, the authentication (when a token comes), the
    // whole query set from version 0, and every request to send again. The
    // server's side starts from nothing; subscribers and ids stay.
    boost::asio::awaitable<void> restart();

    const QueryResults& latest_results() const { return local_.latest_results(); }
    std::optional<Timestamp> max_observed_timestamp() const { return max_observed_timestamp_; }

private:
    void observe_timestamp(Timestamp timestamp);
    Received apply_transition(ServerMessage::Transition transition);
    Received record_response(RequestId request_id, RequestKind kind, ResponseResult result,
                             std::optional<Timestamp> response_ts, const LogLinesMessage& log_lines);
    void publish_changed_results();
    // `refusal`: the server's reason and the identity version it refused.
    Received refuse_auth(const std::string& refusal);
    void refuse_query(QueryId query_id, const std::shared_ptr<const FunctionResult>& failure);

    std::optional<Timestamp> max_observed_timestamp_;
    std::deque<ClientMessage> outgoing_messages_;
    LocalSyncState local_;
    StateVersion state_version_;
    // Results as the server last reported them, and as last published; one
    // result object is shared by both and by the snapshots.
    std::map<QueryId, std::shared_ptr<const FunctionResult>> remote_results_;
    std::map<QueryId, std::shared_ptr<const FunctionResult>> query_records_;
    RequestManager request_manager_;
    RequestId next_request_id_ = 0;
    int auth_errors_in_a_row_ = 0;
    // The server's refusal of the identity, kept until a new token source is set.
    std::optional<ErrorMessage> refused_identity_;
};

}  // namespace tidewell::sync
