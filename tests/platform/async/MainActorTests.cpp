/*
 * Tests the main actor's loop and the SystemClock built on it. Work handed in through post or
 * spawn runs only when runUntilIdle or run drives the loop, in the order it was queued, and
 * coroutines interleave at each suspension point. An exception escaping a spawned task is rethrown
 * from the loop. In the checking build, only the thread that made a main actor, or the thread that
 * runs it, passes assertOnMainActor. The SystemClock cases check that cancelling a zero-delay
 * action before it runs keeps it from running, even once its timer has come due.
 */
#include "platform/async/MainActor.h"
#include "platform/async/MainActorAssertion.h"
#include "platform/async/SystemClock.h"

#include <gtest/gtest.h>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tidewell::platform {
namespace {

TEST(MainActor, PostedWorkRunsLaterInOrderIncludingWorkItQueues) {
    MainActor mainActor;
    std::vector<std::string> steps;
    mainActor.post([&] {
        steps.push_back("first");
        mainActor.post([&] { steps.push_back("queued by first"); });
    });
    mainActor.post([&] { steps.push_back("second"); });
    EXPECT_TRUE(steps.empty());

    mainActor.runUntilIdle();
    // The nested post runs after "second" because it was queued while "first" ran, behind
    // "second", which was already waiting.
    EXPECT_EQ(steps, (std::vector<std::string>{"first", "second", "queued by first"}));
}

TEST(MainActor, SpawnedTasksRunOnTheMainActorAndInterleaveAtSuspensionPoints) {
    MainActor mainActor;
    std::vector<std::string> steps;
    auto task = [&](std::string name) -> boost::asio::awaitable<void> {
        steps.push_back(name + " starts");
        // Posting to its own executor and awaiting that post suspends the task, so b starts before
        // a resumes: a starts, b starts, a resumes, b resumes.
        co_await boost::asio::post(co_await boost::asio::this_coro::executor, boost::asio::use_awaitable);
        steps.push_back(name + " resumes");
    };
    mainActor.spawn(task("a"));
    mainActor.spawn(task("b"));
    EXPECT_TRUE(steps.empty());

    mainActor.runUntilIdle();
    EXPECT_EQ(steps, (std::vector<std::string>{"a starts", "b starts", "a resumes", "b resumes"}));
}

TEST(MainActor, AnExceptionEscapingATaskSurfacesFromTheLoop) {
    MainActor mainActor;
    mainActor.spawn([]() -> boost::asio::awaitable<void> {
        throw std::logic_error("task bug");
        // The co_return makes the lambda a coroutine, so the throw happens while the loop runs the
        // task, not when spawn is called.
        co_return;
    }());
    EXPECT_THROW(mainActor.runUntilIdle(), std::logic_error);
}

TEST(MainActor, RunReturnsOnceStopped) {
    MainActor mainActor;
    int runs = 0;
    mainActor.post([&] {
        ++runs;
        // Stopping from inside the handler makes run return after this one handler, so runs stays
        // at 1.
        mainActor.stop();
    });
    mainActor.run();
    EXPECT_EQ(runs, 1);
}

TEST(MainActorAssertion, StopsMainActorCodeThatRunsOnAnotherThread) {
#ifndef TIDEWELL_CHECKS_MAIN_ACTOR
    GTEST_SKIP() << "a release build checks nothing";
#else
    // The thread that makes a main actor runs its code, and so does the one that runs it.
    MainActor mainActor;
    assertOnMainActor();
    std::thread([&] {
        mainActor.runUntilIdle();
        assertOnMainActor();
    }).join();
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The expected message holds this file's name and the line of the failing assertion, matched
    // by the regex.
    EXPECT_DEATH(std::thread([] { assertOnMainActor(); }).join(),
                 "MainActorTests.cpp:[0-9]+\\) ran off the main actor");
#endif
}

TEST(SystemClock, RunsAnImmediateActionOnTheMainActorUnlessCancelled) {
    MainActor mainActor;
    SystemClock clock(mainActor);
    std::vector<std::string> fired;
    auto kept = clock.schedule(Clock::Duration::zero(), [&] { fired.push_back("kept"); });
    auto dropped = clock.schedule(Clock::Duration::zero(), [&] { fired.push_back("dropped"); });
    dropped.cancel();
    EXPECT_TRUE(fired.empty());

    while (fired.empty()) mainActor.context().run_one();
    // The loop above ran one handler at a time until the kept action fired, since its timer may
    // need a moment to come due; this then drains whatever is left, and the cancelled action must
    // still not run.
    mainActor.runUntilIdle();
    EXPECT_EQ(fired, (std::vector<std::string>{"kept"}));
}

// Both timers have come before either action runs, so the second's completion
// is already queued when the first cancels it.
TEST(SystemClock, AnActionCancelledAfterItsTimeCameButBeforeItRanDoesNotRun) {
    MainActor mainActor;
    SystemClock clock(mainActor);
    int runs = 0;
    // Both handles are declared before either schedule call, so each action can capture the
    // other's handle by reference.
    Cancellable first;
    Cancellable second;
    first = clock.schedule(Clock::Duration::zero(), [&] {
        ++runs;
        second.cancel();
    });
    second = clock.schedule(Clock::Duration::zero(), [&] {
        ++runs;
        first.cancel();
    });

    while (runs == 0) mainActor.context().run_one();
    mainActor.runUntilIdle();
    // Whichever action fires first cancels the other, so exactly one runs whatever the order.
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace tidewell::platform
