#include "sync/client/app/ConvexClient.h"

#include "sync/client/mobile/mobile_convex_client.h"

namespace tidewell::sync {

ConvexClient::ConvexClient(const std::string& deploymentUrl, const CoreFactory& makeCore)
    : webSocketStateAdapter(std::make_shared<WebSocketStateAdapter>()),
      ffiClient(makeCore(deploymentUrl, clientId, webSocketStateAdapter)) {}

std::shared_ptr<MobileConvexClientProtocol> ConvexClient::makeSyncCore(
    const std::string& deploymentUrl, const std::string& clientId, std::shared_ptr<WebSocketStateSubscriber> states) {
    return std::make_shared<MobileConvexClient>(deploymentUrl, clientId, std::move(states));
}

boost::asio::awaitable<void> ConvexClient::mutation(std::string name, std::optional<ConvexArguments> arguments) {
    co_await onSharedExecutor(
        callDroppingResult(std::move(name), std::move(arguments), &MobileConvexClientProtocol::mutation));
}

boost::asio::awaitable<void> ConvexClient::action(std::string name, std::optional<ConvexArguments> arguments) {
    co_await onSharedExecutor(
        callDroppingResult(std::move(name), std::move(arguments), &MobileConvexClientProtocol::action));
}

boost::asio::awaitable<void> ConvexClient::callDroppingResult(
    std::string name, std::optional<ConvexArguments> arguments,
    boost::asio::awaitable<std::expected<std::string, ClientError>> (MobileConvexClientProtocol::*operation)(
        std::string, MobileConvexClientProtocol::Arguments)) {
    co_await callForResult<std::optional<std::string>>(std::move(name), std::move(arguments), remoteCall(operation));
}

platform::AnyPublisher<WebSocketState> ConvexClient::watchWebSocketState() const {
    return webSocketStateAdapter->subject.eraseToAnyPublisher();
}

}  // namespace tidewell::sync
