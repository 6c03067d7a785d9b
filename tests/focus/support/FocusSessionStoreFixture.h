/*
 * Shared setup for the store's unit tests: a main actor run by hand, a clock that moves only when
 * a test advances it, an in-memory client, and a store built with a 2s resubscribe delay. The
 * helpers drive them. Members are initialised in declaration order, so the client and the store
 * are built after the actor and clock they take.
 */
#pragma once

#include "focus/FocusSessionStore.h"
#include "focus/support/InMemoryFocusSessionClient.h"
#include "support/AsyncTesting.h"

#include "support/platform/async/ManualClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

namespace tidewell::testing {

using namespace std::chrono_literals;

// The failure used for queries and mutations. Its default text is the one runtimeErrorDetail
// describes.
inline std::exception_ptr failure(const char* text = "backend down") {
    return std::make_exception_ptr(std::runtime_error(text));
}

inline const std::string runtimeErrorDetail =
    "Type: std::runtime_error\nDescription: backend down\nLocalized: backend down\n"
    "NSError domain: std::runtime_error\nNSError code: 1";

// A countdown focus period from 100s to 1600s, that is 25 minutes.
inline FocusSession runningFocus(std::string id = "session-1") {
    return {.id = std::move(id),
            .state = FocusSessionState::focus,
            .periodStartTime = platform::Instant(100s),
            .periodEndTime = platform::Instant(1600s),
            .timerMode = TimerMode::countdown};
}

// A store over the in-memory facade, on virtual time.
class FocusSessionStoreTest : public ::testing::Test {
protected:
    void settle() { mainActor.runUntilIdle(); }

    // Runs an action to its end; fails the test when it is still waiting.
    bool run(boost::asio::awaitable<bool> action) {
        // start begins the coroutine on the actor, and its result is read only if it has finished,
        // so an action still waiting returns false and fails the expectation.
        auto started = start(mainActor.context(), std::move(action));
        settle();
        EXPECT_TRUE(started.done());
        return started.done() && started.result();
    }

    // Answers the newest session query, which is the one the observe just above opened.
    void loadSession(std::optional<FocusSession> session) {
        store->observe(token, false);
        client->sessionQueries.back()->deliver(std::move(session));
        settle();
    }

    platform::MainActor mainActor;
    platform::ManualClock clock{platform::Clock::TimePoint{}};
    std::shared_ptr<InMemoryFocusSessionClient> client = std::make_shared<InMemoryFocusSessionClient>(mainActor);
    std::shared_ptr<FocusSessionStore> store = FocusSessionStore::create(client, 2s, mainActor, clock);
    AuthToken token{"token-a"};
};

}  // namespace tidewell::testing
