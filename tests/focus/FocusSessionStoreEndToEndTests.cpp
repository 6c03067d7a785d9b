/*
 * Runs the focus-session store against the fake deployment through the real facade, then checks
 * what the store published and which mutations the deployment received. SetUp makes both queries
 * answer null before the store exists, builds the store on the main actor and puts every state it
 * publishes into an inbox. TearDown stops observing and drops the store on the main actor, then
 * waits for open connections to close. Each test blocks on the inbox, skipping passing states,
 * then reads the deployment's messages in the order they were sent.
 */
#include "account/support/FacadeFixture.h"
#include "focus/FocusSessionStore.h"
#include "support/Inbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// The focus-session store through the real backend facade, against the fake
// deployment on loopback.
namespace tidewell::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using State = FocusSessionStore::State;

// The session the deployment answers once one exists: id fs1, idle, with no blocklists, which the
// tests compare against FocusSession{fs1, idle}.
const json idleSession{{"_id", "fs1"}, {"session_state", "idle"}, {"blocklistIds", json::array()}};

class FocusSessionStoreEndToEndTest : public FacadeFixture {
protected:
    void SetUp() override {
        FacadeFixture::SetUp();
        // Both queries answer null until a test sets a value, so an observing store first sees an
        // account with no session, and mutations get an empty result.
        deployment->serve({.query_values = {{"focus_sessions:getFocusSession", nullptr},
                                            {"user_settings:getCurrentFocusStats", nullptr}},
                           .function_result = {}});
        auto client = std::make_shared<ConvexFocusSessionClient>(facade());
        onMain([&] {
            // The store is built with a 2s resubscribe delay, and the sink is attached on the main
            // actor before any test calls observe, so no state is missed.
            store = FocusSessionStore::create(client, 2s, mainActor, clock);
            // Every state the store publishes, in order.
            subscription = store->state.publisher().sink([this](const State& state) { states.put(state); });
        });
    }
    void TearDown() override {
        onMain([&] {
            // Observation stops and the sink is cancelled before the store is released, all on the
            // main actor where the store was created.
            store->stopObserving();
            subscription.cancel();
            store.reset();
        });
        // A write still under way ends before the main actor does.
        deployment->wait_until_no_connection_is_open();
        FacadeFixture::TearDown();
    }

    // The next state the store publishes that is none of `passing`.
    State nextStateOtherThan(const std::vector<State>& passing) {
        // Loops over take(), discarding each state found in `passing` and returning the first one
        // that is not.
        for (;;) {
            State state = states.take();
            if (std::ranges::find(passing, state) == passing.end()) return state;
        }
    }
    // idle is the state before observing and loading the state while queries run, so neither
    // counts as a result.
    State nextStateOtherThanLoading() { return nextStateOtherThan({State::idle(), State::loading()}); }

    std::shared_ptr<FocusSessionStore> store;
    platform::Cancellable subscription;
    Inbox<State> states;
};

TEST_F(FocusSessionStoreEndToEndTest, AnAccountWithoutASessionGetsOneCreatedAndItsSessionLoads) {
    onMain([&] { store->observe(token, false); });
    // With no session answered, the store publishes loaded(nullopt) and sends the creation
    // mutation with one empty-object argument.
    EXPECT_EQ(nextStateOtherThanLoading(), State::loaded(std::nullopt));
    const json creation = deployment->next_message_of_type("Mutation");
    EXPECT_EQ(creation.at("udfPath"), "focus_sessions:createFocusSession");
    EXPECT_EQ(creation.at("args"), json::array({json::object()}));

    deployment->set_query_value("focus_sessions:getFocusSession", idleSession);
    // The deployment may answer with no session again before the new one.
    EXPECT_EQ(nextStateOtherThan({State::idle(), State::loading(), State::loaded(std::nullopt)}),
              State::loaded(FocusSession{.id = "fs1", .state = FocusSessionState::idle}));
}

TEST_F(FocusSessionStoreEndToEndTest, StartingFocusSendsTheTimerModeThenTheStartWithFloatMinutes) {
    deployment->set_query_value("focus_sessions:getFocusSession", idleSession);
    onMain([&] { store->observe(token, false); });
    ASSERT_EQ(nextStateOtherThanLoading(), State::loaded(FocusSession{.id = "fs1", .state = FocusSessionState::idle}));

    Inbox<bool> result;
    onMain([&] {
        store->timerSelection = FocusSessionTimerSelection{.countDownDurationMinutes = 50};
        mainActor.spawn(
            [](std::shared_ptr<FocusSessionStore> s, AuthToken t, Inbox<bool>& r) -> boost::asio::awaitable<void> {
                // advance is a coroutine on the main actor, so its bool comes back through the
                // inbox, because the test thread cannot co_await it. 1000s is the instant passed
                // as now.
                const bool advanced = co_await s->advance(t, platform::Instant(1000s));
                r.put(advanced);
            }(store, token, result));
    });
    EXPECT_TRUE(result.take());

    const json timerMode = deployment->next_message_of_type("Mutation");
    EXPECT_EQ(timerMode.at("udfPath"), "focus_sessions:updateFocusSessionTimerMode");
    EXPECT_EQ(timerMode.at("args").at(0), (json{{"sessionId", "fs1"}, {"timerMode", "countdown"}}));
    const json start = deployment->next_message_of_type("Mutation");
    EXPECT_EQ(start.at("udfPath"), "focus_sessions:startWorkSession");
    EXPECT_EQ(start.at("args").at(0), (json{{"sessionId", "fs1"}, {"countDownDurationMinutes", 50}}));
    // 50 was set as an int, and nlohmann's equality above would also accept the integer 50, so
    // this line checks that the wire value is a float.
    EXPECT_TRUE(start.at("args").at(0).at("countDownDurationMinutes").is_number_float());
}

}  // namespace
}  // namespace tidewell::testing
