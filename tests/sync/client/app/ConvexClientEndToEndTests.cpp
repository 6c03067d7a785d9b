/*
 * Drives the application-facing client and its authenticated variant against a fake deployment.
 * The tests read the protocol messages the client sends and push back responses and transitions.
 * Each test starts its own deployment and a client whose core reconnects without back-off. The
 * tests then check what reaches subscribers, what calls return or throw, and which tokens are
 * sent. They also check that releasing a client closes its connection and its threads. begin
 * starts a call without waiting, so the test can answer its messages; finish then bounds the wait
 * by the deployment's patience.
 */
#include "sync/client/app/ConvexClientWithAuth.h"

#include "support/Inbox.h"
#include "support/ProcessStatus.h"
#include "support/deployment/FakeDeployment.h"
#include "support/deployment/RunOnRuntime.h"
#include "sync/client/app/BlocklistRecord.h"
#include "sync/client/app/BlocklistWatcher.h"
#include "sync/client/mobile/mobile_convex_client.h"

#include <gtest/gtest.h>
#include <boost/asio/use_future.hpp>

#include <future>
#include <memory>
#include <string>
#include <variant>

// The application-facing client over the whole sync core, against a fake
// deployment on loopback.
namespace tidewell::sync {

// Lets gtest print a ClientError through its debug text when an expectation fails.
void PrintTo(const ClientError& error, std::ostream* out) {
    *out << error.debug_text();
}

namespace {

using nlohmann::json;
using test::FakeDeployment;

using Blocklist = testing::BlocklistRecord;

using Event = std::variant<Blocklist, ClientError>;
using Watcher = testing::BlocklistWatcher;

// A provider holding a fixed token, as the application's is; the token can
// be changed to see which one a reconnect fetches.
class FixedTokenProvider final : public AuthProvider<std::string> {
public:
    explicit FixedTokenProvider(std::string initial) : token_(std::move(initial)) {}

    // Locked because loginFromCache reads the token on the client's side while the test may change
    // it.
    void set_token(std::string token) {
        std::lock_guard lock(mutex_);
        token_ = std::move(token);
    }

    // The handler is not used; login returns whatever token loginFromCache holds at that moment.
    boost::asio::awaitable<std::string> login(TokenHandler handler) override {
        co_return co_await loginFromCache(handler);
    }
    boost::asio::awaitable<void> logout() override { co_return; }
    boost::asio::awaitable<std::string> loginFromCache(TokenHandler) override {
        std::lock_guard lock(mutex_);
        co_return token_;
    }
    // The session is the token itself, so it is returned unchanged.
    std::string idToken(const std::string& session) const override { return session; }

private:
    std::mutex mutex_;
    std::string token_;
};

// Reconnects at once: the back-off's jitter is drawn as zero.
ConvexClient::CoreFactory coreWithoutBackoff() {
    return [](const std::string& url, const std::string& client_id, std::shared_ptr<WebSocketStateSubscriber> states) {
        // Only the random source is set; the other fields of the environment keep their defaults.
        ConnectionEnvironment environment;
        environment.random = [] { return std::uint32_t{0}; };
        return std::make_shared<MobileConvexClient>(url, client_id, std::move(states), std::move(environment));
    };
}

class ConvexClientEndToEndTest : public ::testing::Test {
protected:
    template <class T>
    T await(boost::asio::awaitable<T> task) {
        // Runs the task on the shared executor and returns its result to the test thread.
        return tidewell::test::run_on(platform::sharedExecutor(), std::move(task));
    }
    template <class T>
    std::future<T> begin(boost::asio::awaitable<T> task) {
        // Starts the task without waiting, so the test can answer the messages it sends before it
        // collects the result with finish.
        return boost::asio::co_spawn(platform::sharedExecutor(), std::move(task), boost::asio::use_future);
    }
    // The call's result, or a failure of the test when it does not finish.
    template <class T>
    static T finish(std::future<T>& call) {
        // A call still pending after the deployment's patience fails the test by throwing, instead
        // of hanging it.
        if (call.wait_for(FakeDeployment::patience) != std::future_status::ready) {
            throw std::runtime_error("the call did not finish in time");
        }
        return call.get();
    }

    // The query id of the next query the client adds.
    std::uint32_t next_added_query() {
        // Reads past ModifyQuerySet messages that only remove queries until one adds a query; the
        // first Add in that message wins.
        for (;;) {
            const json change = deployment->next_message_of_type("ModifyQuerySet");
            for (const auto& modification : change.at("modifications")) {
                if (modification.at("type") == "Add") return modification.at("queryId").get<std::uint32_t>();
            }
        }
    }

