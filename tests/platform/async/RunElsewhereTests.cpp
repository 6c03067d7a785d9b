/*
 * Checks runElsewhere: a task spawned on the main actor hands work to the shared executor and
 * awaits it. The work must run on another thread, and the awaiting task must resume on the thread
 * that drives the main actor. It must receive either the value or the thrown runtime_error. Reply
 * records both thread ids and the outcome, for a run that succeeds and a run that fails.
 */
#include "platform/async/RunElsewhere.h"

#include "platform/async/MainActor.h"
#include "platform/async/SharedExecutor.h"
#include "support/AsyncTesting.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace tidewell::platform {
namespace {

struct Reply {
    std::thread::id worker;
    std::thread::id receiver;
    std::optional<int> answer;
    std::string failure;
};

boost::asio::awaitable<int> answerOrFail(bool fails, Reply& reply) {
    // Recorded before the throw, so the failing run also reports the thread it ran on.
    reply.worker = std::this_thread::get_id();
    if (fails) throw std::runtime_error("no answer");
    co_return 42;
}

boost::asio::awaitable<void> askElsewhere(bool fails, Reply& reply) {
    try {
        reply.answer = co_await runElsewhere(sharedExecutor(), answerOrFail(fails, reply));
    } catch (const std::runtime_error& error) {
        reply.failure = error.what();
    }
    // Reached in both runs, since the catch handles the failure.
    reply.receiver = std::this_thread::get_id();
}

TEST(RunElsewhere, WorkRunsOnTheSharedExecutorAndItsReplyReachesTheCallerOnTheMainLoop) {
    for (const bool fails : {false, true}) {
        MainActor mainActor;
        Reply reply;
        mainActor.spawn(askElsewhere(fails, reply));

        // The test thread drives the main loop here, which is why receiver must equal this
        // thread's id and worker must not.
        ASSERT_TRUE(testing::runUntilOutOfWork(mainActor.context())) << fails;
        EXPECT_NE(reply.worker, std::this_thread::get_id()) << fails;
        EXPECT_EQ(reply.receiver, std::this_thread::get_id()) << fails;
        EXPECT_EQ(reply.answer, fails ? std::nullopt : std::optional(42));
        EXPECT_EQ(reply.failure, fails ? "no answer" : "");
    }
}

}  // namespace
}  // namespace tidewell::platform
