/*
 * Tests the client against a scripted mobile core, so each call's arguments, results and failures
 * are set and read directly, with no network. The fixture's factory records the url and client id
 * it was given, keeps the state subscriber, and returns the shared scripted core. Tests set
 * answers, faults or subscription handles on that core before calling. The cases cover argument
 * encoding, decoding of typed and untyped results, subscription delivery and failure, and the
 * memory of results that failed to decode.
 */
#include "sync/client/app/ConvexClient.h"

#include "support/Inbox.h"
#include "support/deployment/RunOnRuntime.h"
#include "sync/client/app/BlocklistRecord.h"
#include "sync/client/app/BlocklistWatcher.h"
#include "sync/client/app/ScriptedMobileCore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <variant>

namespace tidewell::sync {
namespace {

using Call = ScriptedMobileCore::Call;
using Answer = ScriptedMobileCore::Answer;

using Blocklist = testing::BlocklistRecord;
using Watcher = testing::BlocklistWatcher;

class ConvexClientTest : public ::testing::Test {
protected:
    template <class T>
    T await(boost::asio::awaitable<T> task) {
        return tidewell::test::run_on(platform::sharedExecutor(), std::move(task));
    }

    std::shared_ptr<ScriptedMobileCore> core = std::make_shared<ScriptedMobileCore>();
    std::shared_ptr<WebSocketStateSubscriber> state_subscriber;
    std::string made_with;
    // The factory runs while the client is being built, so made_with and state_subscriber are
    // filled once the fixture exists. Declaring the client after them ensures they are built
    // first.
    std::shared_ptr<ConvexClient> client = std::make_shared<ConvexClient>(
        "https://example.convex.cloud",
        [this](const std::string& url, const std::string& client_id, std::shared_ptr<WebSocketStateSubscriber> states) {
            made_with = url + " " + client_id;
            state_subscriber = std::move(states);
            return core;
        });
};

TEST_F(ConvexClientTest, TheCoreIsMadeWithTheUrlTheClientIdAndTheStateAdapter) {
    EXPECT_EQ(made_with, "https://example.convex.cloud cpp-0.1.0");
    ASSERT_NE(state_subscriber, nullptr);

    // A state sent before anyone watches must not reach a later watcher.
    state_subscriber->on_state_change(WebSocketState::Connecting);
    testing::Inbox<WebSocketState> states;
    auto watching = client->watchWebSocketState().sink([&states](const WebSocketState& state) { states.put(state); });
    state_subscriber->on_state_change(WebSocketState::Connected);
    EXPECT_EQ(states.take(), WebSocketState::Connected);
    EXPECT_EQ(states.size(), 0U) << "a state from before subscribing is not replayed";
}

TEST_F(ConvexClientTest, ArgumentsReachTheCoreAsJsonTextByName) {
    await(client->mutation("a:none"));
    await(client->mutation("a:empty", ConvexArguments{}));
    // Covers a null optional, a slash that gets escaped, negative zero, a number past the integer
    // range, and NaN, which has no JSON number form.
    await(client->mutation("a:some", ConvexArguments{{"minutes", 25.0},
                                                     {"sessionId", std::optional<AnyConvexEncodable>()},
                                                     {"path", "a/b"},
                                                     {"zero", -0.0},
                                                     {"huge", 1e20},
                                                     {"nan", std::numeric_limits<double>::quiet_NaN()}}));
    await(client->action("a:act", ConvexArguments{{"ids", std::vector<std::string>{"x", "y"}}}));

    // No arguments and empty arguments both reach the core as an empty map. 1e20 is written out in
    // full digits, without an exponent.
    EXPECT_EQ(core->calls(), (std::vector<Call>{
                                 {"mutation", "a:none", {}},
                                 {"mutation", "a:empty", {}},
                                 {"mutation",
                                  "a:some",
                                  {{"minutes", "25"},
                                   {"sessionId", "null"},
                                   {"path", R"("a\/b")"},
                                   {"zero", "-0"},
                                   {"huge", "100000000000000000000"},
                                   {"nan", R"({"$float":"AAAAAAAA+H8="})"}}},
                                 {"action", "a:act", {{"ids", R"(["x","y"])"}}},
                             }));
}

TEST_F(ConvexClientTest, TypedCallsDecodeTheResultAndThrowFailuresUnchanged) {
    // Answers by function name; any other name gets an object without _id, which fails to decode.
    core->answer = [](const Call& call) -> Answer {
        if (call.name == "lists:save") return R"({"_id":"l1","name":"Work"})";
        if (call.name == "lists:denied") return std::unexpected(ClientError::server("Server Error"));
        if (call.name == "lists:limit") return std::unexpected(ClientError::convex(R"({"code":"LIMIT"})"));
        return R"({"id":"wrong"})";
    };
    EXPECT_EQ(await(client->mutation<Blocklist>("lists:save")), (Blocklist{"l1", "Work"}));
    EXPECT_EQ(await(client->action<Blocklist>("lists:save")), (Blocklist{"l1", "Work"}));

    const struct {
        std::string name;
        ClientError error;
    } failures[] = {{"lists:denied", ClientError::server("Server Error")},
                    {"lists:limit", ClientError::convex(R"({"code":"LIMIT"})")}};
    // Each failure must be rethrown exactly as the core reported it.
    for (const auto& [name, error] : failures) {
        try {
            await(client->mutation<Blocklist>(name));
            ADD_FAILURE() << name;
        } catch (const ClientError& thrown) {
            EXPECT_EQ(thrown, error);
        }
    }
    // The fallback answer lacks _id, so decoding throws.
    EXPECT_THROW(await(client->mutation<Blocklist>("lists:other")), platform::DecodingError);

    // With a fault set, even a name whose answer would decode makes the typed call throw.
    core->fault = "Invalid JSON data from FFI: broken";
    EXPECT_THROW(await(client->mutation<Blocklist>("lists:save")), std::runtime_error);
}

TEST_F(ConvexClientTest, UntypedCallsAcceptOnlyNullOrAStringResult) {
    const struct {
        std::string result;
        bool accepted;
    } cases[] = {{"null", true}, {R"("done")", true}, {R"({"_id":"x"})", false}, {"25.0", false}};
    for (const auto& [result, accepted] : cases) {
        core->answer = [result](const Call&) { return Answer(result); };
        if (accepted) {
            EXPECT_NO_THROW(await(client->mutation("a:b"))) << result;
            EXPECT_NO_THROW(await(client->action("a:b"))) << result;
        } else {
            EXPECT_THROW(await(client->mutation("a:b")), platform::DecodingError) << result;
        }
    }
}

TEST_F(ConvexClientTest, EncodingFailuresAreThrownBeforeTheCoreIsAsked) {
    // The \xFF byte is not valid UTF-8, so writing the argument as JSON fails.
    const ConvexArguments broken{{"name", std::string("bad \xFF")}};
    EXPECT_THROW(await(client->mutation<Blocklist>("a:b", broken)), platform::JsonWritingError);
    EXPECT_THROW(await(client->mutation("a:b", broken)), platform::JsonWritingError);
    // The core saw no call, so encoding fails before the core is asked.
    EXPECT_TRUE(core->calls().empty());
}

TEST_F(ConvexClientTest, ASubscriptionStartsAtOnceKeepsAnEarlyRecordAndEndsOnItsFirstFailure) {
    // Only the first half of the one-shot is kept; the subscription just needs a handle to return.
    core->handle = std::make_shared<SubscriptionHandle>(
        platform::makeOneShot<SubscriptionHandle::Cancel>(platform::sharedExecutor()).first);
    auto publisher = client->subscribe<Blocklist>("lists:get", ConvexArguments{{"id", "l1"}});
    // The core is asked when subscribe is called, before anyone subscribes to the publisher.
    const auto adapter = core->subscribers.take();
    EXPECT_EQ(core->calls(), (std::vector<Call>{{"subscribe", "lists:get", {{"id", R"("l1")"}}}}));

    // An update that arrives before the watcher subscribes is kept and delivered once the watcher
    // subscribes.
    adapter->on_update(R"({"_id":"early"})");
    Watcher watcher;
    auto subscription = publisher.subscribe(watcher.subscriber());
    EXPECT_EQ(watcher.events.take(), (std::variant<Blocklist, ClientError>(Blocklist{"early", std::nullopt})));
    adapter->on_update(R"({"_id":"l1","name":"Work"})");
    EXPECT_EQ(watcher.events.take(), (std::variant<Blocklist, ClientError>(Blocklist{"l1", "Work"})));
    adapter->on_error("Uncaught ConvexError", R"({"code":1})");
    EXPECT_EQ(watcher.events.take(), (std::variant<Blocklist, ClientError>(ClientError::convex(R"({"code":1})"))));
    // The first failure ends the publisher, so later updates are dropped.
    adapter->on_update(R"({"_id":"late"})");
    EXPECT_EQ(watcher.events.size(), 0U);
}

// A blocklist whose every decoding is counted.
struct CountedBlocklist {
    Blocklist list;
    // Shared by all clients and subscriptions, so it counts every decode in the test; the test
    // resets it before use.
    static inline std::atomic<int> decodings = 0;

