#include "sync/client/client/core_convex_client.h"

#include "platform/async/OneShot.h"
#include "platform/async/Runtime.h"
#include "support/CapturedConvexLog.h"
#include "support/deployment/FakeDeployment.h"
#include "support/deployment/RunOnRuntime.h"
#include "support/deployment/StallingRelay.h"
#include "support/platform/async/VirtualMonotonicClock.h"
#include "sync/client/client/convex_client_builder.h"

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_future.hpp>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tidewell::sync {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::FakeDeployment;

// A client against a fake deployment over real sockets, on virtual time and
// with a back-off that never waits.
class CoreConvexClientTest : public ::testing::Test {
protected:
    // Connects to `url`, or else to the deployment.
    // `random` also decides which of two ready sources the worker takes first.
    CoreConvexClient build(
        const std::string& extra_roots = {}, const std::string& url = {},
        std::function<std::uint32_t()> random = [] { return 0u; }) {
        ConvexClientBuilder builder(url.empty() ? deployment_->url() : url);
        builder.with_client_id("tidewell-tests-1.0")
            .with_environment(
                {.clock = &clock_, .random = std::move(random), .extra_root_certificates_pem = extra_roots});
        return run(std::move(builder).build()).value();
    }

    template <typename T>
    T run(boost::asio::awaitable<T> task) {
        return test::run_on(runtime_.executor(), std::move(task));
    }

    // Starts the task without waiting for it.
    template <typename T>
    std::future<T> start(boost::asio::awaitable<T> task) {
        return boost::asio::co_spawn(runtime_.executor(), std::move(task), boost::asio::use_future);
    }

    FunctionResult next_result(QuerySubscription& subscription) {
        const auto result = run(subscription.poll_next());
        if (!result) throw std::runtime_error("the subscription ended");
        return *result;
    }

    // Subscribes and returns the subscription with the query id the server saw.
    std::pair<QuerySubscription, std::uint32_t> subscribe(CoreConvexClient& client, const std::string& path) {
        auto subscription = run(client.subscribe(path, {})).value();
        const json change = deployment_->next_message_of_type("ModifyQuerySet");
        return {std::move(subscription), change.at("modifications").at(0).at("queryId").get<std::uint32_t>()};
    }

    static FunctionResult value(const std::string& text) { return Value::from(text); }

    // Starts the task from the runtime, where it runs at once up to its first
    // wait: a request it makes is queued when this returns.
    template <typename T>
    std::future<T> queue(boost::asio::awaitable<T> task) {
        auto outcome = std::make_shared<std::promise<T>>();
        run([&]() -> boost::asio::awaitable<void> {
            boost::asio::co_spawn(
                runtime_.executor(),
                [outcome, task = std::move(task)]() mutable -> boost::asio::awaitable<void> {
                    outcome->set_value(co_await std::move(task));
                },
                boost::asio::detached);
            co_return;
        }());
        return outcome->get_future();
    }

    // Holds the worker in a token fetcher until `release`, which gives no
    // token: meanwhile requests queue and server messages wait for it.
    class HeldWorker {
    public:
        explicit HeldWorker(platform::OneShotSender<FetchedToken> release) : release_(std::move(release)) {}
        void release() { ASSERT_TRUE(std::move(release_).send(std::unexpected("no token"))); }

    private:
        platform::OneShotSender<FetchedToken> release_;
    };

    HeldWorker hold_worker(CoreConvexClient& client) {
        auto [release, released] = platform::makeOneShot<FetchedToken>(runtime_.executor());
        auto held = std::make_shared<platform::OneShotReceiver<FetchedToken>>(std::move(released));
        auto fetching = std::make_shared<std::promise<void>>();
        auto asked = std::make_shared<bool>(false);
        run(client.set_auth_callback([held, fetching, asked](bool) -> boost::asio::awaitable<FetchedToken> {
            // Fetches after a reconnect give no token either, at once.
            if (std::exchange(*asked, true)) co_return FetchedToken(std::unexpected("no token"));
            fetching->set_value();
            auto token = co_await held->receive();
            co_return token ? std::move(*token) : FetchedToken(std::unexpected("released without a token"));
        }));
        fetching->get_future().wait();
        return HeldWorker(std::move(release));
    }

    // Has the server send one message, then a ping that holds the connection:
    // it writes nothing until it has handed the ping on, which it can only
    // once the worker has taken the message.
    void send_ahead_of_writes(const std::function<void()>& send_message) {
        testing::CapturedConvexLog log;
        send_message();
        deployment_->send(json{{"type", "Ping"}});
        ASSERT_TRUE(log.wait_for_lines_starting_with("received message", 2));
    }

    // The runtime's tasks may still read the clock while they wind down.
    platform::VirtualMonotonicClock clock_;
    platform::Runtime runtime_;
    std::unique_ptr<FakeDeployment> deployment_ = FakeDeployment::start();
};

TEST_F(CoreConvexClientTest, FirstConnectThenASubscriptionReceivesEachTransitionsValue) {
    auto client = build();
    EXPECT_EQ(deployment_->next_handshake().headers.at("convex-client"), "tidewell-tests-1.0");
    const json connect = deployment_->next_message_of_type("Connect");
    EXPECT_EQ(connect.at("connectionCount"), 0);
    EXPECT_EQ(connect.at("lastCloseReason"), "InitialConnect");
    EXPECT_FALSE(connect.contains("maxObservedTimestamp"));
    EXPECT_EQ(connect.at("clientTs"), 0);

    auto [subscription, query_id] = subscribe(client, "messages:list");
    deployment_->push_transition({FakeDeployment::query_updated(query_id, "first")});
    EXPECT_EQ(next_result(subscription), value("first"));
    deployment_->push_transition({FakeDeployment::query_failed(query_id, "boom")});
    EXPECT_EQ(next_result(subscription), FunctionResult(ErrorMessage{"boom"}));

    auto late = run(client.subscribe("messages:list", {})).value();
    EXPECT_EQ(next_result(late), FunctionResult(ErrorMessage{"boom"}))
        << "a new subscriber starts from the known result";
}

// A query's value can be megabytes: every subscriber is handed the one the
// client keeps, the snapshot's, never a copy of its own.
TEST_F(CoreConvexClientTest, EverySubscriberOfAQueryIsHandedTheOneValueTheClientKeeps) {
    auto client = build();
    auto [first, query_id] = subscribe(client, "messages:list");
    auto second = run(client.subscribe("messages:list", {})).value();
    deployment_->push_transition({FakeDeployment::query_updated(query_id, "shared")});
    const auto firstResult = run(first.poll_next());
    const auto secondResult = run(second.poll_next());
    ASSERT_TRUE(firstResult && secondResult);
    EXPECT_EQ(*firstResult, value("shared"));
    EXPECT_EQ(&*firstResult, &*secondResult);

    auto late = run(client.subscribe("messages:list", {})).value();
    const auto lateResult = run(late.poll_next());
    ASSERT_TRUE(lateResult);
    EXPECT_EQ(&*lateResult, &*firstResult) << "a new subscriber starts from the kept value too";
}

// The server's value can come while the subscription's own request is still
// on its way out: the worker takes server messages while it waits for a write.
// That value is the subscription's first result, and comes once.
TEST_F(CoreConvexClientTest, AValueThatComesWhileTheSubscriptionIsSentIsHandedOnOnce) {
    // A request before a server message, a finished write before either.
    auto client = build({}, {}, [] { return 1u; });
    deployment_->next_message_of_type("Connect");

    auto worker = hold_worker(client);
    auto subscribed = queue(client.subscribe("messages:list", {}));
    // The value waits for the worker.
    send_ahead_of_writes([&] { deployment_->push_transition({FakeDeployment::query_updated(0, "first")}); });
    worker.release();

    auto subscription = subscribed.get().value();
    EXPECT_EQ(deployment_->next_message_of_type("ModifyQuerySet").at("modifications").at(0).at("queryId"), 0);
    EXPECT_EQ(next_result(subscription), value("first"));
    deployment_->push_transition({FakeDeployment::query_updated(0, "second")});
    EXPECT_EQ(next_result(subscription), value("second"));
}

TEST_F(CoreConvexClientTest, MalformedFunctionPathFailsBeforeAnythingIsSent) {
    auto client = build();
    deployment_->next_message_of_type("Connect");
    EXPECT_FALSE(run(client.subscribe("not a path!", {})));
    EXPECT_FALSE(run(client.mutation("", {})));
    auto subscription = run(client.subscribe("messages:list", {}));
    ASSERT_TRUE(subscription);
    EXPECT_EQ(deployment_->next_message().at("type"), "ModifyQuerySet") << "the first message after Connect";
}

TEST_F(CoreConvexClientTest, OneShotQueryReturnsTheFirstResultAndUnsubscribes) {
    auto client = build();
    auto result = start(client.query("messages:count", {}));
    const json added = deployment_->next_message_of_type("ModifyQuerySet");
    const auto query_id = added.at("modifications").at(0).at("queryId").get<std::uint32_t>();
    deployment_->push_transition({FakeDeployment::query_updated(query_id, "3")});
    EXPECT_EQ(result.get().value(), value("3"));
    const json removed = deployment_->next_message_of_type("ModifyQuerySet");
    EXPECT_EQ(removed.at("modifications").at(0).at("type"), "Remove");
}

TEST_F(CoreConvexClientTest, MutationResultIsReleasedOnlyByATransitionThatFollowsIt) {
    auto client = build();
    auto [subscription, query_id] = subscribe(client, "messages:list");
    auto result = start(client.mutation("messages:send", {{"body", Value::from("hi")}}));
    const json mutation = deployment_->next_message_of_type("Mutation");
    EXPECT_EQ(mutation.at("udfPath"), "messages:send");
    const auto response_ts = deployment_->respond_to_mutation(mutation.at("requestId"), "sent", 100);

    // An earlier transition, seen through the subscription, does not release it.
    deployment_->push_transition({FakeDeployment::query_updated(query_id, "before")});
    EXPECT_EQ(next_result(subscription), value("before"));
    EXPECT_EQ(result.wait_for(0s), std::future_status::timeout);

    deployment_->push_transition({FakeDeployment::query_updated(query_id, "after")}, response_ts);
    EXPECT_EQ(result.get().value(), value("sent"));
}

TEST_F(CoreConvexClientTest, ReconnectsWithTheCloseReasonThenAuthenticatesAndRebuildsTheQuerySet) {
    struct Case {
        std::string name;
        std::function<void(FakeDeployment&, platform::VirtualMonotonicClock&)> end;
        std::function<std::string(FakeDeployment&)> reason;
        int connection_count;
    };
    const std::vector<Case> cases{
        {"close frame", [](auto& d, auto&) { d.close(1001, "server restarting"); },
         [](auto&) { return "server restarting"; }, 1},
        {"silence longer than 30 seconds", [](auto&, auto& clock) { clock.advance(31s); },
         [](auto&) { return "InactiveServer"; }, 1},
        {"dropped connection", [](auto& d, auto&) { d.drop_connection(); },
         [](auto&) { return "WebsocketConnectionError"; }, 1},
        {"dropped, then a refused handshake",
         [](auto& d, auto&) {
             d.refuse_handshakes(401, "token expired");
             d.drop_connection();
         },
         [](auto& d) {
             return "Connection to " + d.sync_url() + " failed: HTTP error: 401 Unauthorized: token expired";
         },
         2},
        {"authentication refused by the server",
         [](auto& d, auto&) {
             d.send(json{{"type", "AuthError"}, {"error", "bad token"}, {"baseVersion", 0}});
         },
         [](auto&) { return "AuthError: bad token for identity version Some(0)"; }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        deployment_ = FakeDeployment::start();
        auto client = build();
        run(client.set_auth("user-token"));
        // Once subscribed, every message so far has been written.
        auto [subscription, query_id] = subscribe(client, "messages:list");
        c.end(*deployment_, clock_);

        json connect = deployment_->next_message_of_type("Connect");
        while (connect.at("lastCloseReason") == "InitialConnect")
            connect = deployment_->next_message_of_type("Connect");
        EXPECT_EQ(connect.at("connectionCount"), c.connection_count);
        EXPECT_EQ(connect.at("lastCloseReason"), c.reason(*deployment_));

        const json authenticate = deployment_->next_message();
        EXPECT_EQ(authenticate.at("type"), "Authenticate");
        EXPECT_EQ(authenticate.at("value"), "user-token");
        const json rebuild = deployment_->next_message();
        EXPECT_EQ(rebuild.at("type"), "ModifyQuerySet");
        EXPECT_EQ(rebuild.at("baseVersion"), 0);
        EXPECT_EQ(rebuild.at("modifications").at(0).at("queryId"), query_id);

        deployment_->push_transition({FakeDeployment::query_updated(query_id, "again")});
        EXPECT_EQ(next_result(subscription), value("again")) << "the subscription lives on";
    }
}

// The server's refusal of the identity can come while a request's message
// waits to be written: it answers the Authenticate sent just before, as when
// the sign-in check of a link asks with a forged token. The request was taken
// all the same: the restart sends it again, and its caller hears what the next
// connections bring, a value or the identity refused for good, never that the
// request was dropped.
TEST_F(CoreConvexClientTest, ARequestWhoseSendingTheIdentitysRefusalCutsIsSentAgainAndAnswered) {
    using Outcome = std::expected<FunctionResult, SyncError>;
    struct Request {
        std::string name;
        std::function<std::future<Outcome>(CoreConvexClient&)> start;
        // Answers the request sent again with `value`.
        std::function<void(FakeDeployment&, const json& value)> answer;
    };
    const std::vector<Request> requests{
        {"one-shot query", [this](auto& client) { return queue(client.query("messages:list", {})); },
         [](auto& d, const json& value) {
             const json added = d.next_message_of_type("ModifyQuerySet").at("modifications");
             ASSERT_EQ(added.size(), 1u) << "the query is in the rebuilt set";
             d.push_transition({FakeDeployment::query_updated(added.at(0).at("queryId"), value)});
         }},
        {"mutation", [this](auto& client) { return queue(client.mutation("messages:send", {})); },
         [](auto& d, const json& value) {
             const json mutation = d.next_message_of_type("Mutation");
             d.push_transition({}, d.respond_to_mutation(mutation.at("requestId"), value));
         }},
    };
    const json refusal{{"type", "AuthError"}, {"error", "The token is not valid"}, {"baseVersion", 0}};
    const FunctionResult refused =
        ErrorMessage{.message = "The token is not valid for identity version Some(0)", .authentication_refused = true};
    for (const auto& request : requests) {
        for (const bool refusedAgain : {false, true}) {
            SCOPED_TRACE(request.name + (refusedAgain ? ", refused again" : ", then answered"));
            deployment_ = FakeDeployment::start();
            // A request before a server message, a finished write before either.
            auto client = build({}, {}, [] { return 1u; });
            deployment_->next_message_of_type("Connect");
            auto worker = hold_worker(client);
            auto outcome = request.start(client);
            send_ahead_of_writes([&] { deployment_->send(refusal); });
            worker.release();

            json connect = deployment_->next_message_of_type("Connect");
            EXPECT_EQ(connect.at("lastCloseReason"), "AuthError: The token is not valid for identity version Some(0)");
            if (refusedAgain) {
                // Refused on every connection, up to the last the client tries it on.
                for (int connection = 1; connection < BaseConvexClient::max_auth_errors_in_a_row; ++connection) {
                    if (connection > 1) deployment_->next_message_of_type("Connect");
                    deployment_->send(refusal);
                }
            } else {
                request.answer(*deployment_, "answered");
            }
            const Outcome heard = outcome.get();
            ASSERT_TRUE(heard) << heard.error().full_description();
            EXPECT_EQ(*heard, refusedAgain ? refused : value("answered"));
        }
    }
}

// A deployment answers the query set that follows a refused Authenticate on
// the same connection. That transition, read before the reconnect the refusal
// causes, belongs to the connection left: taken on the next one it would
// count as accepted, and the refusals would never come three in a row.
TEST_F(CoreConvexClientTest, ATransitionOfTheConnectionARefusalEndsDoesNotCountOnTheNextOne) {
    auto client = build();
    run(client.set_auth("forged-token"));
    auto [subscription, query_id] = subscribe(client, "messages:list");
    for (int refusal = 0; refusal < BaseConvexClient::max_auth_errors_in_a_row; ++refusal) {
        if (refusal > 0) deployment_->next_message_of_type("ModifyQuerySet");
        deployment_->send(json{{"type", "AuthError"}, {"error", "The token is not valid"}, {"baseVersion", 0}});
        deployment_->push_transition();
    }
    auto heard = start(subscription.poll_next());
    ASSERT_EQ(heard.wait_for(FakeDeployment::patience), std::future_status::ready) << "the refusal never came";
    const auto result = heard.get();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, FunctionResult(ErrorMessage{.message = "The token is not valid for identity version Some(0)",
                                                   .authentication_refused = true}));
}

// Each held-up mutation is sent again after the reconnect, once, and its
// caller hears the answer: whether the worker sees the failed write or the
// failure event first (both may be ready at once), none is dropped.
TEST_F(CoreConvexClientTest, MutationsHeldUpByAServerThatStopsReadingAreSentAgainAndAnswered) {
    deployment_->serve(
        {.query_values = {}, .function_result = [](const std::string& path, const json&) { return json(path); }});
    const auto relay = test::StallingRelay::start(deployment_->url());
    auto client = build({}, relay->url());
    deployment_->next_message_of_type("Connect");
    relay->stall();
    // Too large for the socket buffers of a server that reads nothing.
    auto large = start(client.mutation("messages:send", {{"body", Value::from(std::string(8 * 1024 * 1024, 'x'))}}));
    relay->wait_until_client_is_held();
    auto behind = start(client.mutation("messages:mark", {}));

    clock_.advance(35s);
    EXPECT_EQ(deployment_->next_message_of_type("Connect").at("lastCloseReason"), "InactiveServer");
    std::vector<std::string> answered;
    for (auto [held, path] : {std::pair{&large, "messages:send"}, std::pair{&behind, "messages:mark"}}) {
        const auto outcome = held->get();
        ASSERT_TRUE(outcome) << path << ": " << outcome.error().full_description();
        EXPECT_EQ(*outcome, value(path));
        answered.emplace_back(path);
    }
    // Waited for without a patience of its own: the large mutation may be
    // built and sent again first, which takes a sanitized client long.
    EXPECT_EQ(start(client.mutation("messages:last", {})).get().value(), value("messages:last"));
    answered.emplace_back("messages:last");

    std::vector<std::string> sent_after_the_reconnect;
    while (sent_after_the_reconnect.empty() || sent_after_the_reconnect.back() != "messages:last") {
        sent_after_the_reconnect.push_back(deployment_->next_message_of_type("Mutation").at("udfPath"));
    }
    EXPECT_EQ(sent_after_the_reconnect, answered);
}

TEST_F(CoreConvexClientTest, WssNeedsAServerCertificateFromATrustedAuthority) {
    deployment_ = FakeDeployment::start(FakeDeployment::Transport::Tls);
    {
        testing::CapturedConvexLog log;
        auto untrusted = build();
        EXPECT_TRUE(log.wait_for_line_starting_with("Convex WebSocketWorker failed: Connection to " +
                                                    deployment_->sync_url() + " failed: certificate verify failed"));
        EXPECT_EQ(deployment_->handshake_count(), 0u);
    }
    auto trusted = build(deployment_->certificate_authority_pem());
    auto [subscription, query_id] = subscribe(trusted, "messages:list");
    deployment_->push_transition({FakeDeployment::query_updated(query_id, "secure")});
    EXPECT_EQ(next_result(subscription), value("secure"));
}

TEST_F(CoreConvexClientTest, ReleasingTheLastHandleClosesTheConnectionAndEndsEverySubscription) {
    std::optional<CoreConvexClient> client = build();
    std::optional<CoreConvexClient> copy = client->clone();
    auto [subscription, query_id] = subscribe(*client, "messages:list");
    auto everything = copy->watch_all();

    client.reset();
    deployment_->push_transition({FakeDeployment::query_updated(query_id, "still here")});
    EXPECT_EQ(next_result(subscription), value("still here")) << "one handle keeps the worker";
    EXPECT_TRUE(run(everything.poll_next()));

    copy.reset();
    EXPECT_FALSE(run(subscription.poll_next()));
    EXPECT_FALSE(run(everything.poll_next()));
    deployment_->wait_until_no_connection_is_open();
}

}  // namespace
}  // namespace tidewell::sync
