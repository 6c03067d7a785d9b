#pragma once

#include "account/ConvexFocusSessionClient.h"
#include "support/deployment/FakeDeployment.h"
#include "sync/client/mobile/client_error.h"

#include "support/platform/async/ManualClock.h"

#include <gtest/gtest.h>

#include <boost/asio/awaitable.hpp>

#include <algorithm>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace tidewell::testing {

inline std::string describe(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const sync::ClientError& error) {
        return error.to_string();
    } catch (const std::exception& error) {
        return error.what();
    }
}

// The backend facade over the whole sync client, against a fake deployment on
// loopback, with the main actor on a thread of its own and virtual time.
class FacadeFixture : public ::testing::Test {
protected:
    // Runs `step` on the main actor and waits for its result.
    template <class Step>
    auto onMain(Step step) {
        using Result = std::invoke_result_t<Step>;
        std::packaged_task<Result()> task(std::move(step));
        auto result = task.get_future();
        mainActor.post([&task] { task(); });
        return result.get();
    }

    void SetUp() override {
        deployment = test::FakeDeployment::start();
        mainThread = std::thread([this] { mainActor.run(); });
    }
    void TearDown() override {
        // Connections close on the main actor, as in the app. A log-in still
        // running holds its observation and comes back to the main actor, so
        // the main actor stays until every observation has gone.
        auto released = onMain([this] {
            std::vector<std::weak_ptr<FocusSessionObservation>> weak(observations.begin(), observations.end());
            observations.clear();
            return weak;
        });
        const auto anyLeft = [&] {
            return std::ranges::any_of(released, [](const auto& observation) { return !observation.expired(); });
        };
        while (onMain(anyLeft)) std::this_thread::yield();
        mainActor.post([this] { mainActor.stop(); });
        mainThread.join();
    }

    void advanceClock(platform::Clock::Duration duration) {
        onMain([&] { clock.advance(duration); });
    }

    ConvexFocusSessionClient facade(const std::string& url) {
        return ConvexFocusSessionClient(*platform::URL::fromString(url), mainActor, clock);
    }
    ConvexFocusSessionClient facade() { return facade(deployment->url()); }

    // A deployment URL the sync client refuses, so that signing in fails.
    std::string unreachableURL() const { return "ftp" + deployment->url().substr(4); }

    // Awaits `call` on the main actor: "ok", or the failure's description.
    std::string outcomeOf(std::function<boost::asio::awaitable<void>()> call) {
        std::promise<std::string> outcome;
        mainActor.post([&] { mainActor.spawn(report(call, outcome)); });
        return outcome.get_future().get();
    }

    std::unique_ptr<test::FakeDeployment> deployment;
    platform::MainActor mainActor;
    platform::ManualClock clock{platform::Clock::TimePoint{}};
    std::thread mainThread;
    // Touched on the main actor only.
    std::vector<std::shared_ptr<FocusSessionObservation>> observations;
    const AuthToken token{"header.payload.signature"};

private:
    static boost::asio::awaitable<void> report(std::function<boost::asio::awaitable<void>()> call,
                                               std::promise<std::string>& outcome) {
        std::exception_ptr failure;
        try {
            co_await call();
        } catch (...) {
            failure = std::current_exception();
        }
        outcome.set_value(failure ? describe(failure) : "ok");
    }
};

}  // namespace tidewell::testing