    static CountedBlocklist fromJsonObject(platform::JsonObjectDecoder& object) {
        ++decodings;
        return {Blocklist::fromJsonObject(object)};
    }
};

TEST_F(ConvexClientTest, AResultThatFailedToDecodeIsNotDecodedAgainUntilItChanges) {
    core->handle = std::make_shared<SubscriptionHandle>(
        platform::makeOneShot<SubscriptionHandle::Cancel>(platform::sharedExecutor()).first);
    // The second element has no _id, so decoding the list fails. decodedOnce then records however
    // many element decodes one attempt takes.
    const std::string broken = R"([{"_id":"l1"},{"name":"no id"}])";
    // What the subscribers saw, from whichever thread.
    tidewell::testing::Inbox<std::string> seen;
    std::vector<platform::Cancellable> subscriptions;
    // Subscribes through the given client, takes the adapter the scripted core received, and keeps
    // the subscription alive in subscriptions.
    const auto subscribe = [&](ConvexClient& subscriber) {
        auto publisher = subscriber.subscribe<std::vector<CountedBlocklist>>("lists:all");
        auto adapter = core->subscribers.take();
        subscriptions.push_back(publisher.sink(
            [&seen](const platform::Completion<ClientError>& completion) {
                if (!completion.isFinished()) seen.put(completion.error().to_string());
            },
            [&seen](const std::vector<CountedBlocklist>& lists) { seen.put(std::to_string(lists.size())); }));
        return adapter;
    };
    CountedBlocklist::decodings = 0;

    // The core hands the same result on with every transition; after a
    // failure, neither it nor a new subscription decodes that text again.
    const auto first = subscribe(*client);
    first->on_update(broken);
    const std::string failure = seen.take();
    EXPECT_TRUE(failure.starts_with("InternalError: ")) << failure;
    const int decodedOnce = CountedBlocklist::decodings;
    EXPECT_GT(decodedOnce, 0);
    first->on_update(broken);
    // The first subscription has already ended on its failure, so only the new one reports, from
    // the remembered failure, without decoding.
    subscribe(*client)->on_update(broken);
    EXPECT_EQ(seen.take(), failure);
    EXPECT_EQ(CountedBlocklist::decodings, decodedOnce);

    // A changed result is decoded; once one has decoded, the broken text is
    // decoded again when it comes back.
    const auto third = subscribe(*client);
    third->on_update(R"([{"_id":"l1"}])");
    EXPECT_EQ(seen.take(), "1");
    third->on_update(broken);
    EXPECT_EQ(seen.take(), failure);
    subscribe(*client)->on_update(broken);
    EXPECT_EQ(seen.take(), failure);
    // The count is two attempts on the broken text, plus one element decode for the one-element
    // list.
    EXPECT_EQ(CountedBlocklist::decodings, 2 * decodedOnce + 1);

    // Another client keeps its own record of failures.
    auto other = std::make_shared<ConvexClient>("https://x", [this](auto&&...) { return core; });
    subscribe(*other)->on_update(broken);
    EXPECT_EQ(seen.take(), failure);
    EXPECT_EQ(CountedBlocklist::decodings, 3 * decodedOnce + 1);
    EXPECT_EQ(seen.size(), 0u);
}

TEST_F(ConvexClientTest, ASubscriptionThatCannotStartFailsWithAnInternalError) {
    const struct {
        std::string name;
        std::function<void(ScriptedMobileCore&)> script;
        std::optional<ConvexArguments> arguments;
        ClientError expected;
    } cases[] = {
        {"core error",
         [](auto& scripted) {
             // The core's own error comes out as an internal error that carries the error's debug
             // text, not the error unchanged.
             scripted.answer = [](const Call&) {
                 return Answer(std::unexpected(ClientError::internal("Unknown scheme ftp. Expected http or https.")));
             };
         },
         std::nullopt, ClientError::internal(R"(InternalError(msg: "Unknown scheme ftp. Expected http or https."))")},
        {"core fault", [](auto& scripted) { scripted.fault = "Invalid JSON data from FFI: x"; }, std::nullopt,
         ClientError::internal("Invalid JSON data from FFI: x")},
        {"encoding", [](auto&) {}, ConvexArguments{{"name", std::string("\xC0")}},
         ClientError::internal("Invalid UTF-8 string in JSON write")},
    };
    // Each case makes a fresh core and client, because the factory returns whatever core holds
    // when the client is built.
    for (const auto& [name, script, arguments, expected] : cases) {
        core = std::make_shared<ScriptedMobileCore>();
        script(*core);
        auto failing = std::make_shared<ConvexClient>("https://x", [this](auto&&...) { return core; });
        Watcher watcher;
        auto subscription = failing->subscribe<Blocklist>("lists:get", arguments).subscribe(watcher.subscriber());
        // Each failure must be the watcher's first event.
        EXPECT_EQ(watcher.events.take(), (std::variant<Blocklist, ClientError>(expected))) << name;
    }
}

}  // namespace
}  // namespace tidewell::sync
