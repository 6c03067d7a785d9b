/*
 * Tests how the authenticating client drives a scripted provider and a scripted core. Each login
 * or cache login publishes loading and then an outcome on authState, and registers with the core a
 * bridge that answers token fetches. SetUp subscribes to authState and queues every published
 * state in an inbox, so tests take states in the order they appeared; the core queues each
 * registration the same way. ScriptedProvider keeps the last token handler it was given, which
 * lets tests push new tokens or end the session directly, and it can park login to test a caller
 * whose loop goes away.
 */
#include "sync/client/app/ConvexClientWithAuth.h"

#include "platform/async/OneShot.h"
#include "support/Inbox.h"
#include "support/deployment/RunOnRuntime.h"
#include "sync/client/app/ScriptedMobileCore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>

namespace tidewell::sync {
namespace {

using State = AuthState<std::string>;

// A provider whose session is the token itself; each operation fails while
// its flag is set. It may call the handler from inside loginFromCache.
class ScriptedProvider final : public AuthProvider<std::string> {
public:
    // Returned by every successful login; because the session is the token, it is also what bridge
    // fetches yield.
    std::string token = "token-1";
    // Read inside the coroutines, which run on the shared executor, and set from the test thread,
    // hence atomic.
    std::atomic<bool> login_fails = false;
    std::atomic<bool> logout_fails = false;
    // Counts loginFromCache calls; a forced bridge fetch goes through it, which is how the first
    // test reaches a count of two.
    std::atomic<int> cache_logins = 0;
    // The handler from the latest login or loginFromCache; tests call it to hand the client a new
    // token or nullopt.
    TokenHandler handler;
    // When set, login waits until the sender is released.
    std::optional<platform::OneShotReceiver<bool>> hold;
    // Fulfilled once login reaches the hold, so the test knows login is parked before it tears
    // down the caller's loop.
    std::promise<void> holding;

    // The handler is stored before any wait or failure, so even a failed login leaves it set.
    boost::asio::awaitable<std::string> login(TokenHandler onIdToken) override {
        handler = std::move(onIdToken);
        if (hold) {
            holding.set_value();
            co_await hold->receive();
        }
        // Checked after the hold, so a held login can still fail once released.
        if (login_fails) throw std::runtime_error("cancelled by the user");
        co_return token;
    }
    boost::asio::awaitable<void> logout() override {
        if (logout_fails) throw std::runtime_error("keychain locked");
        co_return;
    }
    boost::asio::awaitable<std::string> loginFromCache(TokenHandler onIdToken) override {
        ++cache_logins;
        handler = std::move(onIdToken);
        if (login_fails) throw std::runtime_error("no stored credentials");
        co_return token;
    }
    std::string idToken(const std::string& session) const override { return session; }
};

class ConvexClientWithAuthTest : public ::testing::Test {
protected:
    template <class T>
    T await(boost::asio::awaitable<T> task) {
        return tidewell::test::run_on(platform::sharedExecutor(), std::move(task));
    }

    // Unwraps the fetch result, so a fetch that reports an error throws instead of passing for a
    // missing token.
    std::optional<std::string> fetch(AuthTokenProvider& bridge, bool force) {
        return await(bridge.fetch_token(force)).value();
    }

    // The first state taken is the one the sink replays on subscribe; after this, tests see only
    // states their own actions cause.
    void SetUp() override {
        watching = client->authState.sink([this](const State& state) { states.put(state); });
        EXPECT_EQ(states.take(), State::unauthenticated()) << "a new subscriber hears the current state";
    }

