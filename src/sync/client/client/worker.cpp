#include "sync/client/client/worker.h"

#include "platform/async/FairSelect.h"
#include "sync/client/client/query_subscription.h"
#include "sync/client/convex_log.h"
#include "sync/client/sync/backoff.h"
#include "sync/client/sync/duration_text.h"

#include <boost/asio/this_coro.hpp>

#include <chrono>
#include <cstddef>

namespace tidewell::sync {
namespace {

using namespace std::chrono_literals;

// A reconnect reason: the text that becomes the next Connect's close reason.
using Reason = std::optional<std::string>;

// What serving one request or server event came to.
struct ServeOutcome {
    // No handle and no connection is left to serve: the worker ends.
    bool exhausted = false;
    Reason reconnect_reason;
};

class ClientWorker final {
public:
    ClientWorker(platform::ChannelReceiver<ProtocolEvent> protocol_events,
                 platform::ChannelReceiver<WorkerRequest> requests,
                 std::shared_ptr<platform::BroadcastSender<QueryResults>> results, BaseConvexClient base_client,
                 WebSocketManager connection, ConnectionEnvironment environment)
        : protocol_events_(std::move(protocol_events)),
          requests_(std::move(requests)),
          results_(std::move(results)),
          base_client_(std::move(base_client)),
          connection_(std::move(connection)),
          clock_(*environment.clock),
          random_(std::move(environment.random)) {}

    boost::asio::awaitable<void> run() {
        bool clean_pass = true;
        for (;;) {
            // Consecutive reconnects without a clean pass between them grow the delay.
            if (clean_pass) backoff_.reset();
            Reason reason = co_await flush();
            if (!reason) {
                auto served = co_await serve_one();
                if (served.exhausted) co_return;
                reason = std::move(served.reconnect_reason);
            }
            clean_pass = !reason;
            if (reason) co_await reconnect(std::move(*reason));
        }
    }

private:
    // Takes one request or one server event, whichever comes first; either
    // goes first when both are ready.
    boost::asio::awaitable<ServeOutcome> serve_one() {
        std::optional<WorkerRequest> request;
        std::optional<ProtocolEvent> event;
        const auto coin = [this] { return coin_flip(); };
        const auto take_request = [&] { return platform::takeInto(requests_, request); };
        const auto take_event = [&] { return platform::takeInto(protocol_events_, event); };
        const auto taken = co_await platform::fairSelect(coin, requests_, take_request, protocol_events_, take_event);
        if (!taken) co_return ServeOutcome{.exhausted = true, .reconnect_reason = std::nullopt};
        Reason reason;
        if (request) {
            reason = co_await handle_request(std::move(*request));
        } else {
            reason = handle_protocol_response(std::move(*event));
        }
        co_return ServeOutcome{.reconnect_reason = std::move(reason)};
    }

    // Sends everything the base client has queued, going on taking server
    // events while a send is pending: the connection may be waiting to hand
    // one over before it takes the next message.
    boost::asio::awaitable<Reason> flush() {
        auto executor = co_await boost::asio::this_coro::executor;
        while (auto message = base_client_.pop_next_message()) {
            auto written = connection_.start_send(executor, std::move(*message));
            // A failed send needs no word: the connection reports the broken
            // connection as a failure event.
            if (!written) continue;
            std::optional<ProtocolEvent> event;
            const auto coin = [this] { return coin_flip(); };
            const auto take_settled = [&] {
                return is_settled(*written) ? platform::TakeOutcome::taken : platform::TakeOutcome::empty;
            };
            const auto take_event = [&] { return platform::takeInto(protocol_events_, event); };
            for (;;) {
                const auto taken =
                    co_await platform::fairSelect(coin, *written, take_settled, protocol_events_, take_event);
                if (taken != std::optional<std::size_t>(1)) break;
                ProtocolEvent next = std::move(*event);
                event.reset();
                if (auto reason = handle_protocol_response(std::move(next))) co_return reason;
            }
        }
        co_return std::nullopt;
    }

    // Written, or dropped by the connection.
    static bool is_settled(platform::OneShotReceiver<ConnectionRequest::Written>& written) {
        auto outcome = written.tryReceive();
        return outcome || outcome.error() == platform::TryReceiveError::ended;
    }

    bool coin_flip() { return (random_() & 1) != 0; }

