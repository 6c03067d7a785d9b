#include "sync/client/sync/host_resolver.h"

#include "platform/async/Runtime.h"
#include "support/deployment/RunOnRuntime.h"

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/error.hpp>

#include <future>
#include <memory>
#include <optional>
#include <thread>

namespace tidewell::sync {
namespace {

// A lookup that holds its reply until the test hands it an answer, as a slow
// name server would.
struct HeldLookup {
    std::promise<std::function<void(ResolvedHost)>> asked;

    HostLookup lookup() {
        return [this](const std::string&, const std::string&, std::function<void(ResolvedHost)> reply) {
            asked.set_value(std::move(reply));
        };
    }
};

// The caller of a lookup, which keeps the answer it is given.
boost::asio::awaitable<void> keep_answer(std::shared_ptr<std::optional<ResolvedHost>> answer, HostLookup lookup) {
    *answer = co_await resolve_host("deployment.test", "443", std::move(lookup));
}

TEST(HostResolverTest, TheAnswerReachesTheCallerFromAnotherThread) {
    platform::Runtime runtime;
    HeldLookup held;
    auto waiting = std::async(std::launch::async, [&] {
        auto reply = held.asked.get_future().get();
        reply(std::unexpected(make_error_code(boost::asio::error::host_not_found)));
    });
    const auto resolved = test::run_on(runtime.executor(), resolve_host("deployment.test", "443", held.lookup()));
    waiting.get();
    ASSERT_FALSE(resolved);
    EXPECT_EQ(resolved.error(), boost::asio::error::host_not_found);
}

// The answer comes, and is released, on the lookup's own thread after the
// caller's loop has been torn down: it must touch nothing of that loop.
TEST(HostResolverTest, AnAnswerAfterTheCallersLoopIsGoneTouchesNothingOfIt) {
    auto runtime = std::make_unique<platform::Runtime>();
    HeldLookup held;
    auto asked = held.asked.get_future();
    const auto answer = std::make_shared<std::optional<ResolvedHost>>();
    boost::asio::co_spawn(runtime->executor(), keep_answer(answer, held.lookup()), boost::asio::detached);
    auto reply = asked.get();
    runtime.reset();
    std::thread lookup_thread([reply = std::move(reply)]() mutable {
        reply(std::unexpected(make_error_code(boost::asio::error::host_not_found)));
        reply = nullptr;
    });
    lookup_thread.join();
    EXPECT_FALSE(answer->has_value());  // the caller went with its loop
    EXPECT_EQ(answer.use_count(), 1);
}

// The answer comes on the lookup's own thread while the caller's loop is being
// torn down: it is either taken before the loop's queues are collected or
// refused, never queued as they are.
TEST(HostResolverTest, AnAnswerWhileTheCallersLoopIsTornDownIsTakenBeforeOrNotAtAll) {
    for (int round = 0; round < 100; ++round) {
        auto runtime = std::make_unique<platform::Runtime>();
        HeldLookup held;
        auto asked = held.asked.get_future();
        const auto answer = std::make_shared<std::optional<ResolvedHost>>();
        boost::asio::co_spawn(runtime->executor(), keep_answer(answer, held.lookup()), boost::asio::detached);
        std::thread lookup_thread([reply = asked.get()]() mutable {
            reply(std::unexpected(make_error_code(boost::asio::error::host_not_found)));
            reply = nullptr;
        });
        runtime.reset();
        lookup_thread.join();
        EXPECT_EQ(answer.use_count(), 1);
        if (answer->has_value()) {
            EXPECT_EQ(answer->value(), std::unexpected(make_error_code(boost::asio::error::host_not_found)));
        }
    }
}

}  // namespace
}  // namespace tidewell::sync
