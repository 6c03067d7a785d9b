#include "platform/async/Runtime.h"

#include <gtest/gtest.h>
#include <boost/asio/post.hpp>

#include <future>
#include <memory>

namespace tidewell::platform {
namespace {

TEST(Runtime, RunsWorkOnItsOwnThreads) {
    Runtime runtime(2);
    std::promise<bool> ranThere;
    boost::asio::post(runtime.executor(), [&] { ranThere.set_value(runtime.runsInThisThread()); });
    EXPECT_TRUE(ranThere.get_future().get());
    EXPECT_FALSE(runtime.runsInThisThread());
}

TEST(Runtime, ReleasingTheLastOwnerFromOneOfItsOwnThreadsDoesNotJoinThatThread) {
    auto runtime = std::make_shared<Runtime>(2);
    std::promise<void> released;
    const auto executor = runtime->executor();
    boost::asio::post(executor, [owner = std::move(runtime), &released]() mutable {
        owner.reset();
        released.set_value();
    });
    released.get_future().get();
}

}  // namespace
}  // namespace tidewell::platform