    Reason handle_protocol_response(ProtocolEvent event) {
        // Left with a reconnect already: a transition of the old connection
        // would count as accepted on the new one, and a refusal or failure
        // would end it.
        if (event.connection != connection_number_) {
            convex_log().debug("Dropping an event of connection {}, now on connection {}", event.connection,
                               connection_number_);
            return std::nullopt;
        }
        if (std::holds_alternative<ProtocolEvent::Failure>(event.content)) return "ProtocolFailure";
        auto applied = base_client_.receive_message(std::move(std::get<ServerMessage>(event.content)));
        if (!applied) return std::move(applied.error());
        if (*applied) results_->send(std::move(**applied));
        return std::nullopt;
    }

    boost::asio::awaitable<Reason> handle_request(WorkerRequest request) {
        // Arguments of awaited coroutines are named, never temporaries: GCC 12
        // destroys a temporary argument while the callee's copy still shares it.
        if (auto* call = std::get_if<WorkerRequest::Call>(&request.content)) {
            auto result = base_client_.call(call->udf_path, call->args, call->kind);
            co_return co_await start_function(std::move(result), std::move(call->reply));
        }
        if (auto* subscribe = std::get_if<WorkerRequest::Subscribe>(&request.content)) {
            co_return co_await start_subscription(*subscribe);
        }
        if (auto* unsubscribe = std::get_if<WorkerRequest::Unsubscribe>(&request.content)) {
            base_client_.unsubscribe(unsubscribe->subscriber_id);
            co_return co_await flush();
        }
        auto& set_auth = std::get<WorkerRequest::SetAuthFetcher>(request.content);
        co_await base_client_.set_auth_fetcher(std::move(set_auth.fetcher));
        co_return co_await flush();
    }

    // The call is tracked before the flush, so a reconnect that cuts the
    // flush leaves it like any call still waiting for its response: the
    // restart sends it again, and the caller hears its result, or the refusal
    // of the connection's identity, rather than that it was dropped.
    boost::asio::awaitable<Reason> start_function(
        platform::OneShotReceiver<FunctionResult> result,
        platform::OneShotSender<platform::OneShotReceiver<FunctionResult>> reply) {
        auto reason = co_await flush();
        (void)std::move(reply).send(std::move(result));
        co_return reason;
    }

    boost::asio::awaitable<Reason> start_subscription(WorkerRequest::Subscribe& request) {
        const SubscriberId subscriber = base_client_.subscribe(request.udf_path, std::move(request.args));
        // A reconnect that cuts the flush keeps the query in the set, which
        // the restart sends whole: the subscriber hears what the new
        // connection brings, the refusal of its identity included.
        auto reason = co_await flush();
        // Taken together, after the flush: a transition handled while the
        // flush waited is in the initial result, and must not come again
        // from a snapshot.
        auto snapshots = results_->subscribe();
        auto initial = base_client_.latest_results().get(subscriber);
        // A caller that stopped waiting gets the subscription back, whose
        // release unsubscribes it again.
        (void)std::move(request.reply)
            .send(QuerySubscription(std::move(initial), subscriber, std::move(request.request_sender),
                                    std::move(snapshots)));
        co_return reason;
    }

    boost::asio::awaitable<void> reconnect(std::string reason) {
        const auto delay = backoff_.fail(random_);
        convex_log().error("Convex Client Worker failed: {}. Backing off for {} and retrying.", reason,
                           duration_text(delay));
        co_await clock_.sleepFor(delay);
        ReconnectCommand command{std::move(reason), base_client_.max_observed_timestamp()};
        ++connection_number_;
        co_await connection_.reconnect(std::move(command));
        co_await base_client_.restart();
    }

    platform::ChannelReceiver<ProtocolEvent> protocol_events_;
    platform::ChannelReceiver<WorkerRequest> requests_;
    std::shared_ptr<platform::BroadcastSender<QueryResults>> results_;
    BaseConvexClient base_client_;
    WebSocketManager connection_;
    // Counts the ReconnectCommands sent; see ProtocolEvent::connection.
    std::uint64_t connection_number_ = 0;
    platform::MonotonicClock& clock_;
    std::function<std::uint32_t()> random_;
    Backoff backoff_{100ms, 15s};
};

}  // namespace

boost::asio::awaitable<void> worker(platform::ChannelReceiver<ProtocolEvent> protocol_events,
                                    platform::ChannelReceiver<WorkerRequest> requests,
                                    std::shared_ptr<platform::BroadcastSender<QueryResults>> results,
                                    BaseConvexClient base_client, WebSocketManager connection,
                                    ConnectionEnvironment environment) {
    ClientWorker client_worker(std::move(protocol_events), std::move(requests), std::move(results),
                               std::move(base_client), std::move(connection), std::move(environment));
    co_await client_worker.run();
}

}  // namespace tidewell::sync
