/*
 * Assembles a running client. The setters fill optional settings; build consumes the builder,
 * derives the websocket sync URL, opens the connection and spawns the worker task. The worker
 * takes the protocol event receiver, the request receiver, the results broadcast, the base client
 * and the environment; the returned handle gets only the request sender, a weak pointer to the
 * broadcast and the shared task handle, so the worker alone keeps the broadcast alive.
 */
#include "sync/client/client/convex_client_builder.h"

#include "sync/client/base_client/base_convex_client.h"

#include <boost/asio/this_coro.hpp>
#include <boost/url/parse.hpp>

#include <algorithm>
#include <cctype>

namespace tidewell::sync {
namespace {

constexpr const char* default_client_id = "tidewell-cpp-0.1.0";

}  // namespace

ConvexClientBuilder& ConvexClientBuilder::with_client_id(std::string client_id) {
    client_id_ = std::move(client_id);
    return *this;
}

ConvexClientBuilder& ConvexClientBuilder::with_on_state_change(platform::ChannelSender<WebSocketState> states) {
    states_ = std::move(states);
    return *this;
}

ConvexClientBuilder& ConvexClientBuilder::with_environment(ConnectionEnvironment environment) {
    environment_ = std::move(environment);
    return *this;
}

boost::asio::awaitable<std::expected<CoreConvexClient, SyncError>> ConvexClientBuilder::build() && {
    // Without with_client_id the default identifier is sent.
    const std::string client_id = client_id_.value_or(default_client_id);
    auto parsed = boost::urls::parse_uri(deployment_url_);
    if (!parsed) co_return std::unexpected(SyncError(parsed.error().message()));
    auto ws_url = deployment_to_ws_url(boost::urls::url(*parsed));
    if (!ws_url) co_return std::unexpected(std::move(ws_url.error()));

    auto executor = co_await boost::asio::this_coro::executor;
    auto [protocol_events, protocol_events_receiver] = platform::makeChannel<ProtocolEvent>(executor, 1);
    auto [requests, requests_receiver] = platform::makeUnboundedChannel<WorkerRequest>(executor);
    auto results = std::make_shared<platform::BroadcastSender<QueryResults>>(1);
    BaseConvexClient base_client(executor);

    auto connection = co_await WebSocketManager::open(std::string(ws_url->buffer()), std::move(protocol_events),
                                                      std::move(states_), client_id, environment_);
    // On a failed connection nothing has been spawned; the channels, broadcast and base client
    // made above are destroyed here.
    if (!connection) co_return std::unexpected(std::move(connection.error()));

    // The weak pointer is taken before results is moved into the worker, so handles see the
    // broadcast exactly as long as the worker holds it.
    std::weak_ptr<platform::BroadcastSender<QueryResults>> results_for_handles = results;
    auto listen_handle = std::make_shared<platform::TaskHandle<void>>(platform::spawnTask(
        executor, worker(std::move(protocol_events_receiver), std::move(requests_receiver), std::move(results),
                         std::move(base_client), std::move(*connection), std::move(environment_))));
    co_return CoreConvexClient(std::move(requests), std::move(results_for_handles), std::move(listen_handle));
}

std::expected<boost::urls::url, SyncError> deployment_to_ws_url(boost::urls::url deployment_url) {
    // Schemes compare without regard to case, as URL parsers lower them.
    std::string scheme(deployment_url.scheme());
    // Lowered before comparing, so "HTTPS" maps to "wss".
    std::ranges::transform(scheme, scheme.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string ws_scheme;
    if (scheme == "http" || scheme == "ws") ws_scheme = "ws";
    if (scheme == "https" || scheme == "wss") ws_scheme = "wss";
    if (ws_scheme.empty()) return std::unexpected(SyncError("Unknown scheme " + scheme + ". Expected http or https."));
    // The host is checked separately from the parse, which accepted it.
    if (has_control_character(deployment_url.host_address())) {
        return std::unexpected(SyncError("The deployment URL's host holds a control character"));
    }
    deployment_url.set_scheme(ws_scheme);
    deployment_url.set_path("/api/sync");
    return deployment_url;
}

}  // namespace tidewell::sync
