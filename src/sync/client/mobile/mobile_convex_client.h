#pragma once

#include "platform/async/AsyncOnceCell.h"
#include "platform/async/Runtime.h"
#include "sync/client/client/core_convex_client.h"
#include "sync/client/mobile/mobile_convex_client_protocol.h"
#include "sync/client/request_kind.h"
#include "sync/client/sync/connection_environment.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tidewell::sync {

// The sync core behind its text-only call surface. It owns a runtime of its
// own, on which the connection, the client worker, one forwarder per
// subscription and one task per call run, and one client handle, built on
// the first call (a failed build is tried again by the next call). Callbacks
// arrive on the pool's runtime loop, in the runtime's turns.
class MobileConvexClient final : public MobileConvexClientProtocol {
public:
    // Nothing connects yet. `environment` replaces the real clock and
    // randomness, or adds a certificate authority; tests only.
    MobileConvexClient(std::string deployment_url, std::string client_id,
                       std::shared_ptr<WebSocketStateSubscriber> web_socket_state_subscriber,
                       ConnectionEnvironment environment = {});
    ~MobileConvexClient() override;
    MobileConvexClient(const MobileConvexClient&) = delete;
    MobileConvexClient& operator=(const MobileConvexClient&) = delete;

    // Unreadable argument text is thrown, not returned.
    boost::asio::awaitable<std::expected<std::shared_ptr<SubscriptionHandle>, ClientError>> subscribe(
        std::string name, Arguments args, std::shared_ptr<QuerySubscriber> subscriber) override;
    boost::asio::awaitable<std::expected<std::string, ClientError>> query(std::string name, Arguments args) override;
    boost::asio::awaitable<std::expected<std::string, ClientError>> mutation(std::string name, Arguments args) override;
    boost::asio::awaitable<std::expected<std::string, ClientError>> action(std::string name, Arguments args) override;
    boost::asio::awaitable<std::expected<void, ClientError>> set_auth(std::optional<std::string> token) override;
    boost::asio::awaitable<std::expected<void, ClientError>> set_auth_callback(
        std::shared_ptr<AuthTokenProvider> provider) override;

private:
    boost::asio::awaitable<std::expected<CoreConvexClient, ClientError>> connected_client();
    boost::asio::awaitable<std::expected<CoreConvexClient, ClientError>> build_client();
    boost::asio::awaitable<std::expected<std::string, ClientError>> run_function(RequestKind kind, std::string name,
                                                                                 Arguments args);

    // Destroyed last: releasing the handle first lets the worker stop before
    // the runtime goes.
    std::unique_ptr<platform::Runtime> runtime_;
    const std::string deployment_url_;
    const std::string client_id_;
    const std::shared_ptr<WebSocketStateSubscriber> web_socket_state_subscriber_;
    const ConnectionEnvironment environment_;
    // Every handle given out, disconnected before the runtime goes.
    std::mutex handles_mutex_;
    std::vector<std::weak_ptr<SubscriptionHandle>> handles_;
    platform::AsyncOnceCell<CoreConvexClient> client_;
};

}  // namespace tidewell::sync
