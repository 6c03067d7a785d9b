/*
 * Bridges the application-facing client to the core client, which runs on a runtime owned by this
 * client. Each public call first gets the core client through connected_client, which fills
 * client_ with build_client on demand. Most calls then run their work as a task on the runtime and
 * fold the task's failure, or the core's SyncError, into an internal ClientError. Subscriptions
 * are forwarded by two coroutines. pull reads the QuerySubscription into a one-slot channel, and
 * forward_subscription hands each result to the QuerySubscriber until a cancel comes or the
 * subscription ends. The destructor disconnects every handle that is still alive.
 */
#include "sync/client/mobile/mobile_convex_client.h"

#include "platform/async/Channel.h"
#include "platform/async/Select.h"
#include "platform/async/TaskHandle.h"
#include "sync/client/client/convex_client_builder.h"
#include "sync/client/convex_log.h"
#include "sync/client/mobile/json_arguments.h"
#include "sync/protocol/Json.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/this_coro.hpp>

#include <type_traits>
#include <variant>

namespace tidewell::sync {
namespace {

using platform::TryReceiveError;

// A core error crosses the boundary only as its message, inside an InternalError.
ClientError internal_error(const SyncError& error) {
    return ClientError::internal(error.message());
}

// What a task run on the runtime came to, as this boundary reports it: the
// task's own failure, or the core's error, becomes an internal ClientError.
template <typename T>
std::expected<T, ClientError> boundary_result(std::expected<std::expected<T, SyncError>, platform::TaskError> outcome) {
    // The outer error, the task's own failure, is checked first. Only a task that finished yields
    // the core's expected, and that error is also mapped to an InternalError.
    if (!outcome) return std::unexpected(ClientError::internal(outcome.error().description()));
    if (!*outcome) return std::unexpected(internal_error(outcome->error()));
    return std::move(**outcome);
}

// A task with no value can fail only on its own, so only that failure is mapped.
std::expected<void, ClientError> boundary_result(std::expected<void, platform::TaskError> outcome) {
    if (!outcome) return std::unexpected(ClientError::internal(outcome.error().description()));
    return {};
}

// Passes each state to the subscriber in the order received, and stops once receive yields
// nothing.
boost::asio::awaitable<void> forward_states(platform::ChannelReceiver<WebSocketState> states,
                                            std::shared_ptr<WebSocketStateSubscriber> subscriber) {
    while (auto state = co_await states.receive()) subscriber->on_state_change(*state);
}

// Takes the builder by value, so the spawned task owns it after build_client has moved its local
// into the call.
boost::asio::awaitable<std::expected<CoreConvexClient, SyncError>> build(ConvexClientBuilder builder) {
    co_return co_await std::move(builder).build();
}

// Reads the subscription ahead of the forwarder, so that the forwarder can
// look at its items and at the cancel signal without racing either.
boost::asio::awaitable<void> pull(QuerySubscription subscription,
                                  platform::ChannelSender<std::shared_ptr<const FunctionResult>> items) {
    for (;;) {
        auto item = co_await subscription.poll_next();
        // A null item marks the subscription's end and is still sent, so the forwarder sees it and
        // stops. The loop also ends as soon as send reports failure.
        const bool ended = !item;
        if (!co_await items.send(std::move(item)) || ended) co_return;
    }
}

// Each result leads to exactly one subscriber callback. A value goes to on_update, a refused
// identity to on_auth_error, and every other failure to on_error. A value that cannot be written
// as JSON text is reported through on_error with no value.
void deliver(const FunctionResult& result, QuerySubscriber& subscriber) {
    std::visit(
        [&subscriber](const auto& outcome) {
            using Outcome = std::decay_t<decltype(outcome)>;
            if constexpr (std::is_same_v<Outcome, Value>) {
                auto text = outcome.to_text();
                if (text)
                    subscriber.on_update(std::move(*text));
                else
                    subscriber.on_error(text.error().message, std::nullopt);
            } else if constexpr (std::is_same_v<Outcome, ErrorMessage>) {
                if (outcome.authentication_refused)
                    subscriber.on_auth_error(outcome.message);
                else
                    subscriber.on_error(outcome.message, std::nullopt);
            } else {
                // Here an application error keeps its message and adds its data's text when that
                // text can be written, unlike the direct calls, which keep only the data.
                auto data = outcome.data.to_text();
                if (data)
                    subscriber.on_error(outcome.message, std::move(*data));
                else
                    subscriber.on_error(outcome.message, std::nullopt);
            }
        },
        result);
}

// Each turn takes an available item before it looks at the cancel signal, so
// an item that is there when the cancel comes is still delivered.
boost::asio::awaitable<void> forward_subscription(QuerySubscription subscription,
                                                  std::shared_ptr<QuerySubscriber> subscriber,
                                                  platform::OneShotReceiver<SubscriptionHandle::Cancel> cancel) {
    const auto executor = co_await boost::asio::this_coro::executor;
    // Capacity 1 keeps the reader at most one buffered item ahead of delivery.
    auto [item_sender, items] = platform::makeChannel<std::shared_ptr<const FunctionResult>>(executor, 1);
    // Released when forwarding ends, which aborts the reader and so unsubscribes.
    const auto reader = platform::spawnTask(executor, pull(std::move(subscription), std::move(item_sender)));
    for (;;) {
        // An ended channel or a null item both mean the reader is done, and either one stops
        // forwarding.
        if (auto item = items.tryReceive(); item || item.error() == TryReceiveError::ended) {
            if (!item || !*item) {
                convex_log().debug("Client dropped prematurely");
                break;
            }
            deliver(**item, *subscriber);
            continue;
        }
        // A cancel that was sent and a sender dropped unsent both stop forwarding.
        if (auto signal = cancel.tryReceive(); signal || signal.error() == TryReceiveError::ended) break;
        // Sleeps until either source has something; the loop then checks items first again.
        co_await platform::waitAny(items, cancel);
    }
    convex_log().debug("Subscription canceled");
}

boost::asio::awaitable<FetchedToken> fetch_from(std::shared_ptr<AuthTokenProvider> provider, bool force_refresh) {
    auto token = co_await provider->fetch_token(force_refresh);
    // A provider failure reaches the core as the error's to_string text, for example "AuthError:
    // expired" for ClientError::auth("expired").
    if (!token) co_return std::unexpected(token.error().to_string());
    co_return std::move(*token);
}

}  // namespace

// Only the runtime is created here; the core client is not built until a first call asks for it
// through connected_client.
MobileConvexClient::MobileConvexClient(std::string deployment_url, std::string client_id,
                                       std::shared_ptr<WebSocketStateSubscriber> web_socket_state_subscriber,
                                       ConnectionEnvironment environment)
    : runtime_(std::make_unique<platform::Runtime>()),
      deployment_url_(std::move(deployment_url)),
      client_id_(std::move(client_id)),
      web_socket_state_subscriber_(std::move(web_socket_state_subscriber)),
      environment_(std::move(environment)) {}

MobileConvexClient::~MobileConvexClient() {
    // The lock keeps a concurrent subscribe from changing handles_ while it is walked. Handles
    // already released by their owners fail to lock and are skipped.
    std::lock_guard lock(handles_mutex_);
    for (const auto& weak_handle : handles_) {
        if (auto handle = weak_handle.lock()) handle->disconnect();
    }
}

boost::asio::awaitable<std::expected<CoreConvexClient, ClientError>> MobileConvexClient::connected_client() {
    auto client = co_await client_.getOrTryInit<ClientError>([this] { return build_client(); });
    if (!client) co_return std::unexpected(std::move(client.error()));
    // The stored client is copied out, and each caller moves its copy into the task it starts.
    co_return **client;
}

boost::asio::awaitable<std::expected<CoreConvexClient, ClientError>> MobileConvexClient::build_client() {
    const auto executor = runtime_->executor();
    auto builder = ConvexClientBuilder(deployment_url_);
    builder.with_client_id(client_id_).with_environment(environment_);
    // Without a subscriber nobody hears the states, so none are sent.
    if (web_socket_state_subscriber_) {
        // A one-state channel; its forwarder is detached and is not tracked by this client.
        auto [state_sender, state_receiver] = platform::makeChannel<WebSocketState>(executor, 1);
        boost::asio::co_spawn(executor, forward_states(std::move(state_receiver), web_socket_state_subscriber_),
                              boost::asio::detached);
        builder.with_on_state_change(std::move(state_sender));
    }
    // Building runs as a task on this client's runtime, and its join result goes through
    // boundary_result like the other calls here.
    auto built = co_await platform::spawnTask(executor, build(std::move(builder))).join();
    co_return boundary_result(std::move(built));
}

boost::asio::awaitable<std::expected<std::shared_ptr<SubscriptionHandle>, ClientError>> MobileConvexClient::subscribe(
    std::string name, Arguments args, std::shared_ptr<QuerySubscriber> subscriber) {
    auto client = co_await connected_client();
    if (!client) co_return std::unexpected(std::move(client.error()));
    convex_log().debug("New subscription to {}", name);
    // parse_json_args throws on bad arguments, and that exception leaves this coroutine as it is
    // rather than as a ClientError.
    auto values = parse_json_args(args);
    auto subscription = co_await client->subscribe(name, std::move(values));
    if (!subscription) co_return std::unexpected(internal_error(subscription.error()));

    const auto executor = runtime_->executor();
    // The handle keeps only the cancel sender; the receiver goes to the forwarder, which also owns
    // the subscription.
    auto [cancel_sender, cancel_receiver] = platform::makeOneShot<SubscriptionHandle::Cancel>(executor);
    auto handle = std::make_shared<SubscriptionHandle>(std::move(cancel_sender));
    {
        std::lock_guard lock(handles_mutex_);
        // Expired entries are pruned on each subscribe, so handles_ does not keep growing with
        // released handles.
        std::erase_if(handles_, [](const auto& weak_handle) { return weak_handle.expired(); });
        handles_.push_back(handle);
    }
    boost::asio::co_spawn(
        executor, forward_subscription(std::move(*subscription), std::move(subscriber), std::move(cancel_receiver)),
        boost::asio::detached);
    // Returns before any result is delivered; results reach the subscriber only through
    // forward_subscription.
    co_return handle;
}

boost::asio::awaitable<std::expected<std::string, ClientError>> MobileConvexClient::query(std::string name,
                                                                                          Arguments args) {
    auto client = co_await connected_client();
    if (!client) co_return std::unexpected(std::move(client.error()));
    // Unlike mutation, action and the auth calls, query runs on the caller's coroutine rather than
    // as a separate task, so only the core's error needs mapping.
    auto result = co_await client->query(name, parse_json_args(args));
    if (!result) co_return std::unexpected(internal_error(result.error()));
    co_return handle_direct_function_result(*result);
}

boost::asio::awaitable<std::expected<std::string, ClientError>> MobileConvexClient::mutation(std::string name,
                                                                                             Arguments args) {
    // mutation and action differ only in the RequestKind they pass to run_function.
    convex_log().debug("Running mutation: {}", name);
    co_return co_await run_function(RequestKind::mutation, std::move(name), std::move(args));
}

boost::asio::awaitable<std::expected<std::string, ClientError>> MobileConvexClient::action(std::string name,
                                                                                           Arguments args) {
    convex_log().debug("Running action: {}", name);
    co_return co_await run_function(RequestKind::action, std::move(name), std::move(args));
}

namespace {

boost::asio::awaitable<std::expected<FunctionResult, SyncError>> call_function(
    CoreConvexClient client, RequestKind kind, std::string name, std::map<std::string, std::string> args) {
    // Arguments are parsed inside the task on the runtime, not on the caller's coroutine.
    auto values = parse_json_args(args);
    co_return co_await client.call(kind, name, std::move(values));
}

boost::asio::awaitable<void> send_auth(CoreConvexClient client, std::optional<std::string> token) {
    co_await client.set_auth(std::move(token));
}

boost::asio::awaitable<void> send_auth_fetcher(CoreConvexClient client, std::optional<TokenFetcher> fetcher) {
    co_await client.set_auth_callback(std::move(fetcher));
}

}  // namespace

boost::asio::awaitable<std::expected<std::string, ClientError>> MobileConvexClient::run_function(RequestKind kind,
                                                                                                 std::string name,
                                                                                                 Arguments args) {
    auto client = co_await connected_client();
    if (!client) co_return std::unexpected(std::move(client.error()));
    auto outcome = co_await platform::spawnTask(
                       runtime_->executor(), call_function(std::move(*client), kind, std::move(name), std::move(args)))
                       .join();
    // Task failures and core errors both become InternalError; only a finished call's
    // FunctionResult reaches handle_direct_function_result.
    auto result = boundary_result(std::move(outcome));
    if (!result) co_return std::unexpected(std::move(result.error()));
    co_return handle_direct_function_result(*result);
}

boost::asio::awaitable<std::expected<void, ClientError>> MobileConvexClient::set_auth(
    std::optional<std::string> token) {
    auto client = co_await connected_client();
    if (!client) co_return std::unexpected(std::move(client.error()));
    auto outcome =
        co_await platform::spawnTask(runtime_->executor(), send_auth(std::move(*client), std::move(token))).join();
    co_return boundary_result(std::move(outcome));
}

boost::asio::awaitable<std::expected<void, ClientError>> MobileConvexClient::set_auth_callback(
    std::shared_ptr<AuthTokenProvider> provider) {
    auto client = co_await connected_client();
    if (!client) co_return std::unexpected(std::move(client.error()));
    // A null provider leaves fetcher empty, and the empty optional is passed on as it is.
    std::optional<TokenFetcher> fetcher;
    if (provider) {
        // The lambda holds the provider by shared pointer, so the provider lives as long as any
        // copy of the fetcher.
        fetcher = [provider](bool force_refresh) { return fetch_from(provider, force_refresh); };
    }
    auto outcome =
        co_await platform::spawnTask(runtime_->executor(), send_auth_fetcher(std::move(*client), std::move(fetcher)))
            .join();
    co_return boundary_result(std::move(outcome));
}

}  // namespace tidewell::sync
