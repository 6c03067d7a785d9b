#pragma once

#include "platform/async/Broadcast.h"
#include "platform/async/Channel.h"
#include "platform/async/OneShot.h"
#include "sync/client/base_client/base_convex_client.h"
#include "sync/client/base_client/token_fetcher.h"
#include "sync/client/request_kind.h"
#include "sync/client/sync/connection_environment.h"
#include "sync/client/sync/web_socket_manager.h"
#include "sync/protocol/FunctionResult.h"
#include "sync/protocol/QueryResults.h"
#include "sync/protocol/UdfPath.h"
#include "sync/protocol/Value.h"

#include <boost/asio/awaitable.hpp>

#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace tidewell::sync {

class QuerySubscription;

// What client handles and subscriptions ask of the client worker.
struct WorkerRequest {
    // A mutation or an action. The reply carries the receiver of the result
    // once the request has been handed to the connection (a reconnect
    // meanwhile sends it again), so a caller tells a worker that never took
    // its request apart from what came of the request.
    struct Call {
        RequestKind kind = RequestKind::mutation;
        UdfPath udf_path;
        Value::Object args;
        platform::OneShotSender<platform::OneShotReceiver<FunctionResult>> reply;
    };
    struct Subscribe {
        UdfPath udf_path;
        Value::Object args;
        platform::OneShotSender<QuerySubscription> reply;
        platform::ChannelSender<WorkerRequest> request_sender;  // for the subscription's own release
    };
    struct Unsubscribe {
        SubscriberId subscriber_id;
    };
    struct SetAuthFetcher {
        std::optional<TokenFetcher> fetcher;
    };
    std::variant<Call, Subscribe, Unsubscribe, SetAuthFetcher> content;
};

// The one task of a sync client that owns the protocol state and the
// connection: serves requests and server events one at a time, publishes
// every result snapshot, and rebuilds the state after each reconnect. Runs
// until aborted.
boost::asio::awaitable<void> worker(platform::ChannelReceiver<ProtocolEvent> protocol_events,
                                    platform::ChannelReceiver<WorkerRequest> requests,
                                    std::shared_ptr<platform::BroadcastSender<QueryResults>> results,
                                    BaseConvexClient base_client, WebSocketManager connection,
                                    ConnectionEnvironment environment);

}  // namespace tidewell::sync
