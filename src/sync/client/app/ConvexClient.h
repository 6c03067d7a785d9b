#pragma once

#include "platform/async/RunElsewhere.h"
#include "platform/async/SharedExecutor.h"
#include "platform/foundation/JsonDecoder.h"
#include "platform/reactive/AnyPublisher.h"
#include "sync/client/app/ConvexArguments.h"
#include "sync/client/app/ErrorDescription.h"
#include "sync/client/app/QueryPublisher.h"
#include "sync/client/app/SubscriptionAdapter.h"
#include "sync/client/app/SubscriptionStart.h"
#include "sync/client/app/UndecodableResults.h"
#include "sync/client/app/WebSocketStateAdapter.h"
#include "sync/client/mobile/mobile_convex_client_protocol.h"
#include "sync/client/request_kind.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>

namespace tidewell::sync {

// The application's entry to one deployment: live queries as publishers of
// decoded records, mutations and actions that return decoded results, and
// the connection state. One client owns one core client, with its runtime and
// its connection, made on first use.
//
// Mutations and actions throw what fails unchanged: a ClientError, the
// core's unexpected fault, an encoding error or a platform::DecodingError.
class ConvexClient : public std::enable_shared_from_this<ConvexClient> {
public:
    using CoreFactory = std::function<std::shared_ptr<MobileConvexClientProtocol>(
        const std::string& deploymentUrl, const std::string& clientId,
        std::shared_ptr<WebSocketStateSubscriber> stateSubscriber)>;

    // What the server is told connects: this layer and its version.
    static constexpr const char* clientId = "cpp-0.1.0";

    // The core is made by `makeCore`; by default the sync core itself.
    explicit ConvexClient(const std::string& deploymentUrl, const CoreFactory& makeCore = makeSyncCore);
    virtual ~ConvexClient() = default;
    ConvexClient(const ConvexClient&) = delete;
    ConvexClient& operator=(const ConvexClient&) = delete;

    static std::shared_ptr<MobileConvexClientProtocol> makeSyncCore(const std::string& deploymentUrl,
                                                                    const std::string& clientId,
                                                                    std::shared_ptr<WebSocketStateSubscriber> states);

    // Never throws: every failure ends the publisher.
    template <class T>
    platform::AnyPublisher<T, ClientError> subscribe(std::string name,
                                                     std::optional<ConvexArguments> arguments = std::nullopt) {
        auto adapter =
            std::make_shared<SubscriptionAdapter<T>>(undecodableResults_, queryKey(name, arguments, typeid(T).name()));
        auto start = std::make_shared<SubscriptionStart>();
        // Requested now, before anyone subscribes to the publisher.
        boost::asio::co_spawn(platform::sharedExecutor(),
                              startSubscription(ffiClient, std::move(name), std::move(arguments), adapter, start),
                              boost::asio::detached);
        return makeQueryPublisher<T>(std::move(adapter), std::move(start));
    }

    template <class T>
    boost::asio::awaitable<T> mutation(std::string name, std::optional<ConvexArguments> arguments = std::nullopt) {
        co_return co_await onSharedExecutor(
            callForResult<T>(std::move(name), std::move(arguments), remoteCall(RequestKind::mutation)));
    }

    // The result must be null or a string, and is dropped.
    boost::asio::awaitable<void> mutation(std::string name, std::optional<ConvexArguments> arguments = std::nullopt);

    template <class T>
    boost::asio::awaitable<T> action(std::string name, std::optional<ConvexArguments> arguments = std::nullopt) {
        co_return co_await onSharedExecutor(
            callForResult<T>(std::move(name), std::move(arguments), remoteCall(RequestKind::action)));
    }

    boost::asio::awaitable<void> action(std::string name, std::optional<ConvexArguments> arguments = std::nullopt);

    using RemoteCall = std::function<boost::asio::awaitable<std::expected<std::string, ClientError>>(
        std::string name, MobileConvexClientProtocol::Arguments arguments)>;

    template <class T>
    static boost::asio::awaitable<T> callForResult(std::string name, std::optional<ConvexArguments> arguments,
                                                   RemoteCall call) {
        auto encoded = encodeArguments(arguments);
        auto result = co_await call(std::move(name), std::move(encoded));
        if (!result) throw result.error();
        auto decoded = platform::decodeJsonText<T>(*result);
        if (!decoded) throw decoded.error();
        co_return std::move(*decoded);
    }

    // Only states reported after subscribing.
    platform::AnyPublisher<WebSocketState> watchWebSocketState() const;

protected:
    // Runs `task` on the shared executor; the caller resumes on its own,
    // unless that has ended meanwhile.
    template <class T>
    static boost::asio::awaitable<T> onSharedExecutor(boost::asio::awaitable<T> task) {
        co_return co_await platform::runElsewhere(platform::sharedExecutor(), std::move(task));
    }

    // The adapter first: the core is made with it.
    const std::shared_ptr<WebSocketStateAdapter> webSocketStateAdapter;
    const std::shared_ptr<MobileConvexClientProtocol> ffiClient;

private:
    // Names one query of this client: its function, its arguments and the
    // record type its results decode into.
    static std::string queryKey(const std::string& name, const std::optional<ConvexArguments>& arguments,
                                const char* recordType);

    const std::shared_ptr<UndecodableResults> undecodableResults_ = std::make_shared<UndecodableResults>();

    // The core is held by the call, so it outlives a client released meanwhile.
    RemoteCall remoteCall(RequestKind kind) const {
        return [core = ffiClient, kind](std::string name, MobileConvexClientProtocol::Arguments arguments) {
            return kind == RequestKind::mutation ? core->mutation(std::move(name), std::move(arguments))
                                                 : core->action(std::move(name), std::move(arguments));
        };
    }

    boost::asio::awaitable<void> callDroppingResult(std::string name, std::optional<ConvexArguments> arguments,
                                                    RequestKind kind);

    template <class T>
    static boost::asio::awaitable<void> startSubscription(std::shared_ptr<MobileConvexClientProtocol> core,
                                                          std::string name, std::optional<ConvexArguments> arguments,
                                                          std::shared_ptr<SubscriptionAdapter<T>> adapter,
                                                          std::shared_ptr<SubscriptionStart> start) {
        MobileConvexClientProtocol::Arguments encoded;
        try {
            encoded = encodeArguments(arguments);
        } catch (...) {
            start->fulfil(std::unexpected(ClientError::internal(localizedDescription(std::current_exception()))));
            co_return;
        }
        std::exception_ptr fault;
        try {
            auto handle = co_await core->subscribe(std::move(name), std::move(encoded), std::move(adapter));
            if (!handle) {
                start->fulfil(std::unexpected(ClientError::internal(handle.error().debug_text())));
                co_return;
            }
            start->fulfil(std::move(*handle));
            co_return;
        } catch (...) {
            fault = std::current_exception();
        }
        start->fulfil(std::unexpected(ClientError::internal(localizedDescription(fault))));
    }
};

}  // namespace tidewell::sync
