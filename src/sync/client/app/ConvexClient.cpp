/*
 * Wraps the sync core behind awaitable mutation and action calls that run on a shared executor and
 * discard their replies. It builds the text key that identifies a query subscription and exposes
 * the core's web-socket state through an adapter.
 */
#include "sync/client/app/ConvexClient.h"

#include "sync/client/mobile/mobile_convex_client.h"

namespace tidewell::sync {

// The core is given the same adapter that watchWebSocketState publishes from.
ConvexClient::ConvexClient(const std::string& deploymentUrl, const CoreFactory& makeCore)
    : webSocketStateAdapter(std::make_shared<WebSocketStateAdapter>()),
      ffiClient(makeCore(deploymentUrl, clientId, webSocketStateAdapter)) {}

std::shared_ptr<MobileConvexClientProtocol> ConvexClient::makeSyncCore(
    const std::string& deploymentUrl, const std::string& clientId, std::shared_ptr<WebSocketStateSubscriber> states) {
    return std::make_shared<MobileConvexClient>(deploymentUrl, clientId, std::move(states));
}

// mutation and action differ only in the request kind passed on.
boost::asio::awaitable<void> ConvexClient::mutation(std::string name, std::optional<ConvexArguments> arguments) {
    co_await onSharedExecutor(callDroppingResult(std::move(name), std::move(arguments), RequestKind::mutation));
}

boost::asio::awaitable<void> ConvexClient::action(std::string name, std::optional<ConvexArguments> arguments) {
    co_await onSharedExecutor(callDroppingResult(std::move(name), std::move(arguments), RequestKind::action));
}

boost::asio::awaitable<void> ConvexClient::callDroppingResult(std::string name,
                                                              std::optional<ConvexArguments> arguments,
                                                              RequestKind kind) {
    // The reply is decoded as an optional string and then discarded.
    co_await callForResult<std::optional<std::string>>(std::move(name), std::move(arguments), remoteCall(kind));
}

// Name, record type, then one name=text line per encoded argument; "tasks:list" with record type
// "Task" and limit 5 gives "tasks:list", "Task" and "limit=5" on three lines.
std::string ConvexClient::queryKey(const std::string& name, const std::optional<ConvexArguments>& arguments,
                                   const char* recordType) {
    std::string key = name + '\n' + recordType;
    try {
        // encodeArguments builds the whole map before this loop runs, so an encoding failure adds
        // no arguments and leaves only the name and record type.
        for (const auto& [argument, text] : encodeArguments(arguments)) key += '\n' + argument + '=' + text;
    } catch (...) {
        // Such a subscription fails to start and never decodes.
    }
    return key;
}

platform::AnyPublisher<WebSocketState> ConvexClient::watchWebSocketState() const {
    return webSocketStateAdapter->subject.eraseToAnyPublisher();
}

}  // namespace tidewell::sync