    // Answers the next mutation with `response`'s fields, then lets a transition release it.
    void answer_mutation(json response) {
        const json mutation = deployment->next_message_of_type("Mutation");
        // requestId is copied from the mutation just read, so this response answers that call.
        response["type"] = "MutationResponse";
        response["requestId"] = mutation.at("requestId");
        response["logLines"] = json::array();
        deployment->send(response);
        deployment->push_transition();
    }

    // The deployment is declared before the client, so it is built first and torn down last.
    std::unique_ptr<FakeDeployment> deployment = FakeDeployment::start();
    std::shared_ptr<ConvexClient> client = std::make_shared<ConvexClient>(deployment->url(), coreWithoutBackoff());
};

TEST_F(ConvexClientEndToEndTest, ATypedSubscriptionDeliversRecordsUntilOneDoesNotDecode) {
    Watcher watcher;
    auto subscription = client->subscribe<Blocklist>("blocked_lists:getBlocklist").subscribe(watcher.subscriber());
    // The handshake carries the client id the client names itself with.
    EXPECT_EQ(deployment->next_handshake().headers.at("convex-client"), "cpp-0.1.0");
    // The id is read from the client's own Add, so the transitions below target the query it
    // subscribed to.
    const auto query = next_added_query();

    deployment->push_transition({FakeDeployment::query_updated(query, {{"_id", "l1"}, {"name", "Work"}})});
    EXPECT_EQ(watcher.events.take(), Event(Blocklist{"l1", "Work"}));
    deployment->push_transition({FakeDeployment::query_updated(query, {{"_id", "l1"}, {"name", "Play"}})});
    EXPECT_EQ(watcher.events.take(), Event(Blocklist{"l1", "Play"}));

    // A record without _id fails to decode. The failure reaches the subscriber as an InternalError
    // whose message names the missing field.
    deployment->push_transition({FakeDeployment::query_updated(query, {{"id", "l1"}})});
    const auto failure = watcher.events.take();
    ASSERT_TRUE(std::holds_alternative<ClientError>(failure));
    const auto& error = std::get<ClientError>(failure).error;
    ASSERT_TRUE(std::holds_alternative<ClientError::InternalError>(error));
    EXPECT_NE(std::get<ClientError::InternalError>(error).msg.find("_id"), std::string::npos);
}

TEST_F(ConvexClientEndToEndTest, QueryFailuresEndThePublisherAsTheServerReportedThem) {
    Watcher plain;
    Watcher with_data;
    auto first = client->subscribe<Blocklist>("a:plain").subscribe(plain.subscriber());
    const auto plain_query = next_added_query();
    auto second = client->subscribe<Blocklist>("a:data").subscribe(with_data.subscriber());
    const auto data_query = next_added_query();

    // Two queries fail in one transition: one with a plain message and one with ConvexError data.
    deployment->push_transition({FakeDeployment::query_failed(plain_query, "Server Error"),
                                 FakeDeployment::query_failed(data_query, "Uncaught ConvexError: limit",
                                                              json{{"code", "LIMIT"}, {"max", 3.0}})});
    // A plain failure becomes a server error with its message. A failure with data becomes a
    // convex error that holds only the data as JSON text.
    EXPECT_EQ(plain.events.take(), Event(ClientError::server("Server Error")));
    EXPECT_EQ(with_data.events.take(), Event(ClientError::convex(R"({"code":"LIMIT","max":3.0})")));
}

TEST_F(ConvexClientEndToEndTest, MutationsReturnDecodedResultsOrThrowTheServersFailure) {
    auto typed =
        begin(client->mutation<Blocklist>("blocked_lists:save", ConvexArguments{{"name", "a/b"}, {"minutes", 25.0}}));
    // The named arguments travel as one object inside the args array.
    const json sent = deployment->next_message_of_type("Mutation");
    EXPECT_EQ(sent.at("udfPath"), "blocked_lists:save");
    EXPECT_EQ(sent.at("args"), json::parse(R"([{"minutes":25.0,"name":"a/b"}])"));
    deployment->send({{"type", "MutationResponse"},
                      {"requestId", sent.at("requestId")},
                      {"success", true},
                      {"result", {{"_id", "l9"}}},
                      {"logLines", json::array()}});
    // The response alone does not finish the call; the transition after it does. The missing name
    // then decodes as nullopt.
    deployment->push_transition();
    EXPECT_EQ(finish(typed), (Blocklist{"l9", std::nullopt}));

    auto untyped = begin(client->mutation("blocked_lists:touch"));
    // An untyped mutation accepts a null result.
    answer_mutation({{"success", true}, {"result", nullptr}});
    EXPECT_NO_THROW(finish(untyped));

    auto refused = begin(client->mutation("blocked_lists:touch"));
    answer_mutation({{"success", false}, {"result", "Server Error"}});
    // The catch checks the error's contents, then rethrows so EXPECT_THROW still sees a
    // ClientError.
    EXPECT_THROW(
        try { finish(refused); } catch (const ClientError& error) {
            EXPECT_EQ(error, ClientError::server("Server Error"));
            throw;
        },
        ClientError);

    auto limited = begin(client->mutation<Blocklist>("blocked_lists:save"));
    answer_mutation(
        {{"success", false}, {"result", "Uncaught ConvexError: over the limit"}, {"errorData", {{"max", 3.0}}}});
    EXPECT_THROW(
        try { finish(limited); } catch (const ClientError& error) {
            EXPECT_EQ(error, ClientError::convex(R"({"max":3.0})")) << "the message is not passed on";
            throw;
        },
        ClientError);
}

TEST_F(ConvexClientEndToEndTest, AnUnknownSchemeFailsEveryCallWithoutConnecting) {
    auto unreachable = std::make_shared<ConvexClient>("ftp://example.com");
    // Two attempts show that the scheme is refused on every call, not only on the first.
    for (const int attempt : {1, 2}) {
        try {
            await(unreachable->mutation("a:b"));
            ADD_FAILURE() << attempt;
        } catch (const ClientError& error) {
            EXPECT_EQ(error, ClientError::internal("Unknown scheme ftp. Expected http or https.")) << attempt;
        }
    }
}

TEST_F(ConvexClientEndToEndTest, LoginAuthenticatesEveryConnectionWithAFreshTokenUntilLogout) {
    auto provider = std::make_shared<FixedTokenProvider>("token-1");
    auto authed =
        std::make_shared<ConvexClientWithAuth<std::string>>(deployment->url(), provider, coreWithoutBackoff());
    // Signing in from cache returns the token and sends it in an Authenticate at identity version
    // 0.
    EXPECT_EQ(await(authed->loginFromCache()), "token-1");
    json authenticate = deployment->next_message_of_type("Authenticate");
    EXPECT_EQ(authenticate.at("value"), "token-1");
    EXPECT_EQ(authenticate.at("baseVersion"), 0);

    // The token is changed before the drop, so the next Authenticate shows whether the reconnect
    // fetched the token again or resent the old one.
    provider->set_token("token-2");
    deployment->drop_connection();
    const json connect = deployment->next_message_of_type("Connect");
    // After one dropped connection the count reads 1.
    EXPECT_EQ(connect.at("connectionCount"), 1);
    authenticate = deployment->next_message_of_type("Authenticate");
    EXPECT_EQ(authenticate.at("value"), "token-2") << "a reconnect forces a refresh";

    await(authed->logout());
    authenticate = deployment->next_message_of_type("Authenticate");
    // Logout sends a new Authenticate whose tokenType is None.
    EXPECT_EQ(authenticate.at("tokenType"), "None");
}

TEST_F(ConvexClientEndToEndTest, ATokenRefusedThreeTimesInARowReachesTheSubscriber) {
    auto provider = std::make_shared<FixedTokenProvider>("expired");
    auto authed =
        std::make_shared<ConvexClientWithAuth<std::string>>(deployment->url(), provider, coreWithoutBackoff());
    ASSERT_TRUE(await(authed->loginFromCache()).has_value());
    Watcher watcher;
    auto subscription = authed->subscribe<Blocklist>("a:b").subscribe(watcher.subscriber());
    // Refused only once the subscription is in place: its first value has arrived.
    json authenticate = deployment->next_message_of_type("Authenticate");
    const auto query = next_added_query();
    deployment->push_transition({FakeDeployment::query_updated(query, {{"_id", "l1"}, {"name", "Work"}})});
    EXPECT_EQ(watcher.events.take(), Event(Blocklist{"l1", "Work"}));
    // Each AuthError echoes the baseVersion of the Authenticate it refuses. After every refusal
    // but the last, the client authenticates again, so each later round reads that new
    // Authenticate first.
    for (int refusal = 0; refusal < BaseConvexClient::max_auth_errors_in_a_row; ++refusal) {
        if (refusal > 0) authenticate = deployment->next_message_of_type("Authenticate");
        deployment->send(
            {{"type", "AuthError"}, {"error", "Token expired"}, {"baseVersion", authenticate.at("baseVersion")}});
    }
    // Only when the refusals reach max_auth_errors_in_a_row does one reach the subscriber, as an
    // auth error that names the identity version.
    EXPECT_EQ(watcher.events.take(), Event(ClientError::auth("Token expired for identity version Some(0)")));
}

TEST_F(ConvexClientEndToEndTest, CancellingTwiceUnsubscribesOnce) {
    // A bare core with no state subscriber, so cancelling talks to the core's subscription
    // directly.
    auto core = std::make_shared<MobileConvexClient>(deployment->url(), "cpp-0.1.0", nullptr);
    auto adapter = std::make_shared<SubscriptionAdapter<Blocklist>>();
    auto handle = await(core->subscribe("a:b", {}, adapter)).value();
    const auto query = next_added_query();

    handle->cancel();
    // The second cancel must send nothing more.
    handle->cancel();
    const json removal = deployment->next_message_of_type("ModifyQuerySet");
    EXPECT_EQ(removal.at("modifications"),
              json::parse(R"([{"type":"Remove","queryId":)" + std::to_string(query) + "}]"));
    // The next message is the mutation: no second removal came before it.
    auto call = begin(core->mutation("a:c", {}));
    // next_message reads whatever comes next, so a second Remove would show up here instead of the
    // mutation.
    const json mutation = deployment->next_message();
    EXPECT_EQ(mutation.at("type"), "Mutation");
    deployment->send({{"type", "MutationResponse"},
                      {"requestId", mutation.at("requestId")},
                      {"success", true},
                      {"result", nullptr},
                      {"logLines", json::array()}});
    deployment->push_transition();
    // An untyped core mutation returns a null result as the JSON text "null".
    EXPECT_EQ(finish(call), "null");
}

// Its token handler, the bridge it is called through and the core that holds
// the bridge once kept each other alive.
TEST_F(ConvexClientEndToEndTest, ReleasingASignedInClientClosesItsConnectionAndLeavesNoThreadBehind) {
    Watcher watcher;
    // A warm subscription on the fixture's client means any shared threads already exist before
    // the count is taken. Only threads the signed-in client adds are measured.
    auto warm = client->subscribe<Blocklist>("a:b").subscribe(watcher.subscriber());
    next_added_query();
    auto own_deployment = FakeDeployment::start();
    const int threads_before = tidewell::testing::processThreadCount();

    auto provider = std::make_shared<FixedTokenProvider>("token-1");
    auto authed =
        std::make_shared<ConvexClientWithAuth<std::string>>(own_deployment->url(), provider, coreWithoutBackoff());
    ASSERT_TRUE(await(authed->loginFromCache()).has_value());
    own_deployment->next_message_of_type("Authenticate");
    // Dropping the only reference must close the connection and stop each thread the client
    // started.
    authed.reset();

    own_deployment->wait_until_no_connection_is_open();
    EXPECT_EQ(tidewell::testing::processThreadCount(), threads_before);
}

// Releasing the client ends everything it runs, also from inside one of its
// own callbacks, on one of its own threads.
TEST_F(ConvexClientEndToEndTest, ReleasingTheClientMidSubscriptionEndsItAlsoFromItsOwnCallback) {
    tidewell::testing::Inbox<std::string> released;
    auto subscription = client->subscribe<Blocklist>("a:b").sink([](const platform::Completion<ClientError>&) {},
                                                                 [this, &released](const Blocklist& list) {
                                                                     // The fixture's client is reset inside its own value
                                                                     // callback, and the callback still runs to its end.
                                                                     client.reset();
                                                                     released.put(list.id);
                                                                 });
    const auto query = next_added_query();
    deployment->push_transition({FakeDeployment::query_updated(query, {{"_id", "last"}})});
    EXPECT_EQ(released.take(), "last");

    // A second client, subscribed and then released from the test thread, covers the same release
    // outside a callback.
    auto second = std::make_shared<ConvexClient>(deployment->url(), coreWithoutBackoff());
    Watcher watcher;
    auto live = second->subscribe<Blocklist>("a:b").subscribe(watcher.subscriber());
    next_added_query();
    second.reset();
}

}  // namespace
}  // namespace tidewell::sync
