// The base client's state machine under whatever a server sends: the input is
// lines, each one frame, applied in order to a client that holds live queries
// (one with two subscribers), a mutation and an action, and that has a token.
// A frame the client refuses makes it reconnect, as the worker would. Refusals
// are fine; a crash, an escaping fault or a broken invariant is not.
#include "support/fuzz/FuzzDriver.h"
#include "sync/client/base_client/base_convex_client.h"
#include "sync/protocol/Json.h"
#include "sync/protocol/ServerMessage.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include <exception>
#include <set>

namespace tidewell::fuzzing {
namespace {

using namespace tidewell::sync;

constexpr std::size_t unsubscribeAfterFrame = 3;

// Runs an operation of the client to its end; a fault it throws escapes.
void run(boost::asio::io_context& context, boost::asio::awaitable<void> operation) {
    std::exception_ptr failure;
    boost::asio::co_spawn(context, std::move(operation), [&failure](std::exception_ptr thrown) { failure = thrown; });
    context.restart();
    context.run();
    if (failure) std::rethrow_exception(failure);
}

UdfPath path(std::string_view text) {
    return *UdfPath::from_str(text);
}

Value::Object channel(std::string name) {
    return {{"channel", Value::from(std::move(name))}};
}

// A caller waiting for one result: it may hear one, or the end, and then nothing more.
struct WaitingCaller {
    platform::OneShotReceiver<FunctionResult> receiver;
    bool answered = false;
    bool ended = false;

    void check() {
        const auto received = receiver.tryReceive();
        if (received) {
            require(!answered && !ended, "a call is answered at most once");
            answered = true;
        } else if (received.error() == platform::TryReceiveError::ended) {
            ended = true;
        } else {
            require(!ended, "an ended call stays ended");
        }
    }
};

void drain(BaseConvexClient& client) {
    while (client.pop_next_message()) {}
}

}  // namespace

void fuzzOneInput(std::string_view input) {
    boost::asio::io_context context;
    BaseConvexClient client(context.get_executor());
    run(context, client.set_auth_fetcher([](bool) -> boost::asio::awaitable<FetchedToken> {
        co_return FetchedToken{std::optional<std::string>("token")};
    }));

    std::set<SubscriberId> subscribers{
        client.subscribe(path("messages:list"), channel("general")),
        client.subscribe(path("messages:list"), channel("random")),
        client.subscribe(path("users:get"), {}),
    };
    const auto secondSubscriber = client.subscribe(path("users:get"), {});
    subscribers.insert(secondSubscriber);
    std::vector<WaitingCaller> callers;
    callers.push_back({client.mutation(path("messages:send"), channel("general"))});
    callers.push_back({client.action(path("messages:summarize"), {})});
    drain(client);

    std::optional<Timestamp> latestObserved;
    const auto frames = split(input, '\n');
    for (std::size_t index = 0; index < frames.size(); ++index) {
        if (index == unsubscribeAfterFrame) {
            client.unsubscribe(secondSubscriber);
            subscribers.erase(secondSubscriber);
        }
        auto json = parse_json_text(frames[index]);
        if (!json) continue;
        auto message = ServerMessage::try_from(std::move(*json));
        if (!message) continue;

        const auto received = client.receive_message(std::move(*message));
        if (received && *received) {
            require((*received)->subscribers() == subscribers, "a snapshot holds exactly the live subscribers");
        }
        const auto observed = client.max_observed_timestamp();
        require(!latestObserved || (observed && !(*observed < *latestObserved)),
                "the latest observed server time never goes back");
        latestObserved = observed;
        context.restart();
        context.poll();
        for (auto& caller : callers) caller.check();

        if (!received) {
            run(context, client.restart());
            bool resubscribed = false;
            while (auto sent = client.pop_next_message()) {
                resubscribed = resubscribed || std::holds_alternative<ClientMessage::ModifyQuerySet>(sent->content);
            }
            require(resubscribed, "a reconnect sends the query set again");
        }
    }
}

}  // namespace tidewell::fuzzing
