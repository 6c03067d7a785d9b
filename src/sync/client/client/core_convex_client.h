#pragma once

#include "platform/async/Broadcast.h"
#include "platform/async/Channel.h"
#include "platform/async/TaskHandle.h"
#include "sync/client/base_client/token_fetcher.h"
#include "sync/client/client/query_subscription.h"
#include "sync/client/client/worker.h"
#include "sync/client/request_kind.h"
#include "sync/client/sync_error.h"
#include "sync/protocol/FunctionResult.h"
#include "sync/protocol/Value.h"

#include <boost/asio/awaitable.hpp>

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tidewell::sync {

// The sync core's public face: a cheap handle on one client worker. Copies
// share the worker; releasing the last copy stops it, which closes the
// connection and ends every subscription's stream.
class CoreConvexClient final {
public:
    CoreConvexClient(platform::ChannelSender<WorkerRequest> request_sender,
                     std::weak_ptr<platform::BroadcastSender<QueryResults>> results,
                     std::shared_ptr<platform::TaskHandle<void>> listen_handle)
        : request_sender_(std::move(request_sender)),
          results_(std::move(results)),
          listen_handle_(std::move(listen_handle)) {}

    boost::asio::awaitable<std::expected<QuerySubscription, SyncError>> subscribe(std::string_view udf_path,
                                                                                  Value::Object args);
    // The query's first result; the subscription ends with it.
    boost::asio::awaitable<std::expected<FunctionResult, SyncError>> query(std::string_view udf_path,
                                                                           Value::Object args);
    // A function's failure is a result, not an error of these operations.
    boost::asio::awaitable<std::expected<FunctionResult, SyncError>> mutation(std::string_view udf_path,
                                                                              Value::Object args);
    boost::asio::awaitable<std::expected<FunctionResult, SyncError>> action(std::string_view udf_path,
                                                                            Value::Object args);
    // A mutation or an action, as `kind` says.
    boost::asio::awaitable<std::expected<FunctionResult, SyncError>> call(RequestKind kind, std::string_view udf_path,
                                                                          Value::Object args);
    // Returns once the worker has the request, without waiting for the server.
    boost::asio::awaitable<void> set_auth(std::optional<std::string> token);
    boost::asio::awaitable<void> set_auth_callback(std::optional<TokenFetcher> fetcher);

    // Every snapshot published from now on.
    QuerySetSubscription watch_all() const;

    // A second handle on the same worker; copying does the same.
    CoreConvexClient clone() const { return *this; }

private:
    platform::BroadcastReceiver<QueryResults> new_results_receiver() const;

    platform::ChannelSender<WorkerRequest> request_sender_;
    // The worker owns the broadcast: it ends every stream when the worker goes.
    std::weak_ptr<platform::BroadcastSender<QueryResults>> results_;
    std::shared_ptr<platform::TaskHandle<void>> listen_handle_;
};

}  // namespace tidewell::sync