    std::shared_ptr<ScriptedMobileCore> core = std::make_shared<ScriptedMobileCore>();
    std::shared_ptr<ScriptedProvider> provider = std::make_shared<ScriptedProvider>();
    // The core factory ignores its arguments and returns the fixture's scripted core, so every
    // core the client asks for is the one the tests inspect.
    std::shared_ptr<ConvexClientWithAuth<std::string>> client = std::make_shared<ConvexClientWithAuth<std::string>>(
        "https://example.convex.cloud", provider, [this](auto&&...) { return core; });
    tidewell::testing::Inbox<State> states;
    platform::Cancellable watching;
};

TEST_F(ConvexClientWithAuthTest, LoginRegistersABridgeThatHandsTheTokenToTheCore) {
    EXPECT_EQ(await(client->loginFromCache()), "token-1");
    EXPECT_EQ(states.take(), State::loading());
    EXPECT_EQ(states.take(), State::authenticated("token-1"));

    // registered is the core's queue of every bridge (or nullptr) the client registered.
    auto bridge = core->registered.take();
    EXPECT_EQ(bridge, client->authBridge());
    EXPECT_EQ(fetch(*bridge, false), "token-1");

    // A forced fetch logs in from the cache again and keeps what it gets.
    provider->token = "token-2";
    // The first fetch was not forced and used the stored token; this forced one calls
    // loginFromCache a second time.
    EXPECT_EQ(fetch(*bridge, true), "token-2");
    EXPECT_EQ(provider->cache_logins, 2);
    provider->login_fails = true;
    EXPECT_EQ(fetch(*bridge, true), "token-2") << "a failed refresh keeps the token";
}

// A program may end its loop while a log-in is under way: the caller goes
// with its loop, and the log-in, finishing later, resumes nothing.
TEST_F(ConvexClientWithAuthTest, ALoginThatOutlivesItsCallersLoopResumesNothing) {
    // The provider gets the receiver, so login parks until the test sends on release.
    auto [release, held] = platform::makeOneShot<bool>(platform::sharedExecutor());
    provider->hold.emplace(std::move(held));
    // A separate io_context stands for the caller's loop; destroying it destroys the suspended
    // coroutine frame.
    auto callersLoop = std::make_unique<boost::asio::io_context>();
    auto callerGone = std::make_shared<std::promise<void>>();
    boost::asio::co_spawn(
        *callersLoop,
        [client = client, callerGone]() -> boost::asio::awaitable<void> {
            // A null shared_ptr with a custom deleter: the deleter runs when the coroutine frame
            // is destroyed and fulfils callerGone.
            const std::shared_ptr<void> signalsItsEnd(nullptr, [callerGone](void*) { callerGone->set_value(); });
            co_await client->login();
            ADD_FAILURE() << "resumed after its loop ended";
        },
        boost::asio::detached);
    // poll runs the coroutine until login suspends; the wait then confirms the provider reached
    // the hold.
    callersLoop->poll();
    provider->holding.get_future().wait();

    callersLoop.reset();
    // A zero wait_for checks readiness without blocking.
    EXPECT_EQ(callerGone->get_future().wait_for(std::chrono::seconds(0)), std::future_status::ready)
        << "the caller went with its loop";
    // Releasing the hold lets login finish on the shared executor with no caller left to resume.
    ASSERT_TRUE(std::move(release).send(true));
    EXPECT_EQ(states.take(), State::loading());
    EXPECT_EQ(states.take(), State::authenticated("token-1")) << "the log-in itself went on";
}

TEST_F(ConvexClientWithAuthTest, AFailedLoginIsAResultAndLeavesTheEarlierBridge) {
    ASSERT_TRUE(await(client->login()).has_value());
    const auto earlier = client->authBridge();
    EXPECT_EQ(core->registered.take(), earlier);
    provider->login_fails = true;

    ::testing::internal::CaptureStdout();
    const auto failed = await(client->login());
    const std::string dump = ::testing::internal::GetCapturedStdout();

    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(localizedDescription(failed.error()), "cancelled by the user");
    EXPECT_NE(dump.find("cancelled by the user"), std::string::npos);
    EXPECT_EQ(client->authBridge(), earlier);
    // Discards the first login's loading and authenticated states.
    states.take();
    states.take();
    EXPECT_EQ(states.take(), State::loading());
    // The failed login returns the state to unauthenticated even though the earlier bridge is
    // still in place.
    EXPECT_EQ(states.take(), State::unauthenticated());
}

TEST_F(ConvexClientWithAuthTest, ACoreThatRefusesTheProviderFailsTheLoginButKeepsTheNewBridge) {
    // The scripted core answers the bridge registration with this error.
    core->auth_answer = std::unexpected(ClientError::internal("INTERNAL BUG: Worker has gone away"));
    ::testing::internal::CaptureStdout();
    const auto failed = await(client->loginFromCache());
    ::testing::internal::GetCapturedStdout();

    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(localizedDescription(failed.error()), R"(InternalError(msg: "INTERNAL BUG: Worker has gone away"))");
    // The bridge is registered and kept even though the core refused it.
    EXPECT_EQ(core->registered.take(), client->authBridge());
    EXPECT_NE(client->authBridge(), nullptr);
    EXPECT_EQ(states.take(), State::loading());
    EXPECT_EQ(states.take(), State::unauthenticated());
}

TEST_F(ConvexClientWithAuthTest, LogoutClearsTheBridgeUnlessTheProviderFails) {
    ASSERT_TRUE(await(client->login()).has_value());
    states.take();
    states.take();
    core->registered.take();

    provider->logout_fails = true;
    ::testing::internal::CaptureStdout();
    await(client->logout());
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("keychain locked"), std::string::npos);
    EXPECT_NE(client->authBridge(), nullptr);
    // A failed logout publishes no state and keeps the bridge.
    EXPECT_EQ(states.size(), 0U);

    provider->logout_fails = false;
    await(client->logout());
    EXPECT_EQ(client->authBridge(), nullptr);
    // A successful logout registers nullptr with the core, clearing its authentication.
    EXPECT_EQ(core->registered.take(), nullptr);
    EXPECT_EQ(states.take(), State::unauthenticated());
    // Exactly one registration, with none for the failed logout.
    EXPECT_EQ(core->registered.size(), 0U);
}

TEST_F(ConvexClientWithAuthTest, TheTokenHandlerUpdatesTheBridgeOrEndsTheSession) {
    ASSERT_TRUE(await(client->loginFromCache()).has_value());
    states.take();
    states.take();
    const auto bridge = core->registered.take();

    // A new token is written into the same bridge object, which is registered again.
    provider->handler("token-3");
    EXPECT_EQ(core->registered.take(), bridge) << "registered again, with the new token in it";
    EXPECT_EQ(fetch(*bridge, false), "token-3");

    // Handed the same token again, as every reconnect's refresh does: the
    // core has it, and a registration would restart its authentication.
    provider->handler("token-3");
    provider->handler(std::nullopt);
    // The nullptr from ending the session is the next registration, proving the repeated token
    // registered nothing.
    EXPECT_EQ(core->registered.take(), nullptr) << "no registration of the token the core has";
    EXPECT_EQ(states.take(), State::unauthenticated());
    EXPECT_EQ(client->authBridge(), nullptr);

    // The handler outlives its client and still reaches the core.
    auto handler = provider->handler;
    client.reset();
    // Even without its client, ending the session registers nullptr with the core and publishes
    // unauthenticated to the fixture's subscription.
    handler(std::nullopt);
    EXPECT_EQ(core->registered.take(), nullptr);
    EXPECT_EQ(states.take(), State::unauthenticated());
}

}  // namespace
}  // namespace tidewell::sync
